// Open-addressing tables for the boards' millions of small entries: linear
// probing in one array, at most 70% full, with nothing ever removed (users
// and bests only arrive; a reload starts afresh). A node-based map spends
// 40 bytes or more on each entry; these spend 4 or 8 bytes a cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace records {

inline std::size_t mix_hash(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

// Numbers (below 2^32 - 1) found by a hash and a match the owner computes
// from them: the table keeps only the numbers.
class FlatIndex {
 public:
  template <class Match>
  std::optional<std::uint32_t> find(std::size_t hash, Match match) const {
    if (cells_.empty()) return std::nullopt;
    for (std::size_t i = hash & mask(); cells_[i] != 0; i = (i + 1) & mask())
      if (match(cells_[i] - 1)) return cells_[i] - 1;
    return std::nullopt;
  }

  // `hash_of(n)` gives the hash of a number already held, for growing.
  template <class HashOf>
  void insert(std::size_t hash, std::uint32_t n, HashOf hash_of) {
    if ((used_ + 1) * 10 > cells_.size() * 7) grow(hash_of);
    place(hash, n);
    ++used_;
  }

  // Room for `n` numbers at once, so a bulk load grows the table once.
  template <class HashOf>
  void reserve(std::size_t n, HashOf hash_of) {
    std::size_t size = 16;
    while (size * 7 < n * 10) size *= 2;
    while (cells_.size() < size) grow(hash_of);
  }

  void clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    used_ = 0;
  }

 private:
  std::size_t mask() const { return cells_.size() - 1; }
  void place(std::size_t hash, std::uint32_t n) {
    std::size_t i = hash & mask();
    while (cells_[i] != 0) i = (i + 1) & mask();
    cells_[i] = n + 1;
  }
  template <class HashOf>
  void grow(HashOf hash_of) {
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, cells_.size() * 2), 0);
    old.swap(cells_);
    for (std::uint32_t cell : old)
      if (cell != 0) place(hash_of(cell - 1), cell - 1);
  }

  std::vector<std::uint32_t> cells_;  // number + 1; 0 is empty
  std::size_t used_ = 0;
};

// A 32-bit value for each of some numbers (below 2^32 - 1).
class FlatValues {
 public:
  std::optional<std::int32_t> find(std::uint32_t n) const {
    if (cells_.empty()) return std::nullopt;
    for (std::size_t i = mix_hash(n) & mask(); cells_[i].n != kEmpty; i = (i + 1) & mask())
      if (cells_[i].n == n) return cells_[i].value;
    return std::nullopt;
  }

  void set(std::uint32_t n, std::int32_t value) {
    if ((used_ + 1) * 10 > cells_.size() * 7) grow();
    std::size_t i = mix_hash(n) & mask();
    while (cells_[i].n != kEmpty && cells_[i].n != n) i = (i + 1) & mask();
    if (cells_[i].n == kEmpty) ++used_;
    cells_[i] = {n, value};
  }

  // Room for `n` entries at once, so a bulk load grows the table once.
  void reserve(std::size_t n) {
    std::size_t size = 16;
    while (size * 7 < n * 10) size *= 2;
    if (size > cells_.size()) rehash(size);
  }

  void clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    used_ = 0;
  }

 private:
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  struct Cell {
    std::uint32_t n = kEmpty;
    std::int32_t value = 0;
  };
  std::size_t mask() const { return cells_.size() - 1; }
  void grow() { rehash(std::max<std::size_t>(16, cells_.size() * 2)); }
  void rehash(std::size_t size) {
    std::vector<Cell> old(size);
    old.swap(cells_);
    for (const Cell& cell : old) {
      if (cell.n == kEmpty) continue;
      std::size_t i = mix_hash(cell.n) & mask();
      while (cells_[i].n != kEmpty) i = (i + 1) & mask();
      cells_[i] = cell;
    }
  }

  std::vector<Cell> cells_;
  std::size_t used_ = 0;
};

}  // namespace records
