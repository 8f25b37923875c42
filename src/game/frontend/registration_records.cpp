// The registration exchange with the records server, run as the records
// client's SendRegDate routine: the field's text as "username" with
// "active_index" 0 (and the registration nonce). Its outcome comes back
// through registration_accepted(), with the name sent and the server's
// secret, or registration_failed().
#include <memory>

#include "frontend/registration_routines.h"
#include "frontend/registration_script.h"

namespace orbit {

void registration_script::send_registration() {
  start_routine(std::make_unique<records::SendRegDate>(*this));
}

}  // namespace orbit
