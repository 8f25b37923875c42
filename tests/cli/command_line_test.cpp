// The shared command line: what a flag, a value and an operand become, the
// one-line error for each kind of bad command line, the help's layout, and
// the number and size readers' edges.
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orbit::cli {
namespace {

// What one parse left behind. An empty status means the program should carry on; a number is the
// exit code it should end with.
struct Parsed {
  std::optional<int> status;
  std::string out, err;
  std::optional<std::string> scene;
  bool mute = false;
  std::vector<std::string> files;
};

// The options are bound to the fields of p, which line.parse fills in as it goes, so p has to
// exist before the line is set up. Without operands no list is bound, and a bare word becomes an
// error.
Parsed parse(const std::vector<std::string>& args, bool operands = true) {
  Parsed p;
  CommandLine line("prog run", "FILE... [--scene NAME] [--mute]", "runs things");
  line.value("--scene", "NAME", "the scene", p.scene);
  line.flag("--mute", "no sound", p.mute);
  if (operands) line.operands("FILE", p.files);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  p.status = line.parse(args);
  // Both captures have to be ended here, since googletest allows one capture per stream at a time
  // and the tests call this helper repeatedly.
  p.out = ::testing::internal::GetCapturedStdout();
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

TEST(CommandLine, ReadsValuesFlagsAndOperandsInAnyOrder) {
  const Parsed p = parse({"a.scn", "--scene", "Menu", "b.scn", "--mute"});
  EXPECT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_EQ(p.scene, "Menu");
  EXPECT_TRUE(p.mute);
  EXPECT_EQ(p.files, (std::vector<std::string>{"a.scn", "b.scn"}));
  EXPECT_EQ(parse({"--scene", "A", "--scene", "B"}).scene, "B") << "the last one counts";
  // The optional tells an option that was given as empty from one that was not given, which stays
  // nullopt as in the last case below.
  EXPECT_EQ(parse({"--scene", ""}).scene, "") << "an empty value is a value";
  // An option takes the next argument whatever it looks like, so --mute is used up as the scene's
  // name and does not switch the sound off.
  EXPECT_EQ(parse({"--scene", "--mute"}).scene, "--mute") << "a value may look like a flag";
  const Parsed none = parse({});
  EXPECT_EQ(none.status, std::nullopt);
  EXPECT_EQ(none.scene, std::nullopt);
  EXPECT_FALSE(none.mute);
}

TEST(CommandLine, ABadCommandLineIsOneLineNamingTheProgramAndExitsTwo) {
  struct Case {
    std::vector<std::string> args;
    bool operands;
    // The whole of the expected error output, with its line end, so a second line or a stray usage
    // text would fail the comparison.
    const char* err;
  };
  for (const Case& c : {
           Case{{"--fast"}, true, "prog run: unknown option '--fast' (see --help)\n"},
           Case{{"a.scn", "-x"}, true, "prog run: unknown option '-x' (see --help)\n"},
           Case{{"--scene"}, true, "prog run: --scene needs a value\n"},
           Case{{"stray"}, false, "prog run: unexpected argument 'stray'\n"},
       }) {
    SCOPED_TRACE(c.args.front());
    const Parsed p = parse(c.args, c.operands);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, c.err);
    EXPECT_EQ(p.out, "");
  }
  // A program's own message about a value keeps to one line whatever the
  // value holds.
  CommandLine line("prog", "");
  ::testing::internal::CaptureStderr();
  // The carriage return and the line feed each become one space, hence the two spaces in the
  // expected text. Otherwise a value could spread the message over several lines.
  EXPECT_EQ(line.fail("--origin needs a host, not 'a\r\nSet-Cookie: x'"), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "prog: --origin needs a host, not 'a  Set-Cookie: x'\n");
}

TEST(CommandLine, HelpAnywherePrintsTheUsageAndExitsZero) {
  // The last case holds an unknown option before --help and still succeeds with no error text, so
  // help takes precedence over mistakes earlier on the line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"a.scn", "-h"}, {"--fast", "--help"}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    // Descriptions start at column 26: two spaces of indent and a label padded to 24 characters,
    // as in the 12 of "--scene NAME" and 12 spaces. The operand is bound but appears in the usage
    // line alone.
    EXPECT_EQ(p.out,
              "usage: prog run FILE... [--scene NAME] [--mute]\n"
              "  runs things\n"
              "  --scene NAME            the scene\n"
              "  --mute                  no sound\n");
  }
}

TEST(CommandLine, HelpPutsLongLabelsAndFurtherLinesOnTheirOwnLines) {
  std::optional<std::string> ads;
  CommandLine line("prog", "[options]");
  line.value("--ads", "instant|house|never", "first line\nsecond line", ads);
  line.note("--frames N", "");
  line.footer("Closing words.");
  // "--ads instant|house|never" has 25 characters and overflows the 24 of the label column, so its
  // description moves to the next line, and each further line keeps the same indent of 26. An
  // empty description leaves the label alone with no padding after it.
  EXPECT_EQ(line.help(),
            "usage: prog [options]\n"
            "  --ads instant|house|never\n"
            "                          first line\n"
            "                          second line\n"
            "  --frames N\n"
            "Closing words.\n");
}

// --config FILE: the same values from a real file, the command line first.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in separate
    // processes from sharing a directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("orbit-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct Read {
    std::optional<int> status;
    std::string err;
    std::optional<std::string> scene;
    bool mute = false;
    std::vector<std::string> proxies;
  };
  // Runs one command line against a fresh prog.toml. The arguments are taken by value because
  // --config is put in front of them.
  Read read(const std::string& file_text, std::vector<std::string> args) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before parse opens it. Each call also replaces the text of the call before.
    std::ofstream(dir_ / "prog.toml") << file_text;
    Read r;
    CommandLine line("prog", "[options]");
    line.value("--scene", "NAME", "the scene", r.scene);
    line.flag("--mute", "no sound", r.mute);
    line.values("--proxy", "CIDR", "repeatable", r.proxies);
    line.config("--config", "FILE", "flags from FILE");
    args.insert(args.begin(), {"--config", file()});
    ::testing::internal::CaptureStderr();
    r.status = line.parse(args);
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
  }
  std::string file() const { return (dir_ / "prog.toml").string(); }

  std::filesystem::path dir_;
};

