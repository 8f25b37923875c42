// In-memory boards and users; see boards.h.
#include "boards.h"

#include <algorithm>
#include <mutex>

namespace records {

Boards::Boards(int board_size) : board_size_(static_cast<std::size_t>(board_size)) {}

void Boards::load(const Snapshot& snapshot) {
  std::unique_lock lock(mutex_);
  users_by_key_.clear();
  reserved_keys_ = {snapshot.reserved_keys.begin(), snapshot.reserved_keys.end()};
  names_.clear();
  ids_by_key_.clear();
  for (Board& board : boards_) {
    board.best_of.clear();
    board.ranking.clear();
  }
  for (const StoredUser& user : snapshot.users) {
    users_by_key_[user.name_key] = UserAuth{user.id, user.token_hash, user.nonce_hash};
    ids_by_key_[user.name_key] = user.id;
    names_[user.id] = user.name;
  }
  std::int64_t last_seq = 0;
  for (const StoredBest& best : snapshot.bests) {
    last_seq = std::max(last_seq, best.seq);
    if (best.board < 0 || best.board >= kBoardCount || !names_.contains(best.user_id)) continue;
    Board& board = boards_[best.board];
    Rank rank = rank_of(best);
    board.best_of[best.user_id] = rank;
    board.ranking.insert(rank);
  }
  next_seq_ = last_seq + 1;
  for (int b = 0; b < kBoardCount; ++b) render(b);
}

std::string Boards::lookup_key(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return lookup_key_locked(name);
}

std::string Boards::lookup_key_locked(std::string_view name) const {
  std::string key = name_key(name);
  return reserved_keys_.contains(key) ? legacy_name_key(name) : key;
}

std::optional<UserAuth> Boards::find_user(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = users_by_key_.find(std::string(key));
  if (it == users_by_key_.end()) return std::nullopt;
  return it->second;
}

bool Boards::name_taken(std::string_view key) const {
  std::shared_lock lock(mutex_);
  std::string k(key);
  return users_by_key_.contains(k) || reserved_keys_.contains(k);
}

bool Boards::improves(std::int64_t user_id, int board, std::int64_t value) const {
  std::shared_lock lock(mutex_);
  const Board& b = boards_[board];
  auto it = b.best_of.find(user_id);
  return it == b.best_of.end() ||
         is_better(board, value, value_of_rank_key(board, std::get<0>(it->second)));
}

void Boards::add_user(const StoredUser& user, std::string_view key) {
  std::unique_lock lock(mutex_);
  users_by_key_[std::string(key)] = UserAuth{user.id, user.token_hash, user.nonce_hash};
  ids_by_key_[std::string(key)] = user.id;
  names_[user.id] = user.name;
}

void Boards::replace_token(std::string_view key, const std::string& token_hash) {
  std::unique_lock lock(mutex_);
  auto it = users_by_key_.find(std::string(key));
  if (it != users_by_key_.end()) it->second.token_hash = token_hash;
}

void Boards::retire_nonce(std::string_view key) {
  std::unique_lock lock(mutex_);
  auto it = users_by_key_.find(std::string(key));
  if (it != users_by_key_.end()) it->second.nonce_hash.clear();
}

bool Boards::improve(const StoredBest& best) {
  Board& board = boards_[best.board];
  Rank rank = rank_of(best);
  auto [it, fresh] = board.best_of.try_emplace(best.user_id, rank);
  if (!fresh) {
    if (!is_better(best.board, best.value, value_of_rank_key(best.board, std::get<0>(it->second))))
      return false;
    board.ranking.erase(it->second);
    it->second = rank;
  }
  board.ranking.insert(rank);
  return true;
}

bool Boards::add_best(const StoredBest& best) {
  std::unique_lock lock(mutex_);
  if (!improve(best)) return false;
  const Board& board = boards_[best.board];
  // A better value only moves up: if it is not in the top now, the top
  // entries did not change and the rendered text stays valid.
  if (in_top(board, best.user_id)) render(best.board);
  return true;
}

void Boards::merge_top(int b, const std::vector<RankedBest>& rows) {
  std::unique_lock lock(mutex_);
  bool changed = false;
  for (const RankedBest& row : rows) {
    const StoredBest& best = row.best;
    if (best.board != b) continue;
    auto [name, fresh] = names_.try_emplace(best.user_id, row.name);
    if (fresh) ids_by_key_.try_emplace(lookup_key_locked(row.name), best.user_id);
    changed |= fresh;
    changed |= improve(best);
  }
  if (changed) render(b);
}

std::size_t Boards::user_count() const {
  std::shared_lock lock(mutex_);
  return names_.size();
}

std::optional<Place> Boards::place(int b, std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto user = ids_by_key_.find(std::string(key));
  if (user == ids_by_key_.end()) return std::nullopt;
  const Board& board = boards_[b];
  auto best = board.best_of.find(user->second);
  if (best == board.best_of.end()) return std::nullopt;
  auto value = [b](const Rank& rank) { return value_of_rank_key(b, std::get<0>(rank)); };
  Place place;
  place.rank = board.ranking.order_of_key(best->second) + 1;
  place.count = board.ranking.size();
  place.value = value(best->second);
  for (std::size_t r = place.rank - 1; r >= 1 && place.ahead.size() < kPlacesAhead; --r) {
    const Rank& ahead = *board.ranking.find_by_order(r - 1);
    auto name = names_.find(std::get<2>(ahead));
    place.ahead.push_back({name == names_.end() ? std::string{} : name->second, value(ahead), r});
  }
  return place;
}

bool Boards::in_top(const Board& board, std::int64_t user_id) const {
  std::size_t n = 0;
  for (auto it = board.ranking.begin(); it != board.ranking.end() && n < board_size_; ++it, ++n)
    if (std::get<2>(*it) == user_id) return true;
  return false;
}

void Boards::render(int b) {
  Board& board = boards_[b];
  std::string text;
  std::size_t n = 0;
  for (auto it = board.ranking.begin(); it != board.ranking.end() && n < board_size_; ++it, ++n) {
    append_entry(text, names_[std::get<2>(*it)], b, value_of_rank_key(b, std::get<0>(*it)));
  }
  board.text = std::move(text);
  board.version.fetch_add(1, std::memory_order_release);
}

const std::shared_ptr<const std::string>& Boards::Reader::text(int board) {
  Cached& cached = cache_[board];
  const Board& source = boards_->boards_[board];
  if (source.version.load(std::memory_order_acquire) != cached.version) {
    std::shared_lock lock(boards_->mutex_);
    cached.text = std::make_shared<const std::string>(source.text);
    cached.version = source.version.load(std::memory_order_relaxed);
  }
  return cached.text;
}

}  // namespace records
