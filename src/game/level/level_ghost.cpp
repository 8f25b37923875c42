// level_ghost; see level_ghost.h.
#include "level/level_ghost.h"

#include <algorithm>
#include <cstdlib>

#include "content/level_table.h"
#include "engine/components/text_label.h"
#include "engine/file_read.h"
#include "engine/file_replacer.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/settings_store.h"
#include "level/gameplay_script.h"
#include "records/number_format.h"
#include "storage/ghost_settings.h"
#include "storage/stored_keys.h"

namespace orbit {

namespace {

// A time in whole tenths as the screen shows it ("12.3" is 123).
int64_t shown_tenths(float time) {
  // Read back from the formatted text and not computed from the float, so the rounding is the one
  // on screen.
  std::string text = format_tenths(time);
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

std::string best_gap_text(float best_before, float time) {
  // Tests the raw times, so only an exact tie counts as equal; times that differ but show the same
  // tenth get "under 0.1" further down.
  if (time == best_before) return "equal to your best";
  const int64_t before = shown_tenths(best_before), now = shown_tenths(time);
  // Subtracts the smaller from the larger, so the gap carries no sign. With a best of 12.3 and a
  // time of 11.8 it is 123 - 118 = 5, which gives "new best by 0.5 s".
  const int64_t gap = time < best_before ? before - now : now - before;
  const std::string amount =
      gap == 0 ? "under 0.1" : std::to_string(gap / 10) + "." + std::to_string(gap % 10);
  return time < best_before ? "new best by " + amount + " s" : amount + " s behind your best";
}

void level_ghost::describe(Reflector<level_ghost>& r) {
  r.field("game", &level_ghost::game)
      .field("hero_look", &level_ghost::hero_look)
      .field("look", &level_ghost::look)
      .field("best_gap_txt", &level_ghost::best_gap_txt)
      .private_field("run_frame", &level_ghost::run_frame)
      .private_field("best_time", &level_ghost::best_time)
      .private_field("best_frames", &level_ghost::best_frames)
      .operation("flush_files", &level_ghost::flush_files);
}

// Defined here with the destructor because the header only declares FileReplacer, and the
// unique_ptr needs the complete type to destroy it.
level_ghost::level_ghost() = default;
level_ghost::~level_ghost() = default;

// Collects all missing references into one line, so a scene can be corrected in one go; an empty
// result means none is missing.
std::string level_ghost::validate() const {
  std::string missing;
  auto need = [&](bool present, const char* name) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(game && game->get<gameplay_script>(), "game (with a gameplay_script)");
  need(bool(hero_look), "hero_look");
  need(bool(look), "look");
  need(bool(best_gap_txt), "best_gap_txt");
  return missing.empty() ? "" : "set in the scene: " + missing;
}

// The order matters: a start is detected before recording, so the frame of the press becomes frame
// 0, and an end after it, so the frame in which is_play drops still gets its pose.
void level_ghost::frame() {
  const gameplay_script* g = game ? game->get<gameplay_script>() : nullptr;
  if (!g || !hero_look) return;
  const bool playing = g->is_play;
  if (playing && !was_playing_) begin_run(*g);

  if (run_frame >= 0) {
    // A run past the file's bound is still played, only no longer recorded.
    if (recording_.poses.size() < ghost::kMaxFrames) {
      const Transform& t = hero_look->transform();
      const Vec3 at = t.position();
      recording_.poses.push_back({at.x, at.y, at.z, t.rotation().z_degrees()});
      // The pose just added has index run_frame, so taps and poses count alike.
      if (playing && tapped()) recording_.taps.push_back(run_frame);
    }
    if (showing_ && shown_ && !shown_->poses.empty()) {
      // Holds the last pose once the ghost's run is over: with 300 poses, frame 450 shows pose
      // 299.
      const size_t k = std::min(static_cast<size_t>(run_frame), shown_->poses.size() - 1);
      const ghost::Pose& p = shown_->poses[k];
      look->transform().set_world_pose({p.x, p.y, p.z}, Quat::from_z_degrees(p.degrees));
    }
    ++run_frame;
  }

  if (!playing && was_playing_) end_run(*g);
  // Updated last, since both edge tests above need the previous frame's value.
  was_playing_ = playing;

  if (files_)
    for (const std::string& line : files_->take_problems()) log().write("level_ghost: " + line);
}

void level_ghost::begin_run(const gameplay_script& g) {
  recording_ = {};
  recording_.level = g.level_index;
  recording_.fresh_start = runs_++ == 0;
  run_frame = 0;
  // Read at the start, so a win is compared with the best as it stood before this run, whatever is
  // stored meanwhile. 0 stands for no best yet.
  best_before_ = settings().get_float(keys::level_record(g.level_index));
  if (best_gap_txt) best_gap_txt->set_text("");
  load_best(g.level_index);
  if (raced_ && raced_->level == g.level_index) {
    shown_ = &*raced_;
    show(true);
  } else {
    // Points into best_, so it may be taken only after load_best, which can replace that run.
    shown_ = best_ ? &*best_ : nullptr;
    show(shown_ && storage::read_ghost_enabled(settings()));
  }
}

void level_ghost::race(ghost::Run run) {
  raced_ = std::move(run);
}

void level_ghost::clear_race() {
  // The pointer must go before the run it points to is destroyed; a best ghost on show is left
  // alone.
  if (raced_ && shown_ == &*raced_) {
    shown_ = nullptr;
    show(false);
  }
  raced_.reset();
}

void level_ghost::end_run(const gameplay_script& g) {
  show(false);
  shown_ = nullptr;
  run_frame = -1;
  const int32_t level = recording_.level;
  // The range test comes first because level indexes kFinalStage. A run that ended short of the
  // final stage, or on another level than it began, is no win.
  const bool won = level >= 0 && level < level_table::kLevelCount && g.level_index == level &&
                   g.inside_level_index == level_table::kFinalStage[static_cast<size_t>(level)];
  if (!won) return;
  recording_.time = g.level_time;
  // The test is strict, so a tie keeps the older ghost.
  const bool new_best = best_before_ == 0.0f || recording_.time < best_before_;
  if (best_gap_txt && best_before_ != 0.0f)
    best_gap_txt->set_text(best_gap_text(best_before_, recording_.time));
  if (!new_best) return;
  best_ = std::move(recording_);
  // Marks the copy in memory as this level's, so the next run start does not read back a file that
  // may still be being written.
  best_level_ = level;
  best_time = best_->time;
  best_frames = static_cast<int32_t>(best_->poses.size());
  if (const auto dir = data_dir()) {
    if (!files_) files_ = std::make_unique<FileReplacer>();
    files_->submit(ghost::file_path(*dir, level), ghost::encode(*best_));
  }
}

void level_ghost::load_best(int32_t level) {
  if (best_level_ == level) return;
  // Set before the file is tried, so a missing or rejected file is not read again at each retry of
  // the level.
  best_level_ = level;
  best_.reset();
  best_time = 0;
  best_frames = 0;
  const auto dir = data_dir();
  if (!dir) return;
  const std::filesystem::path file = ghost::file_path(*dir, level);
  std::string bytes, why;
  const auto outcome = read_file(file, bytes, why, ghost::kMaxFileBytes);
  // No file just means no ghost yet, so nothing is logged.
  if (outcome == ReadOutcome::absent) return;
  ghost::Run run;
  // Decodes into a local run, so a rejected file leaves best_ empty. A failed read skips decoding,
  // and why then holds the read's reason.
  if (outcome == ReadOutcome::read && ghost::decode(bytes, level, run, why)) {
    best_ = std::move(run);
    best_time = best_->time;
    best_frames = static_cast<int32_t>(best_->poses.size());
    return;
  }
  log().write("level_ghost: ignored " + file.filename().string() + ": " + why);
}

void level_ghost::show(bool shown) {
  showing_ = shown;
  if (look) look->set_active(shown);
}

void level_ghost::flush_files() {
  // The writer is created at the first best that goes to disk; before that there is nothing to
  // wait for.
  if (files_) files_->wait();
}

std::optional<std::filesystem::path> level_ghost::data_dir() const {
  const auto file = settings().file();
  if (!file) return std::nullopt;
  return file->parent_path();
}

}  // namespace orbit
