// The registration scene's records exchange: sending the chosen name
// (records/routines.h says how routines run and are owned).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/exchange_routine.h"

namespace orbit {
class registration_script;
}  // namespace orbit

namespace orbit::records {

// Registration of the name field's text as it is when sent. Success hands
// the owner that name and the server's secret, which the first success
// stores together before leaving for the intro; failure (a taken or refused
// name, no network) goes to the owner, which logs the text and shows
// `already_txt`. Every try of one name carries the same registration nonce
// until the server has answered it for good (wire.h).
class SendRegDate final : public OwnedExchangeRoutine<registration_script> {
 public:
  explicit SendRegDate(registration_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;
  // Forgets the stored name and nonce if they are still this try's.
  void end_registration();

  std::string name_;
  std::string nonce_;
};

}  // namespace orbit::records
