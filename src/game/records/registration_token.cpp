// The registration answer's shape; see registration_token.h.
#include "records/registration_token.h"

#include <algorithm>

namespace orbit::records {

// Checks the length first, then every character, so a single trailing newline, space or padding
// sign is enough to turn the whole reply down.
bool looks_like_token(std::string_view reply) {
  if (reply.size() < kMinTokenLength || reply.size() > kMaxTokenLength) return false;
  return std::all_of(reply.begin(), reply.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

}  // namespace orbit::records
