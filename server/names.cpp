// User name rules on ICU: NFC, the characters refused, and the key that
// makes look-alike names one player; see rules.h.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <memory>
#include <unordered_map>

#include "rules.h"

namespace records {
namespace {

struct SpoofCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Checking functions of a configured USpoofChecker are thread-safe, so one
// serves every worker; it only computes skeletons.
const USpoofChecker* spoof_checker() {
  static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, SpoofCloser> made(uspoof_open(&error));
    return U_SUCCESS(error) ? std::move(made) : nullptr;
  }();
  return checker.get();
}

// Text ICU decoded from UTF-8 that was valid (no U+FFFD stood in).
bool from_utf8(std::string_view text, icu::UnicodeString& out) {
  if (!utf16_length(text)) return false;
  out = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return true;
}

icu::UnicodeString nfc(const icu::UnicodeString& text) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(error);
  if (U_FAILURE(error)) return text;
  icu::UnicodeString out = normalizer->normalize(text, error);
  return U_SUCCESS(error) ? out : text;
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Shows nothing, or nothing that tells it from a space, or changes how its
// neighbours show: a name holding one looks like another name.
bool is_invisible(UChar32 cp) {
  return u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_charType(cp) == U_FORMAT_CHAR || u_charType(cp) == U_LINE_SEPARATOR ||
         u_charType(cp) == U_PARAGRAPH_SEPARATOR || cp == 0x2800;  // braille blank
}

}  // namespace

std::string normalized_name(std::string_view name) {
  icu::UnicodeString text;
  if (!from_utf8(name, text)) return std::string(name);
  return to_utf8(nfc(text));
}

std::optional<std::string> name_problem(std::string_view name) {
  icu::UnicodeString raw;
  if (!from_utf8(name, raw)) return "username is not valid UTF-8";
  const icu::UnicodeString text = nfc(raw);
  if (static_cast<std::size_t>(text.length()) < kMinNameUnits)
    return "username is shorter than 3 characters";
  if (static_cast<std::size_t>(text.length()) > kMaxNameUnits)
    return "username is longer than 24 characters";
  bool all_space = true;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 cp = text.char32At(i);
    if (cp == '/') return "username may not contain \"/\"";
    if (u_charType(cp) == U_CONTROL_CHAR) return "username may not contain control characters";
    if (is_invisible(cp)) return "username may not contain invisible formatting characters";
    if (u_isUWhiteSpace(cp) && cp != ' ')
      return "username may not contain spaces other than the ASCII space";
    all_space = all_space && cp == ' ';
  }
  if (all_space) return "username may not be only spaces";
  if (text[0] == ' ' || text[text.length() - 1] == ' ')
    return "username may not start or end with a space";
  return std::nullopt;
}

std::string name_key(std::string_view name) {
  icu::UnicodeString text;
  if (!from_utf8(name, text)) return std::string(name);
  // NFKC_Casefold: full case folding that also folds compatibility forms,
  // so fullwidth and other width or font variants of a letter are that
  // letter before the skeleton is taken.
  UErrorCode fold_error = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(fold_error);
  if (U_SUCCESS(fold_error)) text = fold->normalize(nfc(text), fold_error);
  if (U_FAILURE(fold_error)) text = nfc(text).foldCase(U_FOLD_CASE_DEFAULT);
  icu::UnicodeString spaced;
  for (int32_t i = 0; i < text.length(); ++i)
    if (text[i] != ' ' || spaced.isEmpty() || spaced[spaced.length() - 1] != ' ')
      spaced.append(text[i]);
  const USpoofChecker* checker = spoof_checker();
  if (!checker) return to_utf8(spaced);
  UErrorCode error = U_ZERO_ERROR;
  icu::UnicodeString skeleton;
  uspoof_getSkeletonUnicodeString(checker, 0, spaced, skeleton, &error);
  return to_utf8(U_SUCCESS(error) ? skeleton : spaced);
}

std::string legacy_name_key(std::string_view name) {
  // U+0001 starts no name, so no new name's key can be one of these.
  std::string key = "\x01";
  key.append(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

Rekeyed rekey_names(std::vector<NameRow> users) {
  std::unordered_map<std::string, std::size_t> holders;
  std::vector<std::string> keys;
  keys.reserve(users.size());
  for (const NameRow& user : users) {
    keys.push_back(name_key(user.name));
    ++holders[keys.back()];
  }
  Rekeyed out;
  for (std::size_t i = 0; i < users.size(); ++i) {
    std::size_t& n = holders[keys[i]];
    if (n == 1) {
      users[i].key = std::move(keys[i]);
      continue;
    }
    // The old key already folded ASCII case; it is kept, marked.
    users[i].key = "\x01" + users[i].key;
    if (n > 1) {
      out.reserved.push_back(keys[i]);
      n = 0;  // listed once
    }
  }
  out.users = std::move(users);
  return out;
}

Status check_name_rules() {
  if (!spoof_checker()) return fail("ICU: no confusable data to make user name keys with");
  UErrorCode error = U_ZERO_ERROR;
  icu::Normalizer2::getNFCInstance(error);
  icu::Normalizer2::getNFKCCasefoldInstance(error);
  if (U_FAILURE(error)) return fail("ICU: no normalisation data for user names");
  return Done{};
}

}  // namespace records
