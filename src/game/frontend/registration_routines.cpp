// The registration routine.
#include "frontend/registration_routines.h"

#include "engine/components/text_field.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "frontend/registration_script.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {

SendRegDate::SendRegDate(registration_script& owner) : OwnedExchangeRoutine(owner, Method::post) {}

std::unique_ptr<WebRequest> SendRegDate::build_request() {
  const std::string name = owner().username ? owner().username->text() : std::string();
  return http().post_form(exchange_address(services().build.records_url, kRegistrationScript),
                          {{kUsernameField, name}, {kActiveIndexField, format_whole(0)}});
}

void SendRegDate::success_action(const WebRequest& reply) {
  // Only the first accepted name is kept, and its secret with it.
  if (!owner().once) settings().set_string(keys::user_token, reply.text());
  owner().registration_accepted();
}

void SendRegDate::failure_action(const std::string& error_text) {
  owner().registration_failed(error_text);
}

}  // namespace orbit::records
