// registration_script: the start scene. A player with a stored user name of
// 3 or more UTF-16 units goes straight on to the menu; anyone else gets the
// form, whose name the records server must accept before it is stored and
// the intro plays. Any failed exchange shows `already_txt`: the player is
// not told a taken name from a lost connection.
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

  Ref<SceneObject> min_limit_txt;
  Ref<SceneObject> already_txt;
  // The name field the player types into.
  Ref<TextField> username;
  Ref<AudioSource> clic_sound;
  Ref<SceneObject> registration_btn;
  Ref<SceneObject> loading;
  Ref<SceneObject> internet_lose_window;
  bool once = false;
  // Run time, not a scene field: registrations sent and not yet answered.
  int registrations_in_flight = 0;

  void OnPressField();
  void Registration();

  // Outcomes of the registration exchange, called by its routine.
  // Failure: the exchange's error text goes to the log, `already_txt` shows.
  void registration_failed(const std::string& error_text);
  // Success: the first one stores the name that was sent and the server's
  // secret for it, together, and leaves for the intro.
  void registration_accepted(const std::string& sent_name, const std::string& secret);

  std::string validate() const override;
  void start() override;
  void frame() override;

 private:
  void click();
  // Starts the registration exchange for the field's text
  // (registration_records.cpp).
  void send_registration();
};

}  // namespace orbit
