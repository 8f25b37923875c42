// The registration routine. The name sent is kept in the routine, so the
// pair stored on success is the name of this request and the secret of its
// reply, whatever the field holds by then.
#include "frontend/registration_routines.h"

#include "engine/components/text_field.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "frontend/registration_script.h"
#include "records/registration_nonce.h"
#include "records/registration_token.h"
#include "records/submission.h"
#include "records/wire.h"
#include "storage/stored_keys.h"

namespace orbit::records {

SendRegDate::SendRegDate(registration_script& owner) : OwnedExchangeRoutine(owner, Method::post) {}

std::unique_ptr<WebRequest> SendRegDate::build_request() {
  name_ = owner().username ? owner().username->text() : std::string();
  try_ = ++owner().tries_sent;
  // A try of a registration that was never answered (the scene was left,
  // the reply was lost) keeps its nonce; any other name starts a
  // registration of its own. A second press while a try is still on its
  // way sends none: were both to carry the nonce, the later one would make
  // the server replace the secret that the earlier one stores.
  if (owner().registrations_in_flight++ == 0) {
    SettingsStore& store = settings();
    nonce_ = store.get_string(keys::registration_nonce);
    if (nonce_.empty() || store.get_string(keys::registration_name) != name_) {
      nonce_ = new_registration_nonce();
      store.set_string(keys::registration_name, name_);
      store.set_string(keys::registration_nonce, nonce_);
    }
  }
  std::vector<FormField> form = {{kUsernameField, name_}, {kActiveIndexField, format_whole(0)}};
  if (!nonce_.empty()) form.push_back({kRegistrationNonceField, nonce_});
  return http().post_form(exchange_address(services().build.records_url, kRegistrationScript),
                          std::move(form));
}

void SendRegDate::success_action(const WebRequest& reply) {
  --owner().registrations_in_flight;
  if (!looks_like_token(reply.text())) {
    // Not the server's answer, or not all of it; the reply is not logged,
    // since it may be a secret after all. The nonce stays: a later try gets
    // the name with a fresh secret if this one did register it.
    owner().registration_failed("registration: the reply (" + std::to_string(reply.text().size()) +
                                " bytes) is not a secret of the records server");
    return;
  }
  end_registration();
  owner().registration_accepted(name_, reply.text());
}

void SendRegDate::failure_action(const WebRequest& failed) {
  // A taken or refused name is an answer; anything else may have reached a
  // server that completed it, so the next try carries the same nonce.
  --owner().registrations_in_flight;
  if (refused_for_good(failed)) {
    end_registration();
    owner().registration_refused(failed.error());
  } else {
    owner().registration_failed(failed.error());
  }
}

bool SendRegDate::given_up() const {
  return try_ <= owner().tries_dropped;
}

void SendRegDate::end_registration() {
  SettingsStore& store = settings();
  if (nonce_.empty() || store.get_string(keys::registration_nonce) != nonce_ ||
      store.get_string(keys::registration_name) != name_)
    return;
  store.set_string(keys::registration_name, "");
  store.set_string(keys::registration_nonce, "");
}

}  // namespace orbit::records
