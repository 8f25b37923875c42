// The services a scene's code reaches through its scene: log, stored
// settings, device, HTTP, advertising, sound output, haptics, build settings. The
// programs (orbithop, orbithop-sim) own them and outlive every scene; nothing
// here is a global.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/math.h"

namespace orbit {

class Log;
class SettingsStore;
class Device;
class HttpClient;
class TypeRegistry;
class AdProvider;
class AudioOutput;
class Haptics;
class StorageNotice;
class SceneCatalog;

// Addresses and identifiers fixed at build time and overridable at start.
struct BuildSettings {
  std::string records_url;
  std::string facebook_url;
  std::string instagram_url;
  std::string more_games_url;
  std::string ad_unit_menu;
  std::string ad_unit_gameplay;
};

// Input of one frame, gathered before the frame runs.
struct FrameInput {
  // The primary pointer was pressed (not on a control).
  bool pressed = false;
  // Where a press landed, in window pixels; the control router uses it.
  std::optional<Vec2> press_position;
  // The primary pointer is down (a press not yet let go, or more presses
  // waiting for the frames after this one).
  bool held = false;
};

class SceneDirector {
 public:
  virtual ~SceneDirector() = default;
  // Loads the named scene at the end of the current frame; a seed given
  // replaces the one the load would draw (a course chosen by its seed).
  virtual void request_load(std::string scene_name, std::optional<uint64_t> scene_seed) = 0;
  // The scenes it loads from, for code that builds a game of its own on
  // them (a replay); none where the director has no catalog.
  virtual const SceneCatalog* scene_catalog() const { return nullptr; }
};

struct Services {
  Log* log = nullptr;
  SettingsStore* settings = nullptr;
  Device* device = nullptr;
  HttpClient* http = nullptr;
  const TypeRegistry* types = nullptr;
  SceneDirector* director = nullptr;
  AdProvider* ads = nullptr;                // none: advertising is off
  AudioOutput* audio = nullptr;             // none: silent, state still kept
  Haptics* haptics = nullptr;               // none: no buzz
  StorageNotice* storage_notice = nullptr;  // none: faults go to the log only
  BuildSettings build;
  uint64_t seed = 1;
  // Seconds, from any start, on the clock the runtime hands the game for
  // waits on the world outside it (how long a server's reply has been
  // awaited). The programs hand the wall clock, since a headless run plays
  // frames far faster than real time and a real server must not be given
  // up on for that; a test may hand the frames' own time. Nothing on the
  // simulation's path reads it: a frame's time is the frame's.
  std::function<double()> clock;
  // Seconds since 1970-01-01 00:00 UTC, as the device's clock tells it: the
  // calendar the daily run is chosen by. Read when the player picks a daily
  // run, so a run's course is fixed before its scene loads; nothing on the
  // simulation's path reads it. None: no calendar, no daily run.
  std::function<int64_t()> utc_clock;
};

}  // namespace orbit
