// The settings file's text, to and from the values it holds. One JSON
// object; each member is a key, its value an object with exactly one member
// naming the kind:
//   {"edless_record": {"int": 12}, "level_0_record": {"float": 2.34},
//    "username": {"string": "ann"}}
// Floats are written as the shortest decimal that reads back to the same
// float (bit-exact); infinities and NaN, which JSON has no number for, are
// written as the strings "inf", "-inf" and "nan". Text that is not valid
// UTF-8 cannot be JSON: its bad bytes are written as U+FFFD.
//
// Reading is tolerant one value at a time: a member of the wrong shape is
// named in `unreadable_keys` and left out, and every other value is kept.
// Bytes that are not UTF-8 (damage from outside: the store never writes
// them) are read as U+FFFD before the JSON is parsed, so a bad byte in one
// string costs that character, not the file; the keys whose key or text
// held one are named in `repaired_keys`. Only text that is not a JSON
// object at all is refused as a whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orbit {

using SettingsValue = std::variant<int32_t, float, std::string>;
using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

struct DecodedSettings {
  // Empty when the text is a JSON object; otherwise why it is not.
  std::string refused;
  SettingsValues values;
  std::vector<std::string> unreadable_keys;
  std::vector<std::string> repaired_keys;
  // Bad bytes read as U+FFFD; more than repaired_keys shows when one fell
  // outside every key and text or could not be traced to its key.
  size_t repaired_bytes = 0;
};

DecodedSettings decode_settings(const std::string& text);
std::string encode_settings(const SettingsValues& values);

}  // namespace orbit
