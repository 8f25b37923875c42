// The settings file's JSON. The JSON type here carries single-precision
// numbers so that a float is printed as the shortest text that parses back
// to the very same float.
#include "engine/settings_codec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/utf8.h"

namespace orbit {
namespace {

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

bool decode_float(const Json& j, float& out) {
  if (j.is_number()) {
    out = j.get<float>();
    return true;
  }
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "inf") {
    out = std::numeric_limits<float>::infinity();
  } else if (s == "-inf") {
    out = -std::numeric_limits<float>::infinity();
  } else if (s == "nan") {
    out = std::numeric_limits<float>::quiet_NaN();
  } else {
    return false;
  }
  return true;
}

Json encode_float(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

// One member {"kind": value}; anything else is a shape the store never writes.
bool decode_value(const Json& j, SettingsValue& out) {
  if (!j.is_object() || j.size() != 1) return false;
  const std::string& kind = j.begin().key();
  const Json& v = j.begin().value();
  if (kind == kInt) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) {
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    } else {
      auto i = v.get<std::int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return false;
    }
    out = static_cast<int32_t>(v.get<std::int64_t>());
    return true;
  }
  if (kind == kFloat) {
    float f = 0.0f;
    if (!decode_float(v, f)) return false;
    out = f;
    return true;
  }
  if (kind == kString) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  }
  return false;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// U+FDD0, a noncharacter: reserved for a program's own use and never text.
// Bad bytes are first read as it, so that after parsing the keys they fell
// in can be named; then it becomes U+FFFD.
constexpr std::string_view kMarker = "\xEF\xB7\x90";

bool mentions_marker(const std::string& text) {
  if (text.find(kMarker) != std::string::npos) return true;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("\\ufdd0") != std::string::npos;
}

// Replaces the marker by U+FFFD in place; true when there was one.
bool unmark(std::string& s) {
  bool found = false;
  for (size_t at = s.find(kMarker); at != std::string::npos; at = s.find(kMarker, at)) {
    s.replace(at, kMarker.size(), kReplacement);
    found = true;
  }
  return found;
}

}  // namespace

DecodedSettings decode_settings(const std::string& raw) {
  DecodedSettings decoded;
  std::string text;
  bool marked = false;
  if (valid_utf8(raw)) {
    text = raw;
  } else {
    // A file that already holds the marker cannot tell its own from the
    // repairs: its bad bytes become U+FFFD at once and go unnamed.
    marked = !mentions_marker(raw);
    text = repair_utf8(raw, marked ? kMarker : kReplacement, decoded.repaired_bytes);
  }
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    decoded.refused = "is not valid JSON";
  } else if (!json.is_object()) {
    decoded.refused = "does not hold a JSON object";
  } else {
    for (const auto& [json_key, entry] : json.items()) {
      std::string key = json_key;
      SettingsValue value;
      const bool readable = decode_value(entry, value);
      bool repaired = false;
      if (marked) {
        repaired = unmark(key);
        if (auto* s = std::get_if<std::string>(&value)) repaired = unmark(*s) || repaired;
      }
      if (repaired) decoded.repaired_keys.push_back(key);
      if (readable) {
        decoded.values.insert_or_assign(std::move(key), std::move(value));
      } else {
        decoded.unreadable_keys.push_back(std::move(key));
      }
    }
  }
  return decoded;
}

std::string encode_settings(const SettingsValues& values) {
  Json json = Json::object();
  for (const auto& [key, value] : values) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
      json[key] = {{kInt, *i}};
    } else if (const auto* f = std::get_if<float>(&value)) {
      json[key] = {{kFloat, encode_float(*f)}};
    } else {
      json[key] = {{kString, std::get<std::string>(value)}};
    }
  }
  // Text that is not valid UTF-8 cannot be JSON; it is written with U+FFFD in
  // place of the bad bytes rather than losing the whole file.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orbit
