// The game's two number formats, on screen and on the wire alike.
#include "records/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orbit {
namespace {

// The shortest scientific form ("7.06e+00") that reads back to the same float.
std::string shortest_scientific(float value) {
  char text[32];
  for (int precision = 0; precision < 9; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// Adds one to a string of decimal digits.
void increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::optional<int64_t> tenths_bucket(float value) {
  // A float's shortest decimal form is within half a unit in the last place
  // of it (about 6e-8 relative): away from an interval's edge by 1e-6 relative,
  // rounding that form and rounding the value agree.
  if (!std::isfinite(value) || std::fabs(value) > 1e12f) return std::nullopt;
  const double tenths = static_cast<double>(value) * 10;
  const double edge = std::floor(tenths) + 0.5;
  if (std::fabs(tenths - edge) <= 1e-6 * std::max(1.0, std::fabs(tenths))) return std::nullopt;
  const double rounded = tenths < edge ? std::floor(tenths) : std::floor(tenths) + 1;
  // Values that round to zero from below show "0.0" like zero itself.
  return rounded == 0 ? 0 : static_cast<int64_t>(rounded);
}

std::string format_tenths(float value) {
  if (!std::isfinite(value)) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
  }
  const std::string sci = shortest_scientific(value);
  const bool negative = sci[0] == '-';
  const size_t e = sci.find('e');
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // The decimal point sits after `point` digits of `digits`.
  long point = std::strtol(sci.c_str() + e + 1, nullptr, 10) + 1;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  if (digits.size() < static_cast<size_t>(point) + 2)
    digits.append(static_cast<size_t>(point) + 2 - digits.size(), '0');

  std::string tenths = digits.substr(0, static_cast<size_t>(point) + 1);
  if (digits[static_cast<size_t>(point) + 1] >= '5') increment(tenths);
  // At least "0" and one decimal; no other leading zeros.
  if (tenths.size() < 2) tenths.insert(0, 2 - tenths.size(), '0');
  tenths.erase(0, std::min(tenths.find_first_not_of('0'), tenths.size() - 2));

  const bool is_zero = tenths.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !is_zero ? "-" : "";
  out += tenths.substr(0, tenths.size() - 1);
  out += '.';
  out += tenths.back();
  return out;
}

std::string format_whole(int32_t value) {
  return std::to_string(value);
}

}  // namespace orbit
