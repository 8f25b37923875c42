// The runtime builder: what each choice of a RuntimeSpec wires into the services
// both programs hand their scenes.
#include "backends/runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orbit {
namespace {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of one another's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("orbit_runtime_test_" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left behind.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RuntimeTest, TheWindowsChoicesKeepSettingsAndTheLogInTheDataDirectory) {
  RuntimeSpec spec;
  // Neither level exists yet, so the build has to make both.
  spec.data_dir = dir_ / "made" / "here";
  spec.log_file = true;
  spec.device = DeviceKind::system;
  spec.seed = 42;
  std::string error;
  {
    // Lives in its own scope so that it is destroyed before the log is read and before a second
    // runtime opens the same directory; what the checks find then came from disk.
    auto runtime = Runtime::build(spec, error);
    ASSERT_NE(runtime, nullptr) << error;
    EXPECT_EQ(runtime->services().seed, 42u);
    EXPECT_EQ(runtime->services().settings, &runtime->settings());
    EXPECT_EQ(runtime->services().device, &runtime->device());
    runtime->settings().set_string("username", "ann");
    runtime->log().write("hello from the test");
  }
  std::ifstream log(*spec.data_dir / "orbithop.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("hello from the test"), std::string::npos);
  auto again = Runtime::build(spec, error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->settings().get_string("username"), "ann");
}

TEST_F(RuntimeTest, ADataDirectoryThatCannotBeMadeIsAnError) {
  std::filesystem::create_directories(dir_);
  // A regular file stands where a parent directory is needed, so nothing can be created below it.
  std::ofstream(dir_ / "file") << "x";
  RuntimeSpec spec;
  spec.data_dir = dir_ / "file" / "below";
  std::string error;
  EXPECT_EQ(Runtime::build(spec, error), nullptr);
  EXPECT_NE(error.find("cannot make " + spec.data_dir->string()), std::string::npos) << error;
}

TEST_F(RuntimeTest, NoSoundOutputIsSilenceAndTheLogSaysWhy) {
  RuntimeSpec spec;
  // A null result means no output, and the text put in why ends up in the log line checked below.
  spec.open_sound = [](Log&, std::string& why) -> std::unique_ptr<AudioOutput> {
    why = "no audio device";
    return nullptr;
  };
  Runtime runtime(spec);
  EXPECT_EQ(runtime.audio(), nullptr);
  EXPECT_EQ(runtime.services().audio, nullptr);
  EXPECT_EQ(runtime.log().lines(),
            std::vector<std::string>{"sound: no audio device; the game plays silent"});
}

TEST_F(RuntimeTest, AdsModesWireTheHouseProviderOrNone) {
  RuntimeSpec spec;
  spec.ads = AdMode::house;
  std::string error;
  auto runtime = Runtime::build(spec, error);
  ASSERT_NE(runtime, nullptr) << error;
  ASSERT_NE(runtime->house_ads(), nullptr);
  EXPECT_EQ(runtime->services().ads, runtime->house_ads());
  EXPECT_EQ(runtime->house_ads()->mode(), AdMode::house);
  // The pointer in services is the provider itself, so both have to go together; one left behind
  // would dangle.
  ASSERT_TRUE(runtime->set_ads_mode(AdMode::never, error));
  EXPECT_EQ(runtime->services().ads, nullptr);
  EXPECT_EQ(runtime->house_ads(), nullptr);

  // With no hook to build a provider, instant cannot be honoured, and the call reports that
  // through its result and error.
  runtime->make_ad_provider = nullptr;
  EXPECT_FALSE(runtime->set_ads_mode(AdMode::instant, error));
  EXPECT_EQ(error, "ads: provider not available");
}

TEST_F(RuntimeTest, WithoutARecordsAddressEveryExchangeFailsAtOnce) {
  RuntimeSpec spec;
  spec.build.records_url = "";
  Runtime runtime(spec);
  ASSERT_NE(runtime.services().http, nullptr);
  auto request = runtime.services().http->get("/anything");
  request->send();
  // One pump must be enough to finish the request, so that a caller polling done() is not left
  // waiting.
  runtime.services().http->pump();
  EXPECT_TRUE(request->done());
  EXPECT_TRUE(request->network_error());
}

}  // namespace
}  // namespace orbit
