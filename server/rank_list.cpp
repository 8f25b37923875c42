// Sorted blocks of board entries; see rank_list.h.
#include "rank_list.h"

#include <algorithm>

namespace records {
namespace {

// Filled to three quarters when built whole, so inserts rarely split.
constexpr std::size_t kBuiltBlock = RankList::kMaxBlock * 3 / 4;

// Room for one more entry, growing by a quarter rather than doubling: a
// block's spare capacity is memory held for every board of every player.
void make_room(std::vector<RankEntry>& block) {
  if (block.size() < block.capacity()) return;
  // Capped at kMaxBlock + 1 because insert lets a block run one over before it splits it. A full
  // block of 100 entries gets room for 133; the 8 gives tiny blocks, whose quarter rounds to zero,
  // room to grow.
  block.reserve(std::min(RankList::kMaxBlock + 1, block.size() + block.size() / 4 + 8));
}

}  // namespace

void RankList::assign(std::vector<RankEntry> entries) {
  blocks_.clear();
  size_ = entries.size();
  // Blocks are cut at 768 entries, so 2000 entries become 768, 768 and 464. No block is left
  // empty, which the calls to back() below rely on.
  for (std::size_t at = 0; at < entries.size(); at += kBuiltBlock) {
    auto end =
        entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), at + kBuiltBlock));
    blocks_.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(at), end);
  }
  blocks_.shrink_to_fit();
  recount(0);
}

// Counts before `from_block` must still be right, since each one is built on its predecessor.
// Blocks of 768, 768 and 464 give 0, 768 and 1536.
void RankList::recount(std::size_t from_block) {
  before_.resize(blocks_.size());
  for (std::size_t b = from_block; b < blocks_.size(); ++b)
    before_[b] = b == 0 ? 0 : before_[b - 1] + blocks_[b - 1].size();
}

std::pair<std::size_t, std::size_t> RankList::lower_bound(std::int32_t key) const {
  auto block = std::partition_point(blocks_.begin(), blocks_.end(), [key](const auto& entries) {
    return entries.back().key < key;
  });
  // A block index of blocks_.size() ends the loops in erase and rank_of before they start.
  if (block == blocks_.end()) return {blocks_.size(), 0};
  auto entry = std::partition_point(block->begin(), block->end(),
                                    [key](const RankEntry& e) { return e.key < key; });
  return {static_cast<std::size_t>(block - blocks_.begin()),
          static_cast<std::size_t>(entry - block->begin())};
}

void RankList::insert(const RankEntry& entry) {
  ++size_;
  if (blocks_.empty()) {
    blocks_.push_back({entry});
    recount(0);
    return;
  }
  // An entry that ranks after everything goes into the last block instead of opening a new one.
  auto found = std::partition_point(blocks_.begin(), blocks_.end(), [&](const auto& entries) {
    return ranks_before(entries.back(), entry);
  });
  std::size_t b = found == blocks_.end() ? blocks_.size() - 1
                                         : static_cast<std::size_t>(found - blocks_.begin());
  std::vector<RankEntry>& block = blocks_[b];
  make_room(block);
  block.insert(std::upper_bound(block.begin(), block.end(), entry, ranks_before), entry);
  // At 1025 entries the block splits into 512 and 513. It is trimmed before blocks_ grows, because
  // that insertion may move the blocks and leave `block` dangling.
  if (block.size() > kMaxBlock) {
    auto half = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
    std::vector<RankEntry> second(half, block.end());
    block.erase(half, block.end());
    block.shrink_to_fit();
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(second));
  }
  recount(b);
}

bool RankList::erase(std::int32_t key, std::uint32_t who) {
  // Equal keys may run on into the next block, so the search continues there from index 0.
  for (auto [b, i] = lower_bound(key); b < blocks_.size(); ++b, i = 0) {
    std::vector<RankEntry>& block = blocks_[b];
    for (; i < block.size() && block[i].key == key; ++i) {
      if (block[i].who != who) continue;
      block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
      --size_;
      // An emptied block must go, or the next search would call back() on it.
      if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
      recount(b);
      return true;
    }
    if (i < block.size()) return false;  // past the entries with `key`
  }
  return false;
}

std::optional<std::size_t> RankList::rank_of(std::int32_t key, std::uint32_t who) const {
  for (auto [b, i] = lower_bound(key); b < blocks_.size(); ++b, i = 0) {
    const std::vector<RankEntry>& block = blocks_[b];
    for (; i < block.size() && block[i].key == key; ++i)
      if (block[i].who == who) return before_[b] + i;
    if (i < block.size()) return std::nullopt;
  }
  return std::nullopt;
}

const RankEntry& RankList::at(std::size_t rank) const {
  // Finds the last block whose count is not above `rank`: with counts 0, 768 and 1536, rank 768 is
  // entry 0 of block 1.
  std::size_t b = static_cast<std::size_t>(std::upper_bound(before_.begin(), before_.end(), rank) -
                                           before_.begin()) -
                  1;
  return blocks_[b][rank - before_[b]];
}

}  // namespace records
