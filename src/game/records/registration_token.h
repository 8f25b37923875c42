// What the records server's registration answer must look like before the
// game keeps it as the player's secret (settings key "user_token"): the
// server sends 32 random bytes in base64url without padding (43
// characters). Anything else (a proxy's page, an error text under a 200, a
// cut or padded reply) is not a secret and must not be stored as one: it
// would be sent with every record and lock the player out of their name.
#pragma once

#include <cstddef>
#include <string_view>

namespace orbit::records {

// Bounds wide enough for a server that makes longer secrets.
inline constexpr size_t kMinTokenLength = 32;
inline constexpr size_t kMaxTokenLength = 128;

// kMinTokenLength to kMaxTokenLength characters of A-Z a-z 0-9 - _.
bool looks_like_token(std::string_view reply);

}  // namespace orbit::records
