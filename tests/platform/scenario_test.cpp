// Scenario scripts run in-process over small fixture scenes: every command,
// every path form and print format, and the exact failure lines and exit
// statuses other programs rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/audio_source.h"
#include "engine/scene.h"
#include "headless/headless_runtime.h"
#include "headless/scenario/interpreter.h"
#include "headless/scenario/value_path.h"

namespace orbit {
namespace {

using scenario::Status;

// A behaviour with a field of every kind, and hooks that note what the
// frame gave it, so scripts can read the effect of each command.
class Probe : public Behaviour {
 public:
  // Scene JSON and scripts know this class by this string: the fixture's "type": "Probe" and the
  // middle step of probe.Probe.count both have to match it.
  static constexpr const char* type_name = "Probe";
  // The strings given here are what scripts and scene files use, so renaming one breaks the paths
  // in the cases below. The fields registered as private hold what the hooks note, and scripts can
  // still print and set them: one case sets draw to 11 and reads it back. The operations are
  // reached both by the call command and by the Button bindings in the first scene.
  static void describe(Reflector<Probe>& r) {
    r.field("flag", &Probe::flag)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("target", &Probe::target)
        .field("empty_target", &Probe::empty_target)
        .field("sound", &Probe::sound)
        .field("look", &Probe::look)
        .field("spawn", &Probe::spawn)
        .field("items", &Probe::items)
        .field("numbers", &Probe::numbers)
        .private_field("draw", &Probe::draw)
        .private_field("frames", &Probe::frames)
        .private_field("taps", &Probe::taps)
        .private_field("elapsed", &Probe::elapsed)
        .private_field("online", &Probe::online)
        .private_field("records", &Probe::records)
        .operation("add", &Probe::add)
        .operation("say", &Probe::say)
        .operation("next", &Probe::next);
  }

  // range leaves out its upper bound, so draw lands on 0 to 999999. The value depends on the
  // runtime's seed, which is what the seed test compares between runs.
  void start() override { draw = random().range(0, 1000000); }
  // Device and service state is copied only when a frame runs. A script that changes reachability
  // or the records address therefore needs at least one frame before it can check online or
  // records.
  void frame() override {
    ++frames;
    if (tapped()) ++taps;
    // Adds up the frame time, so two frames at dt 0.05 give about 0.1. The case compares with ~=
    // because the sum is made in floats.
    elapsed += delta_time();
    online = device().network_reachable();
    records = services().build.records_url;
  }
  // Adds to count instead of replacing it, so repeated calls show up: two clicks with argument 5
  // give 10, and calls with 7 and -2 give 5.
  void add(int32_t n) { count += n; }
  void say() { log().write("hello there"); }
  // Only asks for the load. The current scene stays in place until the frame ends, so a script
  // still sees First right after the call and Second after one more frame.
  void next() { scene().request_load("Second"); }

  bool flag = false;
  int32_t count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset;
  Ref<SceneObject> target;
  // Left out of the fixture scene on purpose, so it keeps its empty default. It prints as none,
  // and following it to a name is an error.
  Ref<SceneObject> empty_target;
  Ref<AudioSource> sound;
  SpriteName look;
  TemplateRef spawn;
  std::vector<Ref<SceneObject>> items;
  std::vector<int32_t> numbers;
  int32_t draw = 0;
  int32_t frames = 0;
  int32_t taps = 0;
  float elapsed = 0;
  bool online = false;
  std::string records;
};

// Probe exists only in this test, so the runtime learns of it through the register_types option.
// Both make_runtime and the run_file test pass this function.
void register_probe(TypeRegistry& t) {
  t.add<Probe>();
}

// The expected outputs depend on the details here. The label has two spaces to show that text is
// not collapsed, and child's AudioSource gives no volume, so the default of 1 is printed. Under
// ui, the button go can be clicked, off is inactive and stuck is active but not interactable,
// which gives one object for each answer click can give. Only the template rock exists, so boulder
// is refused.
const char* kFirst = R"({
  "objects": [
    {"name": "Root", "children": [
      {"name": "child", "components": [{"type": "AudioSource", "clip": "click"}]}
    ]},
    {"name": "probe", "components": [{"type": "Probe", "speed": 0.1, "offset": [1, -2.5, 0.25],
      "target": "Root/child", "sound": "Root/child", "look": "hero", "spawn": "rock",
      "items": ["Root", "Root/child"], "numbers": [1, 2, 3], "label": "a  b", "flag": true}]},
    {"name": "ui", "children": [
      {"name": "go", "components": [{"type": "Button", "target": "probe", "component": "Probe",
        "operation": "add", "argument": 5, "pass_argument": true}]},
      {"name": "off", "active": false, "components": [{"type": "Button", "target": "probe",
        "component": "Probe", "operation": "say"}]},
      {"name": "stuck", "components": [{"type": "Button", "target": "probe",
        "component": "Probe", "operation": "say", "interactable": false}]},
      {"name": "field", "components": [{"type": "TextField"}]},
      {"name": "hidden", "active": false, "components": [{"type": "TextField"}]}
    ]}
  ],
  "templates": {"rock": {"name": "rock"}}
})";
// Holds no object named probe, so a script can tell that the scene was really replaced by checking
// that probe is none.
const char* kSecond = R"({"objects": [{"name": "second"}]})";
// The misspelt field sped is deliberate: loading this scene has to fail and name the field.
const char* kBroken =
    R"({"objects": [{"name": "bad", "components": [{"type": "Probe", "sped": 1}]}]})";

