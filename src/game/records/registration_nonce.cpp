// The registration nonce from getentropy (Linux, Android and the web alike).
#include "records/registration_nonce.h"

#include <unistd.h>

namespace orbit::records {

std::string new_registration_nonce() {
  unsigned char bytes[16];
  if (::getentropy(bytes, sizeof bytes) != 0) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xF]);
  }
  return text;
}

}  // namespace orbit::records
