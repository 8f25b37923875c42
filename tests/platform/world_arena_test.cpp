// World arenas: what is built while one is current lives in it, wherever it
// is deleted; an image copied back brings every block back as it was; a
// static built inside takes the heap; a full arena hands out heap memory
// and says so.
#include "memory/world_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orbit::memory {
namespace {

// Makes an arena of 8 MiB (8 << 20 bytes) unless told otherwise. If creation fails, the reason
// left in why is printed with the failure.
std::unique_ptr<WorldArena> arena(size_t bytes = size_t(8) << 20) {
  std::string why;
  auto a = WorldArena::create(bytes, why);
  EXPECT_TRUE(a) << why;
  return a;
}

TEST(WorldArena, HoldsWhatIsBuiltInsideWhereverItIsDeleted) {
  auto a = arena();
  auto outside = std::make_unique<int>(1);
  std::unique_ptr<std::string> inside;
  {
    const ArenaScope scope(a.get());
    // 200 characters do not fit inside the string object, so the object and its text are two
    // separate arena blocks, both checked below.
    inside = std::make_unique<std::string>(200, 'x');
    EXPECT_FALSE(in_any_arena(outside.get()));
    outside.reset();  // heap memory freed inside goes back to the heap
    {
      // Suspends the surrounding scope: allocations take the heap until the pause ends.
      const ArenaPause heap;
      auto paused = std::make_unique<int>(2);
      EXPECT_FALSE(in_any_arena(paused.get()));
    }
  }
  EXPECT_TRUE(in_any_arena(inside.get()));
  EXPECT_TRUE(in_any_arena(inside->data()));
  const void* was = inside->data();
  inside.reset();  // arena memory freed outside goes back to the arena
  const ArenaScope scope(a.get());
  // Asks for 201 bytes, as much as the 200 characters and their terminator took, so the arena can
  // reuse the block freed above.
  std::vector<char> again(201);
  EXPECT_EQ(static_cast<const void*>(again.data()), was) << "the freed block is handed out again";
}

TEST(WorldArena, BlocksOfEverySizeAndAlignmentStayApart) {
  auto a = arena();
  struct alignas(256) Wide {
    char bytes[300];
  };
  const ArenaScope scope(a.get());
  std::vector<std::vector<unsigned char>> blocks;
  std::vector<std::unique_ptr<Wide>> wide;
  // Pairs such as 16 and 17, 1024 and 1025 or 1280 and 1281 sit on both sides of a size step,
  // where a rounding mistake would make neighbours overlap.
  for (size_t n : {1, 15, 16, 17, 1000, 1024, 1025, 1280, 1281, 4096, 70000, 1 << 20}) {
    // The size is read before the block is added, so block i is filled with i + 1. The wide block
    // is counted after it is added and gets 101 + i, so an overlap shows up as a wrong byte.
    blocks.emplace_back(n, static_cast<unsigned char>(blocks.size() + 1));
    wide.push_back(std::make_unique<Wide>());
    std::memset(wide.back()->bytes, static_cast<int>(100 + wide.size()), sizeof(Wide));
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(in_any_arena(blocks[i].data()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i].data()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide[i].get()) % 256, 0u);
    for (unsigned char c : blocks[i]) ASSERT_EQ(c, i + 1) << "block " << i;
    for (char c : wide[i]->bytes) ASSERT_EQ(c, static_cast<char>(101 + i)) << "wide " << i;
  }
}

TEST(WorldArena, AnImageBringsEveryBlockBackAsItWas) {
  auto a = arena();
  std::map<int, std::string>* world = nullptr;
  {
    const ArenaScope scope(a.get());
    world = new std::map<int, std::string>;  // the arena owns it: never deleted
    for (int i = 0; i < 100; ++i)
      (*world)[i] = std::string(50 + i, static_cast<char>('a' + i % 26));
  }
  // Taken with no arena current, so the image's own buffer is not built inside the arena it
  // records.
  const WorldArena::Image image = a->capture();
  const size_t used = a->used();
  EXPECT_EQ(image.bytes.size(), used);
  // Repeating the round shows that one image can be restored many times, and that the arena still
  // allocates correctly after a restore.
  for (int round = 0; round < 3; ++round) {
    {
      const ArenaScope scope(a.get());
      // Frees 50 old entries and adds 300 large ones, so the restore has to undo both reused
      // blocks and growth.
      for (int i = 0; i < 100; i += 2) world->erase(i);
      for (int i = 100; i < 400; ++i) (*world)[i] = std::string(3000, 'z');
      (*world)[1] = "changed";
    }
    EXPECT_GT(a->used(), used);
    // The world pointer is kept across the restore: the map, its nodes and their texts must return
    // to the same addresses, since they point at each other.
    a->restore(image);
    EXPECT_EQ(a->used(), used);
    ASSERT_EQ(world->size(), 100u);
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ((*world)[i], std::string(50 + i, static_cast<char>('a' + i % 26))) << i;
  }
}

