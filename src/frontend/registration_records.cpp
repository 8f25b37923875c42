// The registration exchange with the records server, sending the field's
// text as "username" with "active_index" 0. It belongs with the request
// routines of the records client; until one is wired here the exchange
// fails at once, as it does when the server cannot be reached: a log line
// and `already_txt`, nothing stored.
#include "frontend/registration_script.h"

namespace orbit {

void registration_script::send_registration() {
  registration_failed("network unavailable: no records client is built in (registration.php)");
}

}  // namespace orbit
