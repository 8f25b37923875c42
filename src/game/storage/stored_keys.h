// Every key the game keeps in the stored settings, in one place. Each key is
// always used with the same kind: the comment says which.
#pragma once

#include <string>

namespace orbit::keys {

inline constexpr const char* username = "username";            // string: the registered user name
inline constexpr const char* level_index = "level_index";      // int: level to play, 0-14
inline constexpr const char* edless_record = "edless_record";  // int: best endless score
inline constexpr const char* first_login = "first_login";      // int: 2 once ads have started once
// string: the secret the records server gave at registration; proves that
// records sent under the stored user name are the player's own.
inline constexpr const char* user_token = "user_token";
// int: 1 while a best result waits to be sent to the records server again.
inline constexpr const char* edless_record_pending = "edless_record_pending";
// string: the run that made the endless best, as for level_record_run.
inline constexpr const char* edless_record_run = "edless_record_run";
// int: the UTC day (records/daily_course.h) of the best daily run kept, and
// int: that run's score. A best of an earlier day is no best of today's.
inline constexpr const char* daily_record_day = "daily_record_day";
inline constexpr const char* daily_record = "daily_record";
// int: 1 while that best waits to be sent again, and string: its run.
inline constexpr const char* daily_record_pending = "daily_record_pending";
inline constexpr const char* daily_record_run = "daily_record_run";
// int: 1 while the player has muted every sound (menu settings).
inline constexpr const char* sound_muted = "sound_muted";
// float: master volume 0-1 (menu settings). Absent means full volume, so
// read both sound keys through storage/sound_settings.h, never directly.
inline constexpr const char* sound_volume = "sound_volume";
// int: 0 while the player has turned the ghost of their best run off (menu
// settings). Absent means on: read it through storage/ghost_settings.h.
inline constexpr const char* ghost_enabled = "ghost_enabled";

// string: the name of a registration sent but not yet answered for good,
// and string: the random text sent with every try of it (records/wire.h).
// Both are emptied when the server accepts or refuses the name.
inline constexpr const char* registration_name = "registration_name";
inline constexpr const char* registration_nonce = "registration_nonce";

// string: the board entry whose run the level scene races once it has
// loaded again ("level index/name"), asked for on a won level's panel;
// emptied as the scene reads it.
inline constexpr const char* race_request = "race_request";

// float: best time of level n, "level_" + n + "_record" ("level_0_record").
inline std::string level_record(int level) {
  return "level_" + std::to_string(level) + "_record";
}
// string: the run that made level n's best (records/run_field.h), kept to be
// sent with the best again while it waits; emptied once the server decided.
inline std::string level_record_run(int level) {
  return "level_" + std::to_string(level) + "_record_run";
}
// int: 1 while level n's best time waits to be sent again.
inline std::string level_record_pending(int level) {
  return "level_" + std::to_string(level) + "_record_pending";
}

}  // namespace orbit::keys