// The text is too long to sit inside the string object, so building the static has to allocate.
const std::string& built_once() {
  static const std::string text(500, 's');
  return text;
}

const std::string& built_inside_another() {
  static const std::string text(600, 'n');
  return text;
}

// A static whose build makes an arena current, and builds another static
// while it is.
struct Outer {
  const void* inner;
  bool took_the_arena;
};
const Outer& built_with_an_arena(WorldArena* a) {
  static const Outer outer = [a] {
    // An explicit scope takes effect even while a static is being built. The int made before the
    // nested static shows that, and the one made after shows that the scope resumes once the
    // nested static is done.
    const ArenaScope scope(a);
    auto before = std::make_unique<int>(1);
    const void* inner = built_inside_another().data();
    auto after = std::make_unique<int>(2);
    return Outer{inner, a->contains(before.get()) && a->contains(after.get())};
  }();
  return outer;
}

TEST(WorldArena, AStaticFirstBuiltInsideTakesTheHeap) {
  auto a = arena();
  {
    const ArenaScope scope(a.get());
    EXPECT_FALSE(in_any_arena(built_once().data()));
    auto after = std::make_unique<int>(3);
    EXPECT_TRUE(in_any_arena(after.get())) << "the arena is current again once it is built";
  }
  // The initialiser runs on the first call only, so the arena passed here is the one it uses.
  const Outer& outer = built_with_an_arena(a.get());
  EXPECT_FALSE(in_any_arena(outer.inner));
  EXPECT_TRUE(outer.took_the_arena);
  // Building the outer static must leave no arena current behind it.
  auto outside = std::make_unique<int>(4);
  EXPECT_FALSE(in_any_arena(outside.get()));
}

TEST(WorldArena, AFullArenaHandsOutTheHeapAndSaysSo) {
  auto a = arena(64 << 10);
  const ArenaScope scope(a.get());
  std::vector<char> fits(16 << 10);
  EXPECT_TRUE(in_any_arena(fits.data()));
  EXPECT_FALSE(a->overflowed());
  // 128 KiB is more than the whole 64 KiB arena, so the request must come from the heap and set
  // the overflow flag, while used() stays within the limit.
  std::vector<char> past(128 << 10, 'p');
  EXPECT_FALSE(in_any_arena(past.data()));
  EXPECT_TRUE(a->overflowed());
  EXPECT_LE(a->used(), a->limit());

  std::string why;
  // 1 << 40 bytes is 1 TiB. Creation is refused with a null pointer and a message that names the
  // largest size.
  EXPECT_FALSE(WorldArena::create(size_t(1) << 40, why));
  EXPECT_NE(why.find("256 MiB"), std::string::npos) << why;
}

TEST(WorldArena, ThreadsKeepTheirOwnArenas) {
  auto a = arena(), b = arena();
  auto fill = [](WorldArena* mine, bool& ok) {
    // The current arena belongs to the thread: each of the two threads makes its own arena current
    // while the other is allocating.
    const ArenaScope scope(mine);
    std::vector<std::unique_ptr<std::string>> kept;
    for (int i = 0; i < 2000; ++i) {
      kept.push_back(std::make_unique<std::string>(100, 'q'));
      // Removing the oldest string on every third pass mixes frees with allocations, so blocks are
      // reused while both threads run. Of the 2000 strings, 667 are removed and 1333 are checked.
      if (i % 3 == 0) kept.erase(kept.begin());
    }
    ok = true;
    for (auto& s : kept) ok = ok && mine->contains(s->data()) && *s == std::string(100, 'q');
  };
  bool first = false, second = false;
  std::thread t(fill, a.get(), std::ref(first));
  fill(b.get(), second);
  // The join must come before first is read, because the other thread writes it.
  t.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

}  // namespace
}  // namespace orbit::memory
