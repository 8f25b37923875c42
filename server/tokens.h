// Record-ownership secrets. A registration hands the player a random token;
// the server keeps only its SHA-256, so a copy of the store cannot be used to
// post records under anyone's name. Tokens are never logged or stored.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace records {

// 32 random bytes from OpenSSL, base64url without padding (43 characters).
Result<std::string> new_token();

// Lower-case hex SHA-256 of the token text, as the store keeps it.
std::string token_hash(std::string_view token);

// Compares in constant time, so response timing says nothing about the hash.
bool token_matches(std::string_view token, std::string_view stored_hash);

}  // namespace records
