// In-memory boards and users; see boards.h.
#include "boards.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace records {
namespace {

// Players whose keys hash alike are told apart in find_key, which compares the full key, so the
// hash only has to spread them.
std::size_t key_hash(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

std::size_t id_hash(std::int64_t id) {
  return mix_hash(static_cast<std::uint64_t>(id));
}

// Only lower-case digits count. An upper-case digit gives -1, which set_auth takes as a malformed
// hash.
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
  // A full vector of 800 asked for one more reserves 800 + 1 + 100 + 64 = 965 places. The fixed 64
  // keeps small vectors from growing at nearly every insert.
  if (v.size() + more > v.capacity()) v.reserve(v.size() + more + v.size() / 8 + 64);
}

}  // namespace

Boards::Boards(int board_size) : board_size_(static_cast<std::size_t>(board_size)) {}

// The view points into the shared text buffer, which add may move when it grows. Use it under the
// lock and copy it to keep it.
std::string_view Boards::Users::name_of(std::uint32_t who) const {
  const User& user = list[who];
  return {text.data() + user.text, user.name_size};
}

// The key lies directly after the name in the buffer, so its start is derived from the name's size
// and not stored.
std::string_view Boards::Users::key_of(std::uint32_t who) const {
  const User& user = list[who];
  return {text.data() + user.text + user.name_size, user.key_size};
}

std::optional<std::uint32_t> Boards::Users::find_key(std::string_view key) const {
  return by_key.find(key_hash(key), [&](std::uint32_t who) { return key_of(who) == key; });
}

std::optional<std::uint32_t> Boards::Users::find_id(std::int64_t id) const {
  return by_id.find(id_hash(id), [&](std::uint32_t who) { return list[who].id == id; });
}

// Returns the player's index in list, the number that boards and nonces use for them. For a known
// id, the name and key passed in are ignored and the old ones stay.
std::uint32_t Boards::Users::add(std::int64_t id, std::string_view name, std::string_view key,
                                 bool& fresh) {
  fresh = false;
  if (auto who = find_id(id)) return *who;
  fresh = true;
  // The sizes are held in 16 bits, so both strings are cut to 65535 bytes before anything is
  // measured or hashed. The hash therefore matches what key_of returns later.
  name = name.substr(0, std::numeric_limits<std::uint16_t>::max());
  key = key.substr(0, std::numeric_limits<std::uint16_t>::max());
  User user;
  user.id = id;
  user.text = static_cast<std::uint32_t>(text.size());
  user.name_size = static_cast<std::uint16_t>(name.size());
  user.key_size = static_cast<std::uint16_t>(key.size());
  make_room(text, name.size() + key.size());
  text.insert(text.end(), name.begin(), name.end());
  text.insert(text.end(), key.begin(), key.end());
  make_room(list, 1);
  list.push_back(user);
  const auto who = static_cast<std::uint32_t>(list.size() - 1);
  // The text and the list entry must be in place before the indexes are touched, since the
  // callbacks work out hashes from list and text by player number.
  by_id.insert(id_hash(id), who, [this](std::uint32_t n) { return id_hash(list[n].id); });
  // A key another user holds already (a store edited from outside) stays
  // that user's: the first one found is the one a lookup finds.
  by_key.insert(key_hash(key), who, [this](std::uint32_t n) { return key_hash(key_of(n)); });
  return who;
}

