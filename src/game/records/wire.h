// The records server's wire format as the game writes and reads it: where
// each exchange lives, how numbers are written into a form, and how a rating
// reply is cut into pieces. Everything that knows a script name or the path
// prefix is here, so the routines and their tests agree on one spelling.
//
// A rating reply is split at every "/" with no limit and empty pieces kept:
// "anna/12/" is three pieces, the last one empty, and "" is one empty piece.
// Callers use an entry only when both of its pieces exist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/number_format.h"

namespace orbit::records {

inline constexpr std::string_view kPathPrefix = "/KORVU/Tiko_Brum_1.0/";

inline constexpr std::string_view kRegistrationScript = "registration.php";
inline constexpr std::string_view kInsertLevelRecordScript = "insert_level_record.php";
inline constexpr std::string_view kLevelRatingScript = "get_level_raiting.php";
inline constexpr std::string_view kInsertEndlessRecordScript = "insert_edless_record.php";
inline constexpr std::string_view kEndlessRatingScript = "get_edless_raiting.php";
// The daily run's board (records/daily_course.h): one a UTC day.
inline constexpr std::string_view kInsertDailyRecordScript = "insert_daily_record.php";
inline constexpr std::string_view kDailyRatingScript = "get_daily_raiting.php";
inline constexpr std::string_view kDailyPlaceScript = "get_daily_place.php";
inline constexpr std::string_view kDailyRunScript = "get_daily_run.php";

// Form field names, as the server reads them.
inline constexpr const char* kUsernameField = "username";
inline constexpr const char* kActiveIndexField = "active_index";
inline constexpr const char* kRecordField = "record";
inline constexpr const char* kLevelIndexField = "level_index";
inline constexpr const char* kEndlessRecordField = "edless_record";
inline constexpr const char* kTokenField = "token";
inline constexpr const char* kDailyDateField = "daily_date";  // "2027-01-03"
inline constexpr const char* kDailyRecordField = "daily_record";
// Sent with a registration, after "active_index": the same random text for
// every try of one registration, so that a server which completed a try
// whose reply never arrived can answer the next try of it; a server that
// does not know the field ignores it.
inline constexpr const char* kRegistrationNonceField = "registration_nonce";

// base + prefix + script, e.g. "http://127.0.0.1:8723/KORVU/Tiko_Brum_1.0/registration.php".
std::string exchange_address(std::string_view base, std::string_view script);
// The level rating's address, with "?level_index=" and the index in decimal.
std::string level_rating_address(std::string_view base, int32_t level_index);
// The daily board's address, with "?daily_date=" and the date; and the
// player's place on it, with "&username=" too.
std::string daily_rating_address(std::string_view base, std::string_view date);
std::string daily_place_address(std::string_view base, std::string_view date,
                                const std::string& username);

// The number formats of the wire are the game's own (records/number_format.h).
using orbit::format_tenths;
using orbit::format_whole;

std::vector<std::string> split_reply(std::string_view text);

}  // namespace orbit::records
