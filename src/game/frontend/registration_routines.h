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

// Registration of the name field's text. Success stores the server's secret
// with the first accepted name and lets the owner store the name and leave
// for the intro; failure (a taken or refused name, no network) goes to the
// owner, which logs the text and shows `already_txt`.
class SendRegDate final : public OwnedExchangeRoutine<registration_script> {
 public:
  explicit SendRegDate(registration_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
  void failure_action(const std::string& error_text) override;
};

}  // namespace orbit::records
