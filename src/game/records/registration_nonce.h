// The random text that marks one registration across its tries (the form
// field "registration_nonce", records/wire.h): 16 bytes from the system's
// random source, in lower-case hex. Whoever holds it can have the server
// hand out a fresh secret for the name, so it is treated like the secret:
// never logged, kept only until the registration is answered for good.
#pragma once

#include <string>

namespace orbit::records {

// Empty when the system has no random source to give; the registration is
// then sent without one, as to a server that does not know the field.
std::string new_registration_nonce();

}  // namespace orbit::records
