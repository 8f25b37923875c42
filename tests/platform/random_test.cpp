// The seeded generator: the engine's bound rules, and draws that are the same
// for a seed on every platform (replays recorded on one machine must replay on
// every other).
#include "engine/random.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace orbit {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct BoundsCase {
  const char* name;
  std::function<int32_t(Random&)> draw;
  int32_t lowest, highest;  // both reachable
};

const BoundsCase kBounds[] = {
    {"ascending range(0, 10)", [](Random& r) { return r.range(0, 10); }, 0, 9},
    {"ascending range(-3, 3)", [](Random& r) { return r.range(-3, 3); }, -3, 2},
    {"descending range(-70, -110)", [](Random& r) { return r.range(-70, -110); }, -109, -70},
    {"descending range(4, 3)", [](Random& r) { return r.range(4, 3); }, 4, 4},
    {"width one range(3, 4)", [](Random& r) { return r.range(3, 4); }, 3, 3},
    {"equal range(5, 5)", [](Random& r) { return r.range(5, 5); }, 5, 5},
    {"inclusive(0, 9)", [](Random& r) { return r.inclusive(0, 9); }, 0, 9},
    {"inclusive(7, 7)", [](Random& r) { return r.inclusive(7, 7); }, 7, 7},
    {"widest ascending", [](Random& r) { return r.range(kMin, kMax); }, kMin, kMax - 1},
    {"widest descending", [](Random& r) { return r.range(kMax, kMin); }, kMin + 1, kMax},
    {"widest inclusive", [](Random& r) { return r.inclusive(kMin, kMax); }, kMin, kMax},
};

TEST(Random, IntegerDrawsKeepTheBoundRulesAndReachEveryValue) {
  for (const auto& c : kBounds) {
    SCOPED_TRACE(c.name);
    Random random(11);
    std::set<int32_t> seen;
    for (int i = 0; i < 4000; ++i) {
      const int32_t v = c.draw(random);
      ASSERT_GE(v, c.lowest);
      ASSERT_LE(v, c.highest);
      seen.insert(v);
    }
    const int64_t width = int64_t{c.highest} - c.lowest + 1;
    if (width <= 64) {
      EXPECT_EQ(static_cast<int64_t>(seen.size()), width);
    }
  }
}

TEST(Random, FloatDrawsStayBetweenTheBounds) {
  Random random(3);
  for (int i = 0; i < 4000; ++i) {
    const float u = random.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const float up = random.range(2.5f, 4.0f);
    ASSERT_GE(up, 2.5f);
    ASSERT_LE(up, 4.0f);
    const float down = random.range(-1.0f, -6.0f);
    ASSERT_GE(down, -6.0f);
    ASSERT_LE(down, -1.0f);
    ASSERT_EQ(random.range(1.5f, 1.5f), 1.5f);
  }
}

TEST(Random, ASeedAlwaysGivesTheSameDraws) {
  Random a(99), b(99), other(100);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int32_t x = a.range(0, 1000);
    ASSERT_EQ(x, b.range(0, 1000));
    ASSERT_EQ(a.value(), b.value());
    differs |= x != other.range(0, 1000);
    other.value();
  }
  EXPECT_TRUE(differs);
}

// Pinned draws: a changed algorithm would silently break every recorded
// replay, and a standard-library distribution would differ between
// libstdc++ and libc++. The raw values are xoshiro256** seeded by
// splitmix64(0), checked against an independent implementation.
TEST(Random, DrawsMatchThePinnedSequence) {
  Random raw(0);
  EXPECT_EQ(raw.next_u64(), 0x99ec5f36cb75f2b4ull);
  EXPECT_EQ(raw.next_u64(), 0xbf6e1f784956452aull);
  EXPECT_EQ(raw.next_u64(), 0x1a5f849d4933e6e0ull);

  Random ascending(7);
  std::vector<int32_t> up;
  for (int i = 0; i < 10; ++i) up.push_back(ascending.range(0, 100));
  EXPECT_EQ(up, (std::vector<int32_t>{70, 27, 83, 98, 99, 87, 6, 10, 40, 15}));

  Random descending(7);
  std::vector<int32_t> down;
  for (int i = 0; i < 5; ++i) down.push_back(descending.range(-70, -110));
  EXPECT_EQ(down, (std::vector<int32_t>{-98, -81, -103, -109, -109}));
}

}  // namespace
}  // namespace orbit