TEST_F(ConfigFile, HoldsTheFlagsByNameAndTheCommandLineWins) {
  // One key of each kind: a string for a value, a boolean for a flag and an array for a repeatable
  // option, all named without the leading dashes.
  const std::string text = "# prog\nscene = \"Menu\"\nmute = true\nproxy = [\"a\", \"b\"]\n";
  const Read all = read(text, {});
  EXPECT_EQ(all.status, std::nullopt) << all.err;
  EXPECT_EQ(all.scene, "Menu");
  EXPECT_TRUE(all.mute);
  EXPECT_EQ(all.proxies, (std::vector<std::string>{"a", "b"}));
  // Giving a repeatable option on the command line replaces the file's whole list: a and b from
  // the file with c from the line yield c alone. Repeats on the line itself still add up, as the
  // last check shows.
  const Read over = read(text, {"--scene", "Intro", "--proxy", "c"});
  EXPECT_EQ(over.status, std::nullopt) << over.err;
  EXPECT_EQ(over.scene, "Intro");
  EXPECT_EQ(over.proxies, (std::vector<std::string>{"c"})) << "not added to the file's";
  EXPECT_EQ(read("scene = \"Menu\"\n", {"--proxy", "a", "--proxy", "b"}).proxies,
            (std::vector<std::string>{"a", "b"}));
}

TEST_F(ConfigFile, AnUnknownKeyOrAnUnreadableFileIsOneLine) {
  const Read unknown = read("scene = \"Menu\"\nscenes = 3\n", {});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "prog: unknown key 'scenes' in '" + file() + "' (see --help)\n");
  // The directory exists but this file is not written, so opening it is what fails.
  std::string missing = (dir_ / "none.toml").string();
  CommandLine line("prog", "");
  line.config("--config", "FILE", "flags from FILE");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(line.parse({"--config", missing}), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "prog: --config cannot read '" + missing + "'\n");
}

TEST(CommandLine, CountsAreWholeNumbersWithinTheirBounds) {
  EXPECT_EQ(read_count("0", 0, 10), 0u);
  EXPECT_EQ(read_count("10", 0, 10), 10u);
  EXPECT_EQ(read_count("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
  // The bounds are 0 to 10, so 18446744073709551616, which is 2^64, would slip through as 0 if the
  // reader let it wrap round. The last entry has the value 1 and is still refused, so length
  // counts as well as value.
  for (const char* bad : {"", "11", "-1", "+1", " 1", "1 ", "1.0", "0x1", "one",
                          "18446744073709551616", "000000000000000000001"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(read_count(bad, 0, 10), std::nullopt);
  }
  // The lower bound is checked too: the same text was accepted above with a minimum of 0.
  EXPECT_EQ(read_count("0", 1, 10), std::nullopt);
}

TEST(CommandLine, SizesAreWidthByHeightWithinTheirBounds) {
  const auto s = read_size("540x960", {90, 160}, {8192, 8192});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 540);
  EXPECT_EQ(s->height, 960);
  // Each side is held to its own bounds: 89 and 159 are one below the minimum width and height,
  // and 8193 is one above the maximum. The others break the form, which takes a small x, two plain
  // numbers and nothing after them.
  for (const char* bad : {"540", "540x", "x960", "89x960", "540x159", "8193x960", "540x960x2",
                          "540X960", "-540x960", "540x960 "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(read_size(bad, {90, 160}, {8192, 8192}), std::nullopt);
  }
}

}  // namespace
}  // namespace orbit::cli
