// The records server's rules of the wire: what a user name may be, which
// values a record may carry, how URL-encoded forms decode and how a board is
// written back as "name/value/" text.
//
// Everything here is pure and thread-agnostic, so the request handlers and the
// tests share one definition of "valid". The one decision worth knowing: level
// times travel and are stored as whole tenths of a second, so no float ever
// decides a ranking or a tie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace records {

inline constexpr int kLevelCount = 15;
// Boards 0..14 are the levels; the endless rating is the last board.
inline constexpr int kEndlessBoard = kLevelCount;
inline constexpr int kBoardCount = kLevelCount + 1;

inline constexpr std::size_t kMinNameUnits = 3;
inline constexpr std::size_t kMaxNameUnits = 24;
inline constexpr std::int64_t kMaxLevelTenths = 36000;  // exclusive: below 3600 s
inline constexpr std::int64_t kMaxEndlessScore = 1'000'000;

using Form = std::vector<std::pair<std::string, std::string>>;

// Decodes application/x-www-form-urlencoded text ("+" is a space, %XX a
// byte). Also used for query strings. A broken %-escape is an error.
Result<Form> decode_form(std::string_view text);

// The first value of a field, or nullptr when the form lacks it.
const std::string* form_field(const Form& form, std::string_view name);

// User names. A name is first normalised to NFC (normalized_name), and
// that form is what is checked, stored and shown. Two names are one player
// when their keys match (name_key), and the key is made so that names that
// look alike match: the UTS #39 confusable skeleton of the full case fold
// (NFKC_Casefold, which also folds width variants), with runs of spaces
// counted as one. "anna", "ANNA", "аnna" (Cyrillic a),
// "ａｎｎａ" (fullwidth) and the NFD spelling of an accented name are each
// one key.

// Why a user name is refused (one line), or nothing when it is acceptable.
// A name is valid UTF-8 of 3 to 24 UTF-16 units once in NFC, without "/",
// and without anything that lets it pass for another name: control
// characters, default-ignorable and formatting characters (zero-width
// spaces and joiners, variation selectors, Hangul fillers...), the blank
// braille pattern, any space but the ASCII one, white space at either end,
// nothing but spaces.
std::optional<std::string> name_problem(std::string_view name);

// The name in NFC; text that is not valid UTF-8 is returned as it is (and
// name_problem refuses it).
std::string normalized_name(std::string_view name);

// The key that makes names unique (see above). The stores keep it beside
// each name.
std::string name_key(std::string_view name);

// Keys of names kept from before the keys were skeletons. Where two such
// names now share a key, that key is reserved (no new name takes it) and
// each of the two keeps a key of its own: its old one (ASCII case folded),
// marked so that it can never be the key of a new name.
std::string legacy_name_key(std::string_view name);

// The keys of stored users, computed again by the rule above: what a store
// migration writes. Each user gets name_key(name) unless another user's
// name has the same key; then both get legacy_name_key of their old key
// (which was unique) and the shared key is listed in `reserved`.
struct NameRow {
  std::int64_t id = 0;
  std::string name;
  std::string key;  // the old key on the way in, the new one on the way out
};
struct Rekeyed {
  std::vector<NameRow> users;
  std::vector<std::string> reserved;
};
Rekeyed rekey_names(std::vector<NameRow> users);

// Fails when ICU cannot make keys here (its data is missing), so a server
// never starts with keys that differ from its peers'.
Status check_name_rules();

// Why a registration nonce is refused, or nothing. A nonce is 32 to 128
// hex digits: 16 random bytes or more, so it cannot be guessed later to
// have a fresh token made for the name.
inline constexpr std::size_t kMinNonceDigits = 32;
inline constexpr std::size_t kMaxNonceDigits = 128;
std::optional<std::string> nonce_problem(std::string_view nonce);

// Length in UTF-16 code units of valid UTF-8 text; nullopt when not UTF-8.
std::optional<std::size_t> utf16_length(std::string_view text);

// Value parsers: the parsed value, or a one-line reason for the refusal.
Result<int> parse_level_index(std::string_view text);
Result<std::int64_t> parse_level_tenths(std::string_view text);
Result<std::int64_t> parse_endless_score(std::string_view text);

// Which value is better, written once: lower times on the level boards,
// higher scores on the endless board. Everything that ranks, keeps or
// replaces a best (the boards in memory, both stores' SQL) asks these.
//
// rank_key orders a board ascending: the better value has the smaller key.
std::int64_t rank_key(int board, std::int64_t value);
std::int64_t value_of_rank_key(int board, std::int64_t key);
// True when `candidate` ranks before `current` on `board`.
bool is_better(int board, std::int64_t candidate, std::int64_t current);
// The same rule for the stores' SQL, on the board's value column: a
// condition "candidate is better than current", and the column's order
// from best to worst ("score DESC").
std::string better_sql(int board, std::string_view candidate, std::string_view current);
std::string best_first_sql(int board, std::string_view column);

// The value as the board shows it: "0.0" seconds for levels, "0" for endless.
std::string format_value(int board, std::int64_t value);

// Appends one board entry, "name/value/", to a reply under construction.
void append_entry(std::string& reply, std::string_view name, int board, std::int64_t value);

}  // namespace records
