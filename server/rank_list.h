// The order a board ranks its bests in, kept compact: 16 bytes an entry in
// sorted blocks of at most kMaxBlock entries, with the count of entries
// before each block beside them. "How many rank before this one" and "the
// entry at rank k" cost a binary search over the blocks and one within a
// block; an insert or an erase moves at most one block's entries and the
// counts of the blocks after it. That is what lets a player's place be
// answered at millions of entries as cheaply as the top ten, in a small
// fraction of the memory a node per entry would take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace records {

struct RankEntry {
  std::int32_t key = 0;   // rank_key of the value (rules.h): ascending is rank order
  std::uint32_t who = 0;  // the user, as Boards numbers them
  std::int64_t seq = 0;   // submission order: the earlier of two equal keys ranks first
};

inline bool ranks_before(const RankEntry& a, const RankEntry& b) {
  return a.key != b.key ? a.key < b.key : a.seq < b.seq;
}

class RankList {
 public:
  static constexpr std::size_t kMaxBlock = 1024;

  // Replaces everything with `entries`, which must be sorted by ranks_before.
  void assign(std::vector<RankEntry> entries);
  void clear() { assign({}); }

  void insert(const RankEntry& entry);
  // Removes the entry of `who` with `key`; false when there is none.
  bool erase(std::int32_t key, std::uint32_t who);
  // The 0-based rank of the entry of `who` with `key`, if there is one.
  std::optional<std::size_t> rank_of(std::int32_t key, std::uint32_t who) const;
  // The entry at 0-based rank `rank` (< size()).
  const RankEntry& at(std::size_t rank) const;
  std::size_t size() const { return size_; }

  // Calls `f` on the first `n` entries in rank order.
  template <class F>
  void for_top(std::size_t n, F f) const {
    for (const std::vector<RankEntry>& block : blocks_)
      for (const RankEntry& entry : block) {
        if (n-- == 0) return;
        f(entry);
      }
  }

 private:
  // The first block that may hold entries with `key`, and where in it.
  std::pair<std::size_t, std::size_t> lower_bound(std::int32_t key) const;
  void recount(std::size_t from_block);

  std::vector<std::vector<RankEntry>> blocks_;
  std::vector<std::size_t> before_;  // entries in the blocks before each block
  std::size_t size_ = 0;
};

}  // namespace records
