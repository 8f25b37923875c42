// The window's level demo; see window_autoplay.h.
#include "window_autoplay/window_autoplay.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "endless_autopilot/endless_autopilot.h"
#include "engine/components/button.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "level/gameplay_script.h"
#include "replay_taps/replay_taps.h"

namespace orbit {

namespace {

// Frames a player would look at a panel before pressing on.
constexpr int kPauseFrames = 60;
// A replay starts one frame after its scene's start. At 1/60 s a frame the
// 0.02 s physics step falls on five frames out of six, so a press at the same
// place of that six-frame cycle meets the same steps the replay met.
constexpr uint64_t kStepCycle = 6;
constexpr uint64_t kReplayPressPhase = 1;

class LevelAutoplay {
 public:
  explicit LevelAutoplay(std::filesystem::path scenes_dir) : scenes_dir_(std::move(scenes_dir)) {}

  FrameInput operator()(Scene& scene) {
    FrameInput input;
    auto* holder = scene.name() == "LevelGameplayScene" ? scene.find("GamePlayscript") : nullptr;
    auto* game = holder ? holder->get<gameplay_script>() : nullptr;
    if (!game) return input;

    if (playing_) {
      input.pressed = std::binary_search(taps_.begin(), taps_.end(), frame_);
      ++frame_;
      if (frame_ > 1 && !game->is_play) {
        playing_ = false;
        waited_ = 0;
      }
      return input;
    }
    if (++waited_ < kPauseFrames || scene.frame_count() % kStepCycle != kReplayPressPhase)
      return input;
    // Whatever the scene offers next: the start, the next level, a retry.
    for (const char* control :
         {"UI/start_to_play_btn", "UI/next_btn", "UI/lose_System/retry_btn"}) {
      SceneObject* o = scene.find_path(control);
      Button* button = o ? o->get<Button>() : nullptr;
      if (!button || !button->active_and_enabled()) continue;
      if (!button->press()) continue;
      start(scene, *game);
      // The frame that follows the press is the replay's frame 0.
      input.pressed = std::binary_search(taps_.begin(), taps_.end(), int64_t{0});
      frame_ = 1;
      break;
    }
    return input;
  }

 private:
  void start(Scene& scene, const gameplay_script& game) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.scn", game.level_index);
    std::string error;
    auto taps = level_replay_taps(scenes_dir_ / "level" / "replays" / name, error);
    if (!taps) {
      scene.services().log->write("autoplay: " + error);
      taps.emplace();
    }
    taps_ = std::move(*taps);
    std::sort(taps_.begin(), taps_.end());
    playing_ = true;
  }

  std::filesystem::path scenes_dir_;
  std::vector<int64_t> taps_;
  int64_t frame_ = 0;
  bool playing_ = false;
  int waited_ = 0;
};

}  // namespace

std::function<FrameInput(Scene&)> make_level_autoplay(std::filesystem::path scenes_dir) {
  auto bot = std::make_shared<LevelAutoplay>(std::move(scenes_dir));
  return [bot](Scene& scene) { return (*bot)(scene); };
}

std::function<FrameInput(Scene&)> make_endless_autoplay(
    std::function<void(int64_t planets_reached)> planets_reached) {
  auto bot = std::make_shared<EndlessAutopilot>(static_cast<float>(1.0 / 60.0));
  auto first = std::make_shared<bool>(true);
  return [bot, first, planets_reached](Scene& scene) {
    FrameInput input;
    if (scene.name() != "EdlessModeGameplay") return input;
    // Called before each frame: the frame before this one is counted now.
    if (!*first) {
      bot->count_frame(scene);
      if (planets_reached) planets_reached(bot->tally().planets_reached);
    }
    *first = false;
    input.pressed = bot->choose_tap(scene);
    return input;
  };
}

}  // namespace orbit