// What one script run left behind: its final status and the complete text of both streams, so a
// test can also notice output that should not be there.
struct Outcome {
  Status status;
  std::string out;
  std::string err;
};

// A script with the status it must end with and everything it must print.
struct Case {
  // Labels the case in failure messages, since many cases share one test body.
  const char* what;
  // Lines count from 1 and include comment lines. Adding or removing a line here shifts the number
  // after "t.scn:" in the expected err text.
  const char* script;
  Status status;
  const char* out;  // all of stdout
  const char* err;  // all of stderr
};

// Gives each test its own directory of scene files and the helpers to run scripts against them.
// Running by text alone builds a fresh runtime each time, while the overload that takes a runtime
// lets hooks and state carry over from one script to the next.
class ScenarioTest : public ::testing::Test {
 protected:
  // The process id and the test's name make the directory unique, so tests running in parallel
  // processes do not overwrite each other's files. No build.json is written here, because the
  // run_file test first needs it to be absent.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("orbit-scenario-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    write("first.json", kFirst);
    write("second.json", kSecond);
    write("broken.json", kBroken);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload taking an error code does not throw on a file system error, so a failed
    // clean-up cannot turn a passing test into a failing one.
    std::filesystem::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary that is destroyed at the end of this statement. That flushes and
    // closes the file, so the next statement can already read it.
    std::ofstream(dir_ / name) << text;
  }

  // The seed is fixed at 1 unless the caller or a script's seed command changes it, which keeps
  // runs repeatable.
  std::unique_ptr<HeadlessRuntime> make_runtime(uint64_t seed = 1) {
    RuntimeOptions options;
    options.seed = seed;
    options.register_types = register_probe;
    // First has to stay at the head of the catalogue, because a case expects load @start to pick
    // it.
    return std::make_unique<HeadlessRuntime>(std::move(options),
                                             SceneCatalog::of({{"First", dir_ / "first.json"},
                                                               {"Second", dir_ / "second.json"},
                                                               {"Broken", dir_ / "broken.json"}}));
  }

  // Parses the whole text, then interprets it on the caller's runtime. The name t.scn is not a
  // file on disk; it only becomes the prefix of the failure lines. Whatever the script changes in
  // the runtime is still there for the next call with the same one.
  Outcome run(HeadlessRuntime& runtime, const std::string& text) {
    std::ostringstream out, err;
    const auto script = scenario::parse_script("t.scn", text);
    const Status status = scenario::Interpreter(runtime, out, err).run(script);
    return {status, out.str(), err.str()};
  }
  // Uses a new runtime for each script, so no scene, preference or log line from an earlier case
  // can affect a later one.
  Outcome run(const std::string& text) {
    auto runtime = make_runtime();
    return run(*runtime, text);
  }

  // Compares both streams in full, so an extra line fails a case just as a missing one does. The
  // checks are EXPECT, not ASSERT, so one bad case does not hide the results of those after it.
  // The status check also prints the script's errors, which usually explain the mismatch.
  void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const Outcome o = run(c.script);
      EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
      EXPECT_EQ(o.out, c.out) << c.what;
      EXPECT_EQ(o.err, c.err) << c.what;
    }
  }

  std::filesystem::path dir_;
};

