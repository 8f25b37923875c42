// In-memory boards and users; see boards.h.
#include "boards.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace records {
namespace {

std::size_t key_hash(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

std::size_t id_hash(std::int64_t id) {
  return mix_hash(static_cast<std::uint64_t>(id));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Values a store can hold are far inside 32 bits (rules.h); anything else
// is clamped rather than wrapped, so it still ranks on the right side.
std::int32_t narrow_key(std::int64_t key) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Grows by an eighth at a time: the spare room of these is held per player.
template <class V>
void make_room(V& v, std::size_t more) {
  if (v.size() + more > v.capacity()) v.reserve(v.size() + more + v.size() / 8 + 64);
}

}  // namespace

Boards::Boards(int board_size) : board_size_(static_cast<std::size_t>(board_size)) {}

std::string_view Boards::name_of(std::uint32_t who) const {
  const User& user = users_[who];
  return {text_.data() + user.text, user.name_size};
}

std::string_view Boards::key_of(std::uint32_t who) const {
  const User& user = users_[who];
  return {text_.data() + user.text + user.name_size, user.key_size};
}

std::optional<std::uint32_t> Boards::find_key(std::string_view key) const {
  return by_key_.find(key_hash(key), [&](std::uint32_t who) { return key_of(who) == key; });
}

std::optional<std::uint32_t> Boards::find_id(std::int64_t id) const {
  return by_id_.find(id_hash(id), [&](std::uint32_t who) { return users_[who].id == id; });
}

std::uint32_t Boards::user_for(std::int64_t id, std::string_view name, std::string_view key,
                               bool& fresh) {
  fresh = false;
  if (auto who = find_id(id)) return *who;
  fresh = true;
  name = name.substr(0, std::numeric_limits<std::uint16_t>::max());
  key = key.substr(0, std::numeric_limits<std::uint16_t>::max());
  User user;
  user.id = id;
  user.text = static_cast<std::uint32_t>(text_.size());
  user.name_size = static_cast<std::uint16_t>(name.size());
  user.key_size = static_cast<std::uint16_t>(key.size());
  make_room(text_, name.size() + key.size());
  text_.insert(text_.end(), name.begin(), name.end());
  text_.insert(text_.end(), key.begin(), key.end());
  make_room(users_, 1);
  users_.push_back(user);
  const auto who = static_cast<std::uint32_t>(users_.size() - 1);
  by_id_.insert(id_hash(id), who, [this](std::uint32_t n) { return id_hash(users_[n].id); });
  // A key another user holds already (a store edited from outside) stays
  // that user's: the first one found is the one a lookup finds.
  by_key_.insert(key_hash(key), who, [this](std::uint32_t n) { return key_hash(key_of(n)); });
  return who;
}

void Boards::set_auth(User& user, const std::string& token_hash) {
  user.authorised = token_hash.size() == 2 * user.token.size();
  for (std::size_t i = 0; user.authorised && i < user.token.size(); ++i) {
    int hi = hex_value(token_hash[2 * i]), lo = hex_value(token_hash[2 * i + 1]);
    user.authorised = hi >= 0 && lo >= 0;
    user.token[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
}

void Boards::set_nonce(std::uint32_t who, const std::string& nonce_hash) {
  if (nonce_hash.empty())
    nonces_.erase(who);
  else
    nonces_[who] = nonce_hash;
}

void Boards::load(const Snapshot& snapshot) {
  std::unique_lock lock(mutex_);
  users_.clear();
  text_.clear();
  by_key_.clear();
  by_id_.clear();
  nonces_.clear();
  reserved_keys_ = {snapshot.reserved_keys.begin(), snapshot.reserved_keys.end()};
  std::size_t text = 0;
  for (const StoredUser& user : snapshot.users) text += user.name.size() + user.name_key.size();
  text_.reserve(text);
  users_.reserve(snapshot.users.size());
  by_id_.reserve(snapshot.users.size(), [this](std::uint32_t n) { return id_hash(users_[n].id); });
  by_key_.reserve(snapshot.users.size(), [this](std::uint32_t n) { return key_hash(key_of(n)); });
  for (const StoredUser& stored : snapshot.users) {
    bool fresh;
    std::uint32_t who = user_for(stored.id, stored.name, stored.name_key, fresh);
    set_auth(users_[who], stored.token_hash);
    set_nonce(who, stored.nonce_hash);
  }

  std::array<std::size_t, kBoardCount> counts{};
  for (const StoredBest& best : snapshot.bests)
    if (best.board >= 0 && best.board < kBoardCount) ++counts[best.board];
  std::array<std::vector<RankEntry>, kBoardCount> entries;
  for (int b = 0; b < kBoardCount; ++b) {
    entries[b].reserve(counts[b]);
    boards_[b].key_of.clear();
    boards_[b].key_of.reserve(counts[b]);
  }
  std::int64_t last_seq = 0;
  for (const StoredBest& best : snapshot.bests) {
    last_seq = std::max(last_seq, best.seq);
    if (best.board < 0 || best.board >= kBoardCount) continue;
    auto who = find_id(best.user_id);
    if (!who) continue;
    Board& board = boards_[best.board];
    if (board.key_of.find(*who)) continue;  // the store keeps one best per user and board
    std::int32_t key = narrow_key(rank_key(best.board, best.value));
    board.key_of.set(*who, key);
    entries[best.board].push_back({key, *who, best.seq});
  }
  for (int b = 0; b < kBoardCount; ++b) {
    std::sort(entries[b].begin(), entries[b].end(), ranks_before);
    boards_[b].ranking.assign(std::move(entries[b]));
  }
  next_seq_ = last_seq + 1;
  for (int b = 0; b < kBoardCount; ++b) render(b);
}

std::string Boards::lookup_key(std::string_view name) const {
  std::string key = name_key(name);  // ICU's work, outside the lock
  std::shared_lock lock(mutex_);
  return reserved_keys_.contains(key) ? legacy_name_key(name) : key;
}

std::string Boards::lookup_key_locked(std::string_view name) const {
  std::string key = name_key(name);
  return reserved_keys_.contains(key) ? legacy_name_key(name) : key;
}

std::optional<UserAuth> Boards::find_user(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto who = find_key(key);
  if (!who || !users_[*who].authorised) return std::nullopt;
  const User& user = users_[*who];
  static constexpr char kHex[] = "0123456789abcdef";
  UserAuth auth;
  auth.id = user.id;
  for (std::uint8_t b : user.token) {
    auth.token_hash.push_back(kHex[b >> 4]);
    auth.token_hash.push_back(kHex[b & 0xF]);
  }
  if (auto nonce = nonces_.find(*who); nonce != nonces_.end()) auth.nonce_hash = nonce->second;
  return auth;
}

bool Boards::name_taken(std::string_view key) const {
  std::shared_lock lock(mutex_);
  return find_key(key).has_value() || reserved_keys_.contains(std::string(key));
}

bool Boards::improves(std::int64_t user_id, int board, std::int64_t value) const {
  std::shared_lock lock(mutex_);
  auto who = find_id(user_id);
  if (!who) return true;
  auto held = boards_[board].key_of.find(*who);
  return !held || is_better(board, value, value_of_rank_key(board, *held));
}

void Boards::add_user(const StoredUser& user, std::string_view key) {
  std::unique_lock lock(mutex_);
  bool fresh;
  std::uint32_t who = user_for(user.id, user.name, key, fresh);
  set_auth(users_[who], user.token_hash);
  set_nonce(who, user.nonce_hash);
}

void Boards::replace_token(std::string_view key, const std::string& token_hash) {
  std::unique_lock lock(mutex_);
  if (auto who = find_key(key)) set_auth(users_[*who], token_hash);
}

void Boards::retire_nonce(std::string_view key) {
  std::unique_lock lock(mutex_);
  if (auto who = find_key(key)) nonces_.erase(*who);
}

bool Boards::improve(std::uint32_t who, const StoredBest& best) {
  Board& board = boards_[best.board];
  const std::int32_t key = narrow_key(rank_key(best.board, best.value));
  if (auto held = board.key_of.find(who)) {
    if (!is_better(best.board, best.value, value_of_rank_key(best.board, *held))) return false;
    board.ranking.erase(*held, who);
  }
  board.ranking.insert({key, who, best.seq});
  board.key_of.set(who, key);
  return true;
}

bool Boards::add_best(const StoredBest& best) {
  std::unique_lock lock(mutex_);
  auto who = find_id(best.user_id);
  if (!who || !improve(*who, best)) return false;
  // A better value only moves up: if it is not in the top now, the top
  // entries did not change and the rendered text stays valid.
  if (in_top(boards_[best.board], *who)) render(best.board);
  return true;
}

void Boards::merge_top(int b, const std::vector<RankedBest>& rows) {
  std::unique_lock lock(mutex_);
  bool changed = false;
  for (const RankedBest& row : rows) {
    const StoredBest& best = row.best;
    if (best.board != b) continue;
    bool fresh;
    std::uint32_t who = user_for(best.user_id, row.name, lookup_key_locked(row.name), fresh);
    changed |= fresh;
    changed |= improve(who, best);
  }
  if (changed) render(b);
}

std::size_t Boards::user_count() const {
  std::shared_lock lock(mutex_);
  return users_.size();
}

std::optional<Place> Boards::place(int b, std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto who = find_key(key);
  if (!who) return std::nullopt;
  const Board& board = boards_[b];
  auto held = board.key_of.find(*who);
  if (!held) return std::nullopt;
  auto rank = board.ranking.rank_of(*held, *who);
  if (!rank) return std::nullopt;
  Place place;
  place.rank = *rank + 1;
  place.count = board.ranking.size();
  place.value = value_of_rank_key(b, *held);
  for (std::size_t r = place.rank - 1; r >= 1 && place.ahead.size() < kPlacesAhead; --r) {
    const RankEntry& ahead = board.ranking.at(r - 1);
    place.ahead.push_back({std::string(name_of(ahead.who)), value_of_rank_key(b, ahead.key), r});
  }
  return place;
}

bool Boards::in_top(const Board& board, std::uint32_t who) const {
  bool found = false;
  board.ranking.for_top(board_size_, [&](const RankEntry& entry) { found |= entry.who == who; });
  return found;
}

void Boards::render(int b) {
  Board& board = boards_[b];
  std::string text;
  board.ranking.for_top(board_size_, [&](const RankEntry& entry) {
    append_entry(text, name_of(entry.who), b, value_of_rank_key(b, entry.key));
  });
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
