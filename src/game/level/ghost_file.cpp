// The ghost file's layout; see ghost_file.h.
#include "level/ghost_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbit::ghost {

namespace {

constexpr char kMagic[7] = {'O', 'H', 'G', 'H', 'O', 'S', 'T'};
// Comes to 25 bytes: 7 of magic (an array without a terminating zero), the version, four 4-byte
// fields and the start byte.
constexpr size_t kHeader = sizeof kMagic + 1 + 4 + 4 + 4 + 4 + 1;
constexpr size_t kSum = 8;
// A frame costs at most 20 bytes, 4 for a tap and 16 for a pose, so a layout change that misses
// the header's size limit stops the build.
static_assert(kHeader + kSum + 20 * size_t(kMaxFrames) == kMaxFileBytes);

bool coordinate(float v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

uint64_t fnv1a(const char* data, size_t size) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    // Without the cast a negative char would sign-extend and flip the upper 56 bits too, giving
    // another sum where char is signed.
    h ^= static_cast<uint8_t>(data[i]);
    h *= 1099511628211ull;
  }
  return h;
}

void put_u32(std::string& out, uint32_t v) {
  // Shifting puts the low byte first on any host: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_f32(std::string& out, float f) {
  uint32_t v = 0;
  // Copies the bit pattern, so a float comes back from get_f32 exactly as it was.
  std::memcpy(&v, &f, sizeof v);
  put_u32(out, v);
}

uint32_t get_u32(const char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(at[i])) << (8 * i);
  return v;
}
float get_f32(const char* at) {
  const uint32_t v = get_u32(at);
  float f = 0;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

}  // namespace

// Checks no limits itself: a run with more than kMaxFrames taps or poses still encodes, but decode
// refuses it.
std::string encode(const Run& run) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kVersion));
  put_u32(out, static_cast<uint32_t>(run.level));
  put_f32(out, run.time);
  put_u32(out, static_cast<uint32_t>(run.taps.size()));
  put_u32(out, static_cast<uint32_t>(run.poses.size()));
  out.push_back(run.fresh_start ? 1 : 0);
  for (const int32_t tap : run.taps) put_u32(out, static_cast<uint32_t>(tap));
  for (const Pose& p : run.poses)
    for (const float f : {p.x, p.y, p.z, p.degrees}) put_f32(out, f);
  const uint64_t sum = fnv1a(out.data(), out.size());
  put_u32(out, static_cast<uint32_t>(sum));
  put_u32(out, static_cast<uint32_t>(sum >> 32));
  return out;
}

bool decode(const std::string& bytes, int32_t level, Run& run, std::string& why) {
  // The size test comes first, as the header and sum reads below rely on at least 33 bytes.
  if (bytes.size() < kHeader + kSum || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "not a ghost file";
    return false;
  }
  const char* at = bytes.data() + sizeof kMagic;
  // Tested before the sum, so a file of another version is reported as that and not as damaged.
  if (static_cast<uint8_t>(*at) != kVersion) {
    why = "version " + std::to_string(static_cast<uint8_t>(*at)) + ", this game reads " +
          std::to_string(kVersion);
    return false;
  }
  const size_t body = bytes.size() - kSum;
  const uint64_t sum =
      uint64_t(get_u32(bytes.data() + body)) | uint64_t(get_u32(bytes.data() + body + 4)) << 32;
  if (sum != fnv1a(bytes.data(), body)) {
    why = "checksum mismatch";
    return false;
  }
  Run got;
  // Offsets count from the version byte, so the start byte at 17 is the header's last.
  got.level = static_cast<int32_t>(get_u32(at + 1));
  got.time = get_f32(at + 5);
  const uint32_t taps = get_u32(at + 9);
  const uint32_t poses = get_u32(at + 13);
  const auto start = static_cast<uint8_t>(at[17]);
  if (got.level != level) {
    why = "a run of level index " + std::to_string(got.level);
    return false;
  }
  if (start > 1) {
    why = "its start byte is " + std::to_string(start);
    return false;
  }
  got.fresh_start = start == 1;
  // An exact length lets the loops below read unchecked: 2 taps and 3 poses need a body of 25 + 8
  // + 48 = 81 bytes.
  if (taps > kMaxFrames || poses > kMaxFrames ||
      body != kHeader + 4 * size_t(taps) + 16 * size_t(poses)) {
    why = "its counts do not match its length";
    return false;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(got.time > 0 && got.time < kMaxTime)) {
    why = "its time is not above 0 and below " + std::to_string(static_cast<int>(kMaxTime)) + " s";
    return false;
  }
  at = bytes.data() + kHeader;
  for (uint32_t i = 0; i < taps; ++i, at += 4) {
    const auto tap = static_cast<int32_t>(get_u32(at));
    if (tap < 0 || static_cast<uint32_t>(tap) >= kMaxFrames) {
      why = "tap " + std::to_string(i) + " is at frame " + std::to_string(tap) +
            ", outside the run's " + std::to_string(kMaxFrames) + " frames";
      return false;
    }
    got.taps.push_back(tap);
  }
  for (uint32_t i = 0; i < poses; ++i, at += 16) {
    const Pose p{get_f32(at), get_f32(at + 4), get_f32(at + 8), get_f32(at + 12)};
    if (!coordinate(p.x) || !coordinate(p.y) || !coordinate(p.z) || !std::isfinite(p.degrees) ||
        std::fabs(p.degrees) > 360) {
      why = "pose " + std::to_string(i) + " is not a place on screen";
      return false;
    }
    got.poses.push_back(p);
  }
  // Assigned only after every check, so a refused file leaves the caller's run untouched.
  run = std::move(got);
  return true;
}

std::string file_name(int32_t level) {
  char name[32];
  // The longest int32_t makes 27 characters, which fits with the terminator.
  std::snprintf(name, sizeof name, "ghost_level_%02d.bin", static_cast<int>(level));
  return name;
}

std::filesystem::path file_path(const std::filesystem::path& dir, int32_t level) {
  return dir / file_name(level);
}

}  // namespace orbit::ghost
