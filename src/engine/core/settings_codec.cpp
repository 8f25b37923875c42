// The settings file's JSON. The JSON type here carries single-precision
// numbers so that a float is printed as the shortest text that parses back
// to the very same float.
#include "engine/settings_codec.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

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

}  // namespace

DecodedSettings decode_settings(const std::string& text) {
  DecodedSettings decoded;
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    decoded.refused = "is not valid JSON";
  } else if (!json.is_object()) {
    decoded.refused = "does not hold a JSON object";
  } else {
    for (const auto& [key, entry] : json.items()) {
      SettingsValue value;
      if (decode_value(entry, value)) {
        decoded.values.insert_or_assign(key, std::move(value));
      } else {
        decoded.unreadable_keys.push_back(key);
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