void Boards::Users::set_auth(std::uint32_t who, const std::string& token_hash,
                             const std::string& nonce_hash) {
  User& user = list[who];
  // The hash must be exactly two hex digits per token byte, so "7f" becomes 7 * 16 + 15 = 127. A
  // wrong length or the first bad digit leaves the player unauthorised, and find_user then returns
  // nothing for them, whatever bytes were written.
  user.authorised = token_hash.size() == 2 * user.token.size();
  for (std::size_t i = 0; user.authorised && i < user.token.size(); ++i) {
    int hi = hex_value(token_hash[2 * i]), lo = hex_value(token_hash[2 * i + 1]);
    user.authorised = hi >= 0 && lo >= 0;
    user.token[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // The map has entries only for players with a nonce, so an empty hash removes the entry instead
  // of storing an empty string.
  if (nonce_hash.empty())
    nonces.erase(who);
  else
    nonces[who] = nonce_hash;
}

void Boards::Users::reserve(std::size_t users, std::size_t text_bytes) {
  list.reserve(users);
  text.reserve(text_bytes);
  by_id.reserve(users, [this](std::uint32_t n) { return id_hash(list[n].id); });
  by_key.reserve(users, [this](std::uint32_t n) { return key_hash(key_of(n)); });
}

// Builds a whole new set of users and boards from the store's rows, apart
// from the ones in use, which it replaces only once the store has answered.
class Boards::Loader final : public LoadSink {
 public:
  explicit Loader(bool show_unproven) : show_unproven_(show_unproven) {}

  void expect(std::size_t users, std::size_t) override {
    // Starts from nothing, reserved keys and sequence number included, so whatever a store
    // reported before this call is dropped.
    users_ = Users{};
    users_.reserve(users, users * kTypicalText);
    for (auto& entries : entries_) entries.clear();
    last_seq_ = 0;
  }

  void user(const StoredUser& user) override {
    bool fresh;
    std::uint32_t who = users_.add(user.id, user.name, user.name_key, fresh);
    users_.set_auth(who, user.token_hash, user.nonce_hash);
  }

  void reserved_key(std::string_view key) override { users_.reserved.emplace(key); }

  void daily_seq(std::int64_t seq) override { last_seq_ = std::max(last_seq_, seq); }
  void best(const StoredBest& best) override {
    // Counted before any row is skipped, so that next_seq_ also lies past the numbers of rows that
    // are not shown.
    last_seq_ = std::max(last_seq_, best.seq);
    if (best.board < 0 || best.board >= kBoardCount || (!best.proven && !show_unproven_)) return;
    // A best is tied to its player by index, so the player's row must have arrived first. A best
    // without a known player is dropped.
    auto who = users_.find_id(best.user_id);
    if (!who) return;
    entries_[best.board].push_back({narrow_key(rank_key(best.board, best.value)), *who, best.seq});
  }

  // Each board ranked, off the boards' lock.
  void finish() {
    for (int b = 0; b < kBoardCount; ++b) {
      std::vector<RankEntry>& entries = entries_[b];
      // The duplicate check below depends on this order: the first entry met for a player is their
      // best, and later ones are erased.
      std::sort(entries.begin(), entries.end(), ranks_before);
      key_of_[b].reserve(entries.size());
      // The store keeps one best per user and board; should it hold more,
      // the better one counts.
      std::erase_if(entries, [&](const RankEntry& e) {
        if (key_of_[b].find(e.who)) return true;
        key_of_[b].set(e.who, e.key);
        return false;
      });
      rankings_[b].assign(std::move(entries));
    }
  }

  Users users_;
  std::array<std::vector<RankEntry>, kBoardCount> entries_;
  std::array<FlatValues, kBoardCount> key_of_;
  std::array<RankList, kBoardCount> rankings_;
  std::int64_t last_seq_ = 0;

 private:
  static constexpr std::size_t kTypicalText = 24;  // a name and its key
  const bool show_unproven_;
};

Status Boards::load(RecordStore& store) {
  Loader loader(show_unproven_);
  loader.expect(0, 0);
  // A failed load returns before the lock is taken, leaving the boards in use as they were.
  if (auto loaded = store.load(loader); !loaded) return loaded;
  loader.finish();
  std::unique_lock lock(mutex_);
  // Ranking entries hold indexes into users_, so players and boards have to change under the same
  // lock. A mix of old and new would put wrong names on the boards.
  users_ = std::move(loader.users_);
  for (int b = 0; b < kBoardCount; ++b) {
    boards_[b].key_of = std::move(loader.key_of_[b]);
    boards_[b].ranking = std::move(loader.rankings_[b]);
  }
  next_seq_ = loader.last_seq_ + 1;
  for (int b = 0; b < kBoardCount; ++b) render(b);
  return Done{};
}

std::string Boards::lookup_key(std::string_view name) const {
  std::string key = name_key(name);  // ICU's work, outside the lock
  std::shared_lock lock(mutex_);
  // A name whose normal key is reserved is looked up under its legacy key instead.
  return users_.reserved.contains(key) ? legacy_name_key(name) : key;
}

// For callers that already hold mutex_, such as merge_top. Calling lookup_key there would lock it
// a second time.
std::string Boards::lookup_key_locked(std::string_view name) const {
  std::string key = name_key(name);
  return users_.reserved.contains(key) ? legacy_name_key(name) : key;
}

std::optional<UserAuth> Boards::find_user(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto who = users_.find_key(key);
  // An unknown key and a player without a well-formed token hash give the same empty answer.
  if (!who || !users_.list[*who].authorised) return std::nullopt;
  const User& user = users_.list[*who];
  static constexpr char kHex[] = "0123456789abcdef";
  UserAuth auth;
  auth.id = user.id;
  for (std::uint8_t b : user.token) {
    auth.token_hash.push_back(kHex[b >> 4]);
    auth.token_hash.push_back(kHex[b & 0xF]);
  }
  if (auto nonce = users_.nonces.find(*who); nonce != users_.nonces.end())
    auth.nonce_hash = nonce->second;
  return auth;
}

bool Boards::name_taken(std::string_view key) const {
  std::shared_lock lock(mutex_);
  return users_.find_key(key).has_value() || users_.reserved.contains(std::string(key));
}

// The answer can be out of date once the lock is released, so improve compares again under the
// exclusive lock. An unknown player counts as improving.
bool Boards::improves(std::int64_t user_id, int board, std::int64_t value) const {
  std::shared_lock lock(mutex_);
  auto who = users_.find_id(user_id);
  if (!who) return true;
  auto held = boards_[board].key_of.find(*who);
  return !held || is_better(board, value, value_of_rank_key(board, *held));
}

void Boards::add_user(const StoredUser& user, std::string_view key) {
  std::unique_lock lock(mutex_);
  bool fresh;
  std::uint32_t who = users_.add(user.id, user.name, key, fresh);
  users_.set_auth(who, user.token_hash, user.nonce_hash);
}

void Boards::replace_token(std::string_view key, const std::string& token_hash) {
  std::unique_lock lock(mutex_);
  if (auto who = users_.find_key(key)) {
    // set_auth replaces both values, so the current nonce is handed back to it. Passing an empty
    // one would erase it.
    auto nonce = users_.nonces.find(*who);
    users_.set_auth(*who, token_hash, nonce == users_.nonces.end() ? std::string() : nonce->second);
  }
}

void Boards::retire_nonce(std::string_view key) {
  std::unique_lock lock(mutex_);
  if (auto who = users_.find_key(key)) users_.nonces.erase(*who);
}

// The caller holds the exclusive lock. key_of and ranking must agree, because the held key is what
// finds the old entry to erase. Without that erase the player would be ranked twice.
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
  auto who = users_.find_id(best.user_id);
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
    std::uint32_t who = users_.add(best.user_id, row.name, lookup_key_locked(row.name), fresh);
    changed |= fresh;
    // The |= always evaluates its right side, so each row is merged even after a change was seen.
    // A short-circuiting || would skip the rest.
    changed |= improve(who, best);
  }
  if (changed) render(b);
}

