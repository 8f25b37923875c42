// registration_script: the start scene. A player with a stored user name of
// 3 or more UTF-16 units goes straight on to the menu; anyone else gets the
// form, whose name the records server must accept before it is stored and
// the intro plays. A name the server refuses (taken, invalid) shows
// `already_txt`; a server that cannot be reached, fails or does not answer
// within kReplyPatience shows `unreachable_txt` and gives the Start button
// back, so the player can simply try again (with the same registration
// nonce, see registration_routines.h). While a registration is on its way
// the button stays in place, reads `waiting_label` and takes no presses.
//
// The name field may be pressed again while a registration is on its way, so
// two can be in flight; `once` makes the first success the only one that
// counts. The name stored is the one its request carried, never the field's
// text at the reply: the secret belongs to that name alone. The exchange
// itself lives in registration_records.cpp.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/reflection.h"

namespace orbit {

class AudioSource;
class TextField;

class registration_script : public Behaviour {
 public:
  static constexpr const char* type_name = "registration_script";
  static void describe(Reflector<registration_script>& r);

  static constexpr size_t kMinNameLength = 3;  // UTF-16 units
  // Seconds a registration may wait for its reply before the player is told
  // the server cannot be reached and the try is dropped. Counted on the
  // clock the runtime hands the game (services().clock), not in frames:
  // headless runs play frames far faster than real time, and a real server
  // must not be given up on for that.
  static constexpr double kReplyPatience = 10;

  Ref<SceneObject> min_limit_txt;
  Ref<SceneObject> already_txt;
  // The name field the player types into.
  Ref<TextField> username;
  Ref<AudioSource> clic_sound;
  Ref<SceneObject> registration_btn;
  Ref<SceneObject> loading;
  Ref<SceneObject> internet_lose_window;
  // Shown when the records server cannot be reached or fails.
  Ref<SceneObject> unreachable_txt;
  // How to start typing (optional): shown only while the field is empty and
  // no message stands where it is.
  Ref<SceneObject> hint_txt;
  // The button's text while a registration waits for its reply.
  std::string waiting_label;
  bool once = false;
  // Run time, not scene fields: registrations sent and not yet answered;
  // tries are numbered from 1, and every try up to `tries_dropped` has been
  // given up (its routine lets go of the request, its outcome is never
  // taken).
  int registrations_in_flight = 0;
  int tries_sent = 0;
  int tries_dropped = 0;
  double reply_patience = kReplyPatience;

  void OnPressField();
  void Registration();

  // Outcomes of the registration exchange, called by its routine.
  // Refused: the server turned the name down; the error text goes to the
  // log and `already_txt` shows. Failed: no reply, or a server fault; the
  // text goes to the log, `unreachable_txt` shows and the button is back.
  void registration_refused(const std::string& error_text);
  void registration_failed(const std::string& error_text);
  // Success: the first one stores the name that was sent and the server's
  // secret for it, together, and leaves for the intro.
  void registration_accepted(const std::string& sent_name, const std::string& secret);

  std::string validate() const override;
  void start() override;
  void frame() override;

 private:
  void click();
  // The button as it is when no registration waits: its own text, pressable.
  void restore_button();
  void show_waiting_button();
  // Starts the registration exchange for the field's text
  // (registration_records.cpp).
  void send_registration();

  double waiting_since_ = 0;  // the runtime's clock at the last press of Start
  std::string start_label_;
};

}  // namespace orbit
