// registration_script; see registration_script.h.
#include "frontend/registration_script.h"

#include <sstream>

#include "engine/components/audio_source.h"
#include "engine/components/button.h"
#include "engine/components/text_field.h"
#include "engine/components/text_label.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/utf8.h"
#include "storage/stored_keys.h"
#include "storage/utf16_length.h"

namespace orbit {

namespace {

// Runs the sign-up form from its first frame to the jump to another scene. start skips the form
// when a long enough name is stored; otherwise a press of the button reaches Registration, which
// checks the text, puts the button into its waiting state and calls send_registration. One of the
// three outcome methods then decides which message and button the player sees, and frame stands in
// for a missing reply by calling registration_failed itself. The in-flight count decides whether a
// failure is shown, so it must be brought up to date before that call.
void set_active(const Ref<SceneObject>& object, bool active) {
  if (object) object->set_active(active);
}

std::string format_seconds(double seconds) {
  std::ostringstream out;
  out << seconds;
  return out.str();
}

}  // namespace

void registration_script::describe(Reflector<registration_script>& r) {
  r.field("min_limit_txt", &registration_script::min_limit_txt)
      .field("already_txt", &registration_script::already_txt)
      .field("username", &registration_script::username)
      .field("clic_sound", &registration_script::clic_sound)
      .field("registration_btn", &registration_script::registration_btn)
      .field("loading", &registration_script::loading)
      .field("internet_lose_window", &registration_script::internet_lose_window)
      .field("unreachable_txt", &registration_script::unreachable_txt)
      .field("hint_txt", &registration_script::hint_txt)
      .field("waiting_label", &registration_script::waiting_label)
      .private_field("once", &registration_script::once)
      .operation("OnPressField", &registration_script::OnPressField)
      .operation("Registration", &registration_script::Registration);
}

// Gathers the names of all unset references into one message, so a single look shows everything to
// set. hint_txt and waiting_label are not asked for: frame tests hint_txt first, and
// show_waiting_button keeps the button's own text when waiting_label is empty.
std::string registration_script::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* what) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  need(bool(min_limit_txt), "min_limit_txt");
  need(bool(already_txt), "already_txt");
  need(bool(username), "username");
  need(bool(clic_sound), "clic_sound");
  need(bool(registration_btn), "registration_btn");
  need(bool(loading), "loading");
  need(bool(internet_lose_window), "internet_lose_window");
  need(bool(unreachable_txt), "unreachable_txt");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

void registration_script::click() {
  if (clic_sound) clic_sound->play();
}

void registration_script::start() {
  // Registration applies the same limit, so a name accepted there passes here on the next start.
  // The count is in UTF-16 units, not bytes: "éa" takes 3 bytes in UTF-8 but is 2 units long, and
  // stays on the form.
  if (utf16_length(settings().get_string(keys::username)) < kMinNameLength) return;
  set_active(loading, true);
  scene().request_load("MenuScen");
}

void registration_script::frame() {
  if (!device().network_reachable()) set_active(internet_lose_window, true);
  if (hint_txt) {
    const bool covered = unreachable_txt && unreachable_txt->active_self();
    set_active(hint_txt, !covered && username && username->text().empty());
  }
  // The wait runs from the latest press, so tries in flight together are dropped together: with a
  // patience of 10 s, presses at 0 s and 6 s both expire at 16 s.
  if (registrations_in_flight > 0 && services().clock() - waiting_since_ >= reply_patience) {
    // Every try sent so far is dropped; a later one starts the wait again.
    tries_dropped = tries_sent;
    // Must come before the call below, which only writes to the log while the count is above zero.
    registrations_in_flight = 0;
    registration_failed("registration: no reply from the records server in " +
                        format_seconds(reply_patience) + " s");
  }
}

// start_label_ is empty until show_waiting_button has saved a text in it, so before the first wait
// the label is left alone.
void registration_script::restore_button() {
  if (!registration_btn) return;
  if (auto* button = registration_btn->get<Button>()) button->set_interactable(true);
  if (auto* label = registration_btn->get<TextLabel>(); label && !start_label_.empty())
    label->set_text(start_label_);
}

void registration_script::show_waiting_button() {
  if (!registration_btn) return;
  set_active(registration_btn, true);
  if (auto* button = registration_btn->get<Button>()) button->set_interactable(false);
  auto* label = registration_btn->get<TextLabel>();
  if (!label || waiting_label.empty()) return;
  // If the waiting text is already showing, saving it would lose the button's own text for good,
  // so the copy saved earlier is kept.
  if (label->text() != waiting_label) start_label_ = label->text();
  label->set_text(waiting_label);
}

// Makes the button pressable even while a registration is on its way, which is how a second try
// can start. The count and the try numbers stay as they are, so the earlier reply still counts.
void registration_script::OnPressField() {
  set_active(min_limit_txt, false);
  set_active(already_txt, false);
  set_active(unreachable_txt, false);
  set_active(registration_btn, true);
  restore_button();
  click();
}

void registration_script::Registration() {
  click();
  const std::string name = username ? username->text() : std::string();
  if (utf16_length(name) < kMinNameLength) {
    // The button stays hidden until the field is pressed again; OnPressField brings it back and
    // clears the message.
    set_active(registration_btn, false);
    set_active(min_limit_txt, true);
    return;
  }
  // Such a name could not be stored as typed, and the server refuses it.
  if (!valid_utf8(name)) {
    registration_refused("registration: the name is not valid UTF-8");
    return;
  }
  set_active(unreachable_txt, false);
  show_waiting_button();
  waiting_since_ = services().clock();
  // send_registration returns nothing, so a change in tries_sent is the sign that a request went
  // out.
  const int sent_before = tries_sent;
  send_registration();
  // Nothing went out (no HTTP client): the button must not wait for it.
  if (tries_sent == sent_before) registration_failed("registration: no records client");
}

void registration_script::registration_refused(const std::string& error_text) {
  log().write(error_text);
  // Another try may still be on its way; this one's answer stands anyway.
  set_active(unreachable_txt, false);
  set_active(already_txt, true);
  restore_button();
  // Hidden last, after restore_button, so that the button is pressable and has its own text when
  // OnPressField shows it again.
  set_active(registration_btn, false);
}

void registration_script::registration_failed(const std::string& error_text) {
  log().write(error_text);
  if (registrations_in_flight > 0) return;  // a later try may still succeed
  set_active(already_txt, false);
  set_active(unreachable_txt, true);
  set_active(registration_btn, true);
  restore_button();
}

void registration_script::registration_accepted(const std::string& sent_name,
                                                const std::string& secret) {
  // A later success is dropped whole, so its secret cannot replace the one stored with the first
  // name.
  if (once) return;
  // Both in the same frame: they reach the disk in one write.
  settings().set_string(keys::username, sent_name);
  settings().set_string(keys::user_token, secret);
  set_active(loading, true);
  scene().request_load("IntroScen");
  log().write("registration succes");
  once = true;
}

}  // namespace orbit
