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
// stores together before leaving for the intro; a refusal of the name (taken,
// invalid) and any other failure (no network, a server fault) go to the
// owner separately. Every try of one name carries the same registration
// nonce until the server has answered it for good (wire.h), so a try the
// owner gave up on (no reply in time) is safe to send again.
class SendRegDate final : public OwnedExchangeRoutine<registration_script> {
 public:
  explicit SendRegDate(registration_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const WebRequest& failed) override;
  bool given_up() const override;
  // Forgets the stored name and nonce if they are still this try's.
  void end_registration();

  std::string name_;
  std::string nonce_;
  int try_ = 0;
};

}  // namespace orbit::records
