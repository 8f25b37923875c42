// The two number formats the level scene shows: whole numbers ("0") and
// times with exactly one decimal ("0.0"), rounded half away from zero on the
// float's exact value (a float times ten is exact in a double, so 0.25 shows
// "0.3" and 3.46 shows "3.5"). A value that rounds to zero shows "0.0",
// never "-0.0", so a countdown a hair below zero does not flash a sign.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orbit {

inline std::string format_whole(int32_t value) {
  return std::to_string(value);
}

inline std::string format_tenths(float value) {
  if (!std::isfinite(value)) return "0.0";
  const double tenths = std::round(static_cast<double>(value) * 10.0);
  char text[64];
  if (std::fabs(tenths) >= 1e17) {
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
  }
  const long long n = static_cast<long long>(tenths);
  const long long magnitude = n < 0 ? -n : n;
  std::snprintf(text, sizeof text, "%s%lld.%lld", n < 0 ? "-" : "", magnitude / 10, magnitude % 10);
  return text;
}

}  // namespace orbit
