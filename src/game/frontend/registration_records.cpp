// The registration exchange with the records server, run as the records
// client's SendRegDate routine: the field's text as "username" with
// "active_index" 0. Its outcome comes back through registration_accepted()
// (after the server's secret for the name is stored) or
// registration_failed().
#include <memory>

#include "frontend/registration_routines.h"
#include "frontend/registration_script.h"

namespace orbit {

void registration_script::send_registration() {
  start_routine(std::make_unique<records::SendRegDate>(*this));
}

}  // namespace orbit
