// The registration exchange's reply, handled as the game handles it: the
// start scene's form sends a name, an HTTP backend answers it with the
// fuzzer's bytes (status and network error from the first byte), and
// frames run until the routine has finished. Whatever the reply, nothing
// crashes, and the name and secret are stored together or not at all:
// only a reply that looks like a secret is ever kept as one, exactly as
// it came.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/text_field.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "frontend/registration_script.h"
#include "headless/headless_runtime.h"
#include "records/registration_token.h"
#include "registry/game_types.h"
#include "reply_backend.h"
#include "storage/stored_keys.h"

namespace {

struct Form {
  Form() {
    orbit::RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.register_types = orbit::register_game_types;
    std::string error;
    runtime = orbit::HeadlessRuntime::create(std::move(options), error);
    if (!runtime) std::abort();
    auto owned = std::make_unique<ReplyBackend>();
    backend = owned.get();
    http = orbit::make_http_client(std::move(owned));
    runtime->services().http = http.get();
  }
  std::unique_ptr<orbit::HeadlessRuntime> runtime;
  ReplyBackend* backend = nullptr;
  std::unique_ptr<orbit::HttpClient> http;
};

orbit::HttpOutcome outcome_of(uint8_t how, std::string text) {
  orbit::HttpOutcome o;
  if (how % 4 == 3) {
    o.network_error = true;
    o.error = "Connection refused";
  } else {
    o.status = how % 4 == 2 ? 400 + how % 200 : 200;
    if (o.status >= 400) o.error = "HTTP/1.1 " + std::to_string(o.status) + " Error";
    o.text = std::move(text);
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Form form;
  const uint8_t how = size > 0 ? data[0] : 0;
  const std::string reply(reinterpret_cast<const char*>(data) + (size > 0), size - (size > 0));
  // A first launch each time: no stored name, the form on screen.
  form.runtime->use_settings_dir(std::nullopt);
  if (!form.runtime->game().load("RegistrationScene")) std::abort();
  form.runtime->frame();
  orbit::Scene& scene = form.runtime->scene();
  orbit::SceneObject* owner = scene.find_with_component("registration_script");
  if (!owner) std::abort();
  auto& script = *owner->get<orbit::registration_script>();
  script.username->set_text("Fuzzer");
  form.backend->reply = outcome_of(how, reply);
  script.Registration();
  for (int i = 0;
       i < 4 && form.runtime->game().scene() && form.runtime->scene().pending_routines() > 0; ++i)
    form.runtime->frame();

  const orbit::SettingsStore& stored = form.runtime->settings();
  const std::string token = stored.get_string(orbit::keys::user_token);
  const std::string name = stored.get_string(orbit::keys::username);
  if (token.empty() != name.empty()) std::abort();
  if (!token.empty() &&
      (!orbit::records::looks_like_token(token) || token != reply || name != "Fuzzer"))
    std::abort();
  return 0;
}
