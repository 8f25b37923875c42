// Token creation and checking on OpenSSL; see tokens.h.
#include "tokens.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace records {

// Makes a random token as text, and checks a presented token by hashing it again and comparing hex
// digests, so the token itself is not needed for the check.
Result<std::string> new_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return fail("token: OpenSSL RAND_bytes failed");
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string token;
  unsigned bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    // Old bits fall off the top of the unsigned value harmlessly; only the lowest `held` bits are
    // still to be written.
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      token.push_back(kAlphabet[(bits >> held) & 0x3F]);
    }
  }
  // 256 bits give 42 full characters and leave 4 bits, shifted left by 2 to fill the last one.
  if (held > 0) token.push_back(kAlphabet[(bits << (6 - held)) & 0x3F]);
  OPENSSL_cleanse(bytes, sizeof bytes);
  return token;
}

std::string token_hash(std::string_view token) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (unsigned char b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

bool token_matches(std::string_view token, std::string_view stored_hash) {
  std::string hash = token_hash(token);
  // The length test comes first because CRYPTO_memcmp reads hash.size() bytes from both sides.
  return stored_hash.size() == hash.size() &&
         CRYPTO_memcmp(hash.data(), stored_hash.data(), hash.size()) == 0;
}

}  // namespace records