std::size_t Boards::user_count() const {
  std::shared_lock lock(mutex_);
  return users_.list.size();
}

std::optional<Place> Boards::place(int b, std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto who = users_.find_key(key);
  if (!who) return std::nullopt;
  const Board& board = boards_[b];
  auto held = board.key_of.find(*who);
  if (!held) return std::nullopt;
  auto rank = board.ranking.rank_of(*held, *who);
  if (!rank) return std::nullopt;
  Place place;
  // rank_of counts from 0 and the place shown counts from 1.
  place.rank = *rank + 1;
  place.count = board.ranking.size();
  place.value = value_of_rank_key(b, *held);
  // Walks upward from the nearest player ahead. For rank 3, r is 2 and then 1, reading entries 1
  // and 0. For rank 1, r starts at 0 and the loop does not run.
  for (std::size_t r = place.rank - 1; r >= 1 && place.ahead.size() < kPlacesAhead; --r) {
    const RankEntry& ahead = board.ranking.at(r - 1);
    place.ahead.push_back(
        {std::string(users_.name_of(ahead.who)), value_of_rank_key(b, ahead.key), r});
  }
  return place;
}

bool Boards::in_top(const Board& board, std::uint32_t who) const {
  bool found = false;
  board.ranking.for_top(board_size_, [&](const RankEntry& entry) { found |= entry.who == who; });
  return found;
}

// The caller holds the exclusive lock. The version goes up after the text is replaced, which tells
// each Reader that its copy is old.
void Boards::render(int b) {
  Board& board = boards_[b];
  std::string text;
  board.ranking.for_top(board_size_, [&](const RankEntry& entry) {
    append_entry(text, users_.name_of(entry.who), b, value_of_rank_key(b, entry.key));
  });
  board.text = std::move(text);
  board.version.fetch_add(1, std::memory_order_release);
}

// While the version is unchanged, the cached text is returned without locking. The cache itself
// has no lock, so a Reader must not be shared between threads that call this at the same time.
const std::shared_ptr<const std::string>& Boards::Reader::text(int board) {
  Cached& cached = cache_[board];
  const Board& source = boards_->boards_[board];
  if (source.version.load(std::memory_order_acquire) != cached.version) {
    std::shared_lock lock(boards_->mutex_);
    // A new string is made and the old one is left unaltered, so a caller still holding the
    // earlier pointer keeps a valid text.
    cached.text = std::make_shared<const std::string>(source.text);
    // Relaxed order is enough here: render changes text and version under the exclusive lock, so
    // under the shared lock the two belong together.
    cached.version = source.version.load(std::memory_order_relaxed);
  }
  return cached.text;
}

}  // namespace records
