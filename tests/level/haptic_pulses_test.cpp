// The buzz a player feels: the hero's launches and its deaths ask the
// device for a pulse, in both modes, and nothing else does; switched off
// (the sound muted), no pulse reaches the device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "endless_autopilot/endless_autopilot.h"
#include "engine/haptics.h"
#include "headless/headless_runtime.h"
#include "headless/scenario/interpreter.h"
#include "registry/game_types.h"

namespace orbit {
namespace {

class CountingHaptics final : public Haptics {
 public:
  void pulse(HapticPulse kind) override { (kind == HapticPulse::launch ? launches : deaths) += 1; }
  int launches = 0, deaths = 0;
};

std::unique_ptr<HeadlessRuntime> runtime_with(Haptics& haptics) {
  RuntimeOptions options;
  options.scenes_dir = ORBIT_SCENES_DIR;
  options.register_types = register_game_types;
  std::string error;
  auto runtime = HeadlessRuntime::create(std::move(options), error);
  EXPECT_TRUE(runtime) << error;
  if (runtime) runtime->services().haptics = &haptics;
  return runtime;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct LevelCase {
  const char* name;
  std::string script;
  int launches, deaths;
};

constexpr const char* kLevel =
    "ads never\npref string username \"anna\"\npref int level_index 0\nload LevelGameplayScene\n"
    "frames 1\nclick UI/start_to_play_btn\n";

TEST(HapticPulses, ComeWithEachLaunchAndEachDeathOfALevelRun) {
  const std::vector<LevelCase> cases = {
      {"won", read_file(std::string(ORBIT_SCENES_DIR) + "/level/replays/level_00.scn"), 2, 0},
      // A leap well after the window in which one lands on the next planet
      // (frames 45-68 of the replay): it drifts off.
      {"drifted", std::string(kLevel) + "frames 100\ntap\nframes 400\n", 1, 1},
      {"idle", std::string(kLevel) + "frames 300\n", 0, 0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingHaptics haptics;
    auto runtime = runtime_with(haptics);
    ASSERT_TRUE(runtime);
    std::stringstream out, err;
    scenario::Interpreter interpreter(*runtime, out, err);
    ASSERT_EQ(interpreter.run(scenario::parse_script(c.name, c.script)), scenario::kPassed)
        << err.str();
    EXPECT_EQ(haptics.launches, c.launches);
    EXPECT_EQ(haptics.deaths, c.deaths);
  }
}

TEST(HapticPulses, ComeWithEachLaunchAndEachDeathOfAnEndlessRun) {
  CountingHaptics haptics;
  auto runtime = runtime_with(haptics);
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(runtime->game().load("EdlessModeGameplay"));
  EndlessAutopilot bot(*runtime);
  ASSERT_TRUE(bot.play_until(20, 6000));
  // Every landing on a generated planet followed a launch; the launch in
  // flight now has not landed yet.
  EXPECT_GE(haptics.launches, bot.tally().planets_reached);
  EXPECT_LE(haptics.launches, bot.tally().planets_reached + 1);
  EXPECT_EQ(haptics.deaths, bot.tally().losses);

  // Left on a planet, the hero is lost when it explodes: one death more.
  const int64_t losses = bot.tally().losses;
  for (int i = 0; i < 900 && bot.tally().losses == losses; ++i) {
    runtime->frame(false);
    bot.count_frame(runtime->scene());
  }
  ASSERT_EQ(bot.tally().losses, losses + 1) << "the planet never exploded";
  EXPECT_EQ(haptics.deaths, bot.tally().losses);
}

TEST(HapticPulses, SwitchedOffReachNoDevice) {
  CountingHaptics device;
  SwitchedHaptics switched(&device);
  switched.pulse(HapticPulse::launch);
  switched.set_on(false);
  switched.pulse(HapticPulse::death);
  switched.set_on(true);
  switched.pulse(HapticPulse::death);
  EXPECT_EQ(device.launches, 1);
  EXPECT_EQ(device.deaths, 1);
  SwitchedHaptics none;
  none.pulse(HapticPulse::launch);  // no device: nothing, and no crash
}

}  // namespace
}  // namespace orbit