// Each output line repeats the path as the script wrote it, followed by the value. References
// print as the full path of their target, so sound shows Root/child although it refers to the
// AudioSource there, while .name gives only child. Indexes start at 0: numbers[2] of [1, 2, 3] is
// 3, and length is 2 for the two items.
TEST_F(ScenarioTest, PrintShowsEachKindOfValueAsWritten) {
  expect_cases({{"numbers, text, vectors, references, sprites, templates, lists",
                 "load First\n"
                 "print probe.Probe.count\n"
                 "print probe.Probe.speed\n"
                 "print probe.Probe.flag\n"
                 "print probe.Probe.label\n"
                 "print probe.Probe.offset\n"
                 "print probe.Probe.offset.y\n"
                 "print probe.Probe.target\n"
                 "print probe.Probe.empty_target\n"
                 "print probe.Probe.sound\n"
                 "print probe.Probe.look\n"
                 "print probe.Probe.spawn\n"
                 "print probe.Probe.items\n"
                 "print probe.Probe.items.length\n"
                 "print probe.Probe.items[1].name\n"
                 "print probe.Probe.numbers[2]\n"
                 "print probe\n"
                 "print Root/child.parent\n"
                 "print Root/child.AudioSource.volume\n",
                 scenario::kPassed,
                 "probe.Probe.count = 0\n"
                 "probe.Probe.speed = 0.1\n"
                 "probe.Probe.flag = true\n"
                 "probe.Probe.label = a  b\n"
                 "probe.Probe.offset = (1, -2.5, 0.25)\n"
                 "probe.Probe.offset.y = -2.5\n"
                 "probe.Probe.target = Root/child\n"
                 "probe.Probe.empty_target = none\n"
                 "probe.Probe.sound = Root/child\n"
                 "probe.Probe.look = hero\n"
                 "probe.Probe.spawn = rock\n"
                 "probe.Probe.items = [Root, Root/child]\n"
                 "probe.Probe.items.length = 2\n"
                 "probe.Probe.items[1].name = child\n"
                 "probe.Probe.numbers[2] = 3\n"
                 "probe = probe\n"
                 "Root/child.parent = Root\n"
                 "Root/child.AudioSource.volume = 1\n",
                 ""}});
}

// Each text has just enough digits to read back as the same float. One third needs eight of them.
// Floats near 123456789 are 8 apart, so that literal is already stored as 123456792 and prints
// that way.
TEST(ScenarioFormat, FloatsAreShortestRoundTripDecimals) {
  const std::pair<float, const char*> cases[] = {{0.1f, "0.1"},    {3.0f, "3"},
                                                 {-2.5f, "-2.5"},  {1.0f / 3, "0.33333334"},
                                                 {1e-7f, "1e-07"}, {123456789.0f, "123456792"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(scenario::format_float(value), text);
}

// The last until has a limit of 0 and still passes, because frames is already 4. The check is
// therefore made before any frame is run, and the limit counts frames, not checks. The tap case
// runs three frames but expects one tap, so the press must not last beyond the first of them.
TEST_F(ScenarioTest, CommandsThatDriveTheGame) {
  // The click case names the same button once by path, ui/go, and once by its bare name, go, and
  // both have to reach it. @Probe likewise finds the object through the component it carries. The
  // expect-log case fails by design: the line was written before the second load, and the search
  // starts again at each load. A preference that was never written reads as 0 when asked for as a
  // float.
  expect_cases(
      {{"tap presses the pointer in the next frame only",
        "load First\ntap\nframes 3\n"
        "expect probe.Probe.taps == 1\n",
        scenario::kPassed, "", ""},
       {"dt sets the frame time",
        "dt 0.05\nload First\nframes 2\nexpect probe.Probe.elapsed ~= 0.1\n", scenario::kPassed, "",
        ""},
       {"offline switches reachability",
        "load First\noffline on\nframes 1\nexpect probe.Probe.online == false\n"
        "offline off\nframes 1\nexpect probe.Probe.online == true\n",
        scenario::kPassed, "", ""},
       {"records sets the server address, none clears it",
        "load First\nrecords http://127.0.0.1:9\nframes 1\n"
        "expect probe.Probe.records == \"http://127.0.0.1:9\"\n"
        "records none\nframes 1\nexpect probe.Probe.records == \"\"\n",
        scenario::kPassed, "", ""},
       {"click runs the button's binding with its argument",
        "load First\nclick ui/go\nclick go\nexpect probe.Probe.count == 10\n", scenario::kPassed,
        "", ""},
       {"type sets the field's text",
        "load First\ntype ui/field two  words\n"
        "expect field.TextField.text == \"two  words\"\n",
        scenario::kPassed, "", ""},
       {"call runs an operation, with or without its argument",
        "load First\ncall probe Probe add 7\ncall @Probe Probe add -2\ncall probe Probe say\n"
        "expect probe.Probe.count == 5\nexpect-log hello there\n",
        scenario::kPassed, "", ""},
       {"until stops as soon as the check holds",
        "load First\nuntil probe.Probe.frames >= 4 max 10\nexpect probe.Probe.frames == 4\n"
        "until probe.Probe.frames >= 4 max 0\n",
        scenario::kPassed, "", ""},
       {"a requested load happens at the end of the frame",
        "load First\ncall probe Probe next\nexpect-scene First\nframes 1\nexpect-scene Second\n"
        "expect probe == none\n",
        scenario::kPassed, "", ""},
       {"load @start loads the first scene", "load Second\nload @start\nexpect-scene First\n",
        scenario::kPassed, "", ""},
       {"expect-log reads from the last load on",
        "load First\ncall probe Probe say\nload First\nexpect-log hello there\n", scenario::kFailed,
        "", "t.scn:4: expected log line \"hello there\", got no log line since load\n"},
       {"pref writes and expect-pref reads each kind",
        "pref int level_index 3\npref float best 2.5\npref string username ann\n"
        "pref string motto \"two words\"\n"
        "expect-pref int level_index == 3\nexpect-pref float best < 2.6\n"
        "expect-pref string username == ann\nexpect-pref string motto == \"two words\"\n"
        "expect-pref float absent == 0\n",
        scenario::kPassed, "", ""}});
}

// References point at the object and not at its path. After target is used to rename child, sound
// still reaches the same AudioSource, and the new volume is read back through Root/renamed.
TEST_F(ScenarioTest, SetWritesThroughReflection) {
  expect_cases(
      {{"fields of each kind",
        "load First\nset probe.Probe.count 4\nset probe.Probe.speed 2.5\nset probe.Probe.flag "
        "false\n"
        "set probe.Probe.label \"say \\\"hi\\\" \\\\ bye\"\nset probe.Probe.offset.z 9\n"
        "set probe.Probe.target \"Root\"\nset probe.Probe.sound none\nset probe.Probe.look "
        "\"asteroid\"\n"
        "set probe.Probe.spawn none\nset probe.Probe.numbers[1] 9\nset probe.Probe.items[0] "
        "\"ui/go\"\n"
        "set probe.Probe.draw 11\n"
        "print probe.Probe.count\nprint probe.Probe.speed\nprint probe.Probe.flag\n"
        "print probe.Probe.label\nprint probe.Probe.offset\nprint probe.Probe.target\n"
        "print probe.Probe.sound\nprint probe.Probe.look\nprint probe.Probe.spawn\n"
        "print probe.Probe.numbers\nprint probe.Probe.items\nprint probe.Probe.draw\n",
        scenario::kPassed,
        "probe.Probe.count = 4\nprobe.Probe.speed = 2.5\nprobe.Probe.flag = false\n"
        "probe.Probe.label = say \"hi\" \\ bye\nprobe.Probe.offset = (1, -2.5, 9)\n"
        "probe.Probe.target = Root\nprobe.Probe.sound = none\nprobe.Probe.look = asteroid\n"
        "probe.Probe.spawn = none\nprobe.Probe.numbers = [1, 9, 3]\n"
        "probe.Probe.items = [ui/go, Root/child]\nprobe.Probe.draw = 11\n",
        ""},
       {"a reference follows its target through later steps",
        "load First\nset probe.Probe.target.name \"renamed\"\nexpect Root/renamed.name == "
        "\"renamed\"\n"
        "set probe.Probe.sound.volume 0.5\nexpect Root/renamed.AudioSource.volume == 0.5\n",
        scenario::kPassed, "", ""},
       {"a whole number field refuses a fraction", "load First\nset probe.Probe.count 2.5\n",
        scenario::kFailed, "",
        "t.scn:2: set probe.Probe.count: expected a whole number, got 2.5\n"},
       {"a component reference needs that component",
        "load First\nset probe.Probe.sound \"Root\"\n", scenario::kFailed, "",
        "t.scn:2: set probe.Probe.sound: Root carries no AudioSource\n"},
       {"a vector is set by coordinate", "load First\nset probe.position 1\n", scenario::kFailed,
        "", "t.scn:2: set probe.position: a vector is set one coordinate at a time (.x, .y, .z)\n"},
       {"read-only properties", "load First\nset Root.child_count 2\n", scenario::kFailed, "",
        "t.scn:2: set Root.child_count: it is read-only\n"},
       {"an object itself is not a value", "load First\nset probe.Probe 1\n", scenario::kFailed, "",
        "t.scn:2: set probe.Probe: an object or component cannot be set: name one of its fields\n"},
       {"an unknown template", "load First\nset probe.Probe.spawn \"boulder\"\n", scenario::kFailed,
        "", "t.scn:2: set probe.Probe.spawn: no template 'boulder'\n"}});
}

// An expect that compares unequal reports the actual value, while one whose path cannot be
// resolved reports "got error:" and the reason. A print with a bad path has nothing to compare, so
// it gives the path and the reason alone.
TEST_F(ScenarioTest, FailuresNameTheLinePathExpectedAndActualValue) {
  // In the first case out is empty although a print follows, which shows that the script stopped
  // at the failed check. For ~=, 0.10009 is 0.00009 away from 0.1 and passes, while 0.1002 is
  // 0.0002 away and fails. Values of different kinds are unequal, so flag != 1 holds and flag ==
  // "true" does not. The until case runs its three frames and then reports the last value, 3.
  expect_cases(
      {{"a failing expect stops the script",
        "load First\nexpect probe.Probe.count == 1\nprint probe\n", scenario::kFailed, "",
        "t.scn:2: expected probe.Probe.count == 1, got 0\n"},
       {"text is shown quoted", "load First\nexpect probe.Probe.label == \"a b\"\n",
        scenario::kFailed, "", "t.scn:2: expected probe.Probe.label == \"a b\", got \"a  b\"\n"},
       {"floats compare exactly as floats, ~= within 1e-4",
        "load First\nexpect probe.Probe.speed == 0.1\nexpect probe.Probe.speed ~= 0.10009\n"
        "expect probe.Probe.speed ~= 0.1002\n",
        scenario::kFailed, "", "t.scn:4: expected probe.Probe.speed ~= 0.1002, got 0.1\n"},
       {"kinds that differ are not equal",
        "load First\nexpect probe.Probe.flag != 1\nexpect probe.Probe.flag == \"true\"\n",
        scenario::kFailed, "", "t.scn:3: expected probe.Probe.flag == \"true\", got true\n"},
       {"until gives up after its frames", "load First\nuntil probe.Probe.frames > 5 max 3\n",
        scenario::kFailed, "", "t.scn:2: expected probe.Probe.frames > 5, got 3\n"},
       {"a path that does not resolve", "load First\nexpect probe.Probe.nothing == 1\n",
        scenario::kFailed, "",
        "t.scn:2: expected probe.Probe.nothing == 1, got error: probe.Probe (a Probe) has no "
        "field 'nothing'\n"},
       {"following an empty reference",
        "load First\nexpect probe.Probe.empty_target.name == \"x\"\n", scenario::kFailed, "",
        "t.scn:2: expected probe.Probe.empty_target.name == \"x\", got error: "
        "probe.Probe.empty_target is none\n"},
       {"an index past the end", "load First\nprint probe.Probe.numbers[3]\n", scenario::kFailed,
        "",
        "t.scn:2: print probe.Probe.numbers[3]: probe.Probe.numbers[3] is past the end (length "
        "3)\n"},
       {"an object without the component", "load First\nprint Root.Probe.count\n",
        scenario::kFailed, "", "t.scn:2: print Root.Probe.count: Root has no Probe\n"},
       {"@ for a class no active object carries", "load First\nprint @Camera.name\n",
        scenario::kFailed, "", "t.scn:2: print @Camera.name: no active object carries a Camera\n"},
       {"@ for an unknown class", "load First\nexpect @Nothing == none\n", scenario::kFailed, "",
        "t.scn:2: expected @Nothing == none, got error: no component type 'Nothing'\n"},
       {"expect-pref", "pref int level_index 2\nexpect-pref int level_index >= 3\n",
        scenario::kFailed, "", "t.scn:2: expected pref int level_index >= 3, got 2\n"},
       {"expect-scene", "load First\nexpect-scene Second\n", scenario::kFailed, "",
        "t.scn:2: expected scene Second, got First\n"},
       {"expect-log with other lines", "load First\ncall probe Probe say\nexpect-log goodbye\n",
        scenario::kFailed, "",
        "t.scn:3: expected log line \"goodbye\", got 1 other line since load, the last \"hello "
        "there\"\n"},
       {"a check before any load", "expect probe.Probe.count == 0\n", scenario::kFailed, "",
        "t.scn:1: expected probe.Probe.count == 0, got error: no scene is loaded (load one "
        "first)\n"}});
}

// These lines are well formed, so they pass parsing and fail only when they run. That is why the
// status is kFailed here and not kUnusable, even for a scene name that is not in the catalogue.
TEST_F(ScenarioTest, CommandsThatCannotBeCarriedOut) {
  // Messages give the full path of the object that was found, not the text typed: click stuck is
  // answered with ui/stuck. A name that finds nothing is quoted back as written.
  expect_cases(
      {{"click on an object without a button", "load First\nclick probe\n", scenario::kFailed, "",
        "t.scn:2: click: probe has no Button\n"},
       {"click on an inactive button", "load First\nclick ui/off\n", scenario::kFailed, "",
        "t.scn:2: click: the Button on ui/off is not active\n"},
       {"click on a button that is not interactable", "load First\nclick stuck\n",
        scenario::kFailed, "", "t.scn:2: click: the Button on ui/stuck is not interactable\n"},
       {"click on nothing", "load First\nclick ui/gone\n", scenario::kFailed, "",
        "t.scn:2: click: no object 'ui/gone'\n"},
       {"type into an inactive field", "load First\ntype ui/hidden abc\n", scenario::kFailed, "",
        "t.scn:2: type: the TextField on ui/hidden is not active\n"},
       {"type where there is no field", "load First\ntype probe abc\n", scenario::kFailed, "",
        "t.scn:2: type: probe has no TextField\n"},
       {"call an operation that takes a number without one", "load First\ncall probe Probe add\n",
        scenario::kFailed, "", "t.scn:2: call: Probe.add takes a whole number\n"},
       {"call an operation with a number it does not take", "load First\ncall probe Probe say 1\n",
        scenario::kFailed, "", "t.scn:2: call: Probe.say takes no argument\n"},
       {"call an unknown operation", "load First\ncall probe Probe jump\n", scenario::kFailed, "",
        "t.scn:2: call: Probe has no public operation 'jump'\n"},
       {"call on a class the object lacks", "load First\ncall Root Probe say\n", scenario::kFailed,
        "", "t.scn:2: call: Root has no Probe\n"},
       {"load an unknown scene", "load Third\n", scenario::kFailed, "",
        "t.scn:1: load: no scene named 'Third' in the build\n"},
       {"frames before any load", "frames 1\n", scenario::kFailed, "",
        "t.scn:1: no scene is loaded (load one first)\n"}});
}

// The message contains the path of the scene file, which differs from run to run. It has to be
// built from dir_ here and cannot be a fixed string in a Case.
TEST_F(ScenarioTest, LoadingASceneWithFaultsPrintsEachFault) {
  const Outcome o = run("load Broken\n");
  EXPECT_EQ(o.status, scenario::kFailed);
  EXPECT_EQ(o.err, "t.scn:1: load Broken: " + (dir_ / "broken.json").string() +
                       ": bad: Probe.sped: unknown field\n");
}

TEST_F(ScenarioTest, MalformedLinesAreAllReportedAndNothingRuns) {
  expect_cases({{"every kind of fault",
                 "# comment\n"
                 "load First   # trailing comment\n"
                 "jump\n"
                 "frames\n"
                 "frames -1\n"
                 "seed x\n"
                 "dt 0\n"
                 "expect probe.Probe.count = 1\n"
                 "expect probe..count == 1\n"
                 "expect probe.Probe.count == maybe\n"
                 "set probe.Probe.label \"open\n"
                 "set probe.Probe.label \"bad \\n escape\"\n"
                 "until probe.Probe.count == 1 for 3\n"
                 "pref int level_index 2.5\n"
                 "pref bool x true\n"
                 "offline maybe\n"
                 "ads sometimes\n"
                 "click probe.Probe\n"
                 "call probe Probe add x\n"
                 "print probe.Probe.numbers[-1]\n"
                 "type ui/field\n"
                 "expect-log\n"
                 "print probe\n",
                 scenario::kUnusable, "",
                 "t.scn:3: unknown command 'jump'\n"
                 "t.scn:4: frames: usage: frames N\n"
                 "t.scn:5: frames: the frame count must be a whole number from 0, got '-1'\n"
                 "t.scn:6: seed: the seed must be a whole number from 0, got 'x'\n"
                 "t.scn:7: dt: the frame time must be a number of seconds above 0\n"
                 "t.scn:8: expect: '=' is not one of == != < <= > >= ~=\n"
                 "t.scn:9: expect: 'probe..count': empty or malformed step ''\n"
                 "t.scn:10: expect: 'maybe' is not a literal (a number, true, false, none or a "
                 "\"string\")\n"
                 "t.scn:11: unterminated string\n"
                 "t.scn:12: unknown escape '\\n' in a string (only \\\" and \\\\)\n"
                 "t.scn:13: until: expected max, got 'for'\n"
                 "t.scn:14: pref: an int value must be a whole number that fits 32 bits\n"
                 "t.scn:15: pref: expected int|float|string, got 'bool'\n"
                 "t.scn:16: offline: expected on|off, got 'maybe'\n"
                 "t.scn:17: ads: expected instant|house|never, got 'sometimes'\n"
                 "t.scn:18: click: 'probe.Probe' is a VALUE-PATH; this command takes a PATH\n"
                 "t.scn:19: call: the argument must be a whole number that fits 32 bits, got 'x'\n"
                 "t.scn:20: print: 'numbers[-1]': an index is [N] with N a whole number from 0\n"
                 "t.scn:21: type: usage: type PATH TEXT... (\"\" for no text)\n"
                 "t.scn:22: expect-log: usage: expect-log TEXT...\n"}});
}

// The seed command comes before load so that it is in force when Probe draws its number. Each run
// has a new runtime that starts from seed 1, so the results for 7 and 8 can differ only through
// the command. The generator is deterministic, so the inequality is a fixed result and not a
// matter of luck.
TEST_F(ScenarioTest, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
  const std::string script = "load First\nframes 1\nprint probe.Probe.draw\n";
  const auto a = run("seed 7\n" + script);
  const auto b = run("seed 7\n" + script);
  const auto c = run("seed 8\n" + script);
  // Stops here if the script failed. Two failed runs would both have empty output, and the
  // equality check below would then pass without proving anything.
  ASSERT_EQ(a.status, scenario::kPassed) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
}

TEST_F(ScenarioTest, DataDirKeepsValuesInItsSettingsFile) {
  // SetUp does not create this subdirectory, so the data-dir command has to cope with a directory
  // that is not there yet.
  const auto settings = dir_ / "data";
  // After 4 is stored in the directory, the switch to memory has to read 0, which shows that the
  // two stores do not share values. Quoting the path keeps it one argument even if the temporary
  // directory has spaces in its name.
  const Outcome o =
      run("data-dir " + scenario::quote(settings.string()) +
          "\npref int level_index 4\ndata-dir memory\nexpect-pref int level_index == 0\n");
  ASSERT_EQ(o.status, scenario::kPassed) << o.err;
  ASSERT_TRUE(std::filesystem::exists(settings / "settings.json"));
  // A second runtime, with nothing left over in memory, can get the 4 only from the settings file.
  const Outcome again = run("data-dir " + scenario::quote(settings.string()) +
                            "\nexpect-pref int level_index == 4\n");
  EXPECT_EQ(again.status, scenario::kPassed) << again.err;
}

// Stands in for the house ad provider, which another part of the build
// supplies; it only has to be a provider the hook can hand over.
class NoAds : public AdProvider {
 public:
  std::unique_ptr<Interstitial> create_interstitial(const std::string&) override { return nullptr; }
  bool showing() const override { return false; }
  void advance(float) override {}
  bool close() override { return false; }
};

TEST_F(ScenarioTest, AdModeUsesTheProviderHookAndNeverTurnsAdvertisingOff) {
  // One runtime serves every script in this test, because the provider installed by one run has to
  // be seen by the checks and scripts after it.
  auto runtime = make_runtime();
  runtime->make_ad_provider = nullptr;
  const Outcome without = run(*runtime, "ads never\nads instant\n");
  EXPECT_EQ(without.status, scenario::kFailed);
  EXPECT_EQ(without.err, "t.scn:2: ads: provider not available\n");
  EXPECT_EQ(runtime->services().ads, nullptr);

  std::vector<AdMode> asked;
  // Notes each mode the hook is asked for, so the test can also tell when it was not called.
  runtime->make_ad_provider = [&](AdMode mode, Services&) {
    asked.push_back(mode);
    return std::make_unique<NoAds>();
  };
  ASSERT_EQ(run(*runtime, "ads house\n").status, scenario::kPassed);
  EXPECT_NE(runtime->services().ads, nullptr);
  EXPECT_EQ(runtime->ads_mode(), AdMode::house);
  ASSERT_EQ(run(*runtime, "ads never\n").status, scenario::kPassed);
  // The provider set by ads house must be gone after ads never, not merely idle.
  EXPECT_EQ(runtime->services().ads, nullptr);
  ASSERT_EQ(run(*runtime, "ads instant\n").status, scenario::kPassed);
  // Three modes were set but only two are listed: ads never removes the provider without asking
  // the hook for one.
  EXPECT_EQ(asked, (std::vector<AdMode>{AdMode::house, AdMode::instant}));
}

TEST_F(ScenarioTest, ScreenshotHandsTheSceneAndFileToTheRenderer) {
  auto runtime = make_runtime();
  runtime->screenshot_hook = nullptr;
  const Outcome without = run(*runtime, "load First\nscreenshot shot.png\n");
  EXPECT_EQ(without.status, scenario::kFailed);
  EXPECT_EQ(without.err, "t.scn:2: screenshot: no offscreen renderer in this build\n");

  std::vector<std::string> shots;
  // Notes the request before deciding whether it fails, so the refused full.png is still among the
  // shots. A false return together with the error text is how the hook reports failure, and the
  // text ends up in the script's failure line.
  runtime->screenshot_hook = [&](Scene& scene, const std::string& file, ShotSize size,
                                 std::string& error) {
    shots.push_back(scene.name() + " " + file + " " + std::to_string(size.width) + "x" +
                    std::to_string(size.height));
    if (file == "full.png") error = "disk full";
    return file != "full.png";
  };
  // The quoted name shows that a file name with a space stays one argument and that a size may
  // follow it. The shot that fails comes last, because a failure ends the script.
  const Outcome o = run(*runtime,
                        "load First\nscreenshot out/a.png\nscreenshot \"big b.png\" 1080x1920\n"
                        "screenshot full.png\n");
  EXPECT_EQ(o.status, scenario::kFailed);
  EXPECT_EQ(o.err, "t.scn:4: screenshot full.png: disk full\n");
  // 0x0 leaves the size to the runtime's hook (540x960).
  EXPECT_EQ(shots, (std::vector<std::string>{"First out/a.png 0x0", "First big b.png 1080x1920",
                                             "First full.png 0x0"}));

  // Sizes are checked while parsing, so all three lines are reported together and no scene is
  // needed. The first has a side of 10, below the minimum of 16, the second has no height, and the
  // third has a word too many.
  const Outcome bad = run(*runtime,
                          "screenshot a.png 10x960\nscreenshot a.png 1080\n"
                          "screenshot a.png 1080x1920 x\n");
  EXPECT_EQ(bad.status, scenario::kUnusable);
  EXPECT_EQ(bad.err,
            "t.scn:1: screenshot: the screenshot size is WxH with sides from 16 to 8192, e.g. "
            "1080x1920, got '10x960'\n"
            "t.scn:2: screenshot: the screenshot size is WxH with sides from 16 to 8192, e.g. "
            "1080x1920, got '1080'\n"
            "t.scn:3: screenshot: usage: screenshot FILE [WxH]\n");
}

TEST_F(ScenarioTest, RunFileReportsUnreadableFilesAndMissingSceneLists) {
  // Unlike the other tests, this one goes through run_file, which reads the script from disk and
  // the scene list from build.json in scenes_dir.
  scenario::RunOptions options;
  options.scenes_dir = dir_;
  options.register_types = register_probe;
  std::ostringstream out, err;
  EXPECT_EQ(scenario::run_file(dir_ / "none.scn", options, out, err), scenario::kUnusable);
  EXPECT_EQ(err.str(), (dir_ / "none.scn").string() + ": cannot be read\n");

  // The script itself is now readable, so the failure has to come from build.json, which does not
  // exist yet. A missing scene list counts as kUnusable, just like a missing script.
  write("ok.scn", "load First\n");
  // The stream keeps what the previous call wrote. Without this reset the exact comparison below
  // would also see the earlier message.
  err.str("");
  EXPECT_EQ(scenario::run_file(dir_ / "ok.scn", options, out, err), scenario::kUnusable);
  EXPECT_EQ(err.str(), (dir_ / "ok.scn").string() + ": " + (dir_ / "build.json").string() +
                           ": cannot be read\n");

  // The scene's file is given by name alone and has to be found in scenes_dir. With the list in
  // place, the script that was refused above passes unchanged.
  write("build.json", R"({"scenes": [{"name": "First", "file": "first.json"}]})");
  err.str("");
  EXPECT_EQ(scenario::run_file(dir_ / "ok.scn", options, out, err), scenario::kPassed) << err.str();
}

}  // namespace
}  // namespace orbit
