// The run field's text form: what the game writes reads back the same, and
// every malformed or oversized run is refused with its one line before
// anything would be stepped.
#include "records/run_field.h"

#include <gtest/gtest.h>

#include <string>

namespace orbit::records {
namespace {

TEST(RunField, WhatTheGameWritesReadsBackTheSame) {
  records::Run run;
  run.mode = RunMode::level;
  run.level = 14;
  run.seed = 0x9e3779b97f4a7c15ull;
  run.content = 0x0123456789abcdefull;
  run.end = 273;
  // Events hold absolute frames, while the text holds the gap from the event before: 2, 49-2=47,
  // 194-49=145, then 0 because the tap and the next share frame 194. Seed and content are hex
  // without padding, so the content's leading zero is gone from the text.
  run.events = {{RunEvent::Kind::start, 2},
                {RunEvent::Kind::tap, 49},
                {RunEvent::Kind::tap, 194},
                {RunEvent::Kind::next, 194}};
  const std::string text = encode_run(run);
  EXPECT_EQ(text, "1.L14.9e3779b97f4a7c15.123456789abcdef.273.2s47t145t0n");
  std::string why;
  EXPECT_EQ(parse_run(text, why), run) << why;

  // The smallest run: endless mode writes a bare E with no level, and a run without events still
  // ends in a dot, which leaves an empty sixth part.
  records::Run endless;
  endless.mode = RunMode::endless;
  endless.end = 1;
  EXPECT_EQ(encode_run(endless), "1.E.0.0.1.");
  EXPECT_EQ(parse_run("1.E.0.0.1.", why), endless) << why;
}

TEST(RunField, MalformedOrOversizedRunsAreRefusedWithTheirLine) {
  const std::string many_taps = [] {
    std::string s = "1.L0.1.1.36000.";
    // The `<=` makes one tap more than the limit, each a frame after the last.
    for (size_t i = 0; i <= kMaxRunEvents; ++i) s += "1t";
    return s;
  }();
  // `line` is only a fragment of the refusal. Gaps are summed before the range check: 35999 and
  // then 2 give frame 36001, past an end of 36000. A gap of 0 is refused only when it repeats the
  // same event, or when it comes first and so names frame 0.
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"", "empty"},
      {"2.L0.1.1.10.", "version '2'"},
      {"1.L0.1.1.10", "six dot-separated parts"},
      {"1.L0.1.1.10.1t.", "six dot-separated parts"},
      {"1.X.1.1.10.", "neither L<level> nor E"},
      {"1.L.1.1.10.", "level is not a whole number"},
      {"1.L-1.1.1.10.", "level is not a whole number"},
      {"1.L0.1F.1.10.", "seed is not lower-case hex"},
      {"1.L0.12345678901234567.1.10.", "seed is not lower-case hex"},
      {"1.L0.1..10.", "content hash"},
      {"1.L0.1.1.0.", "last frame"},
      {"1.L0.1.1.216001.", "last frame is not a frame from 1 to 216000"},
      {"1.L0.1.1.2147483647.", "last frame"},
      {"1.E.1.1.216001.", "last frame"},
      // A tap at the last frame a 32-bit count holds: refused as read.
      {"1.L0.1.1.36000.2147483647t", "not frames each followed"},
      {"1.L0.1.1.36000.35999t2t", "outside its frames 1 to 36000"},
      {"1.L0.1.1.216000.215999t2t", "outside its frames 1 to 216000"},
      {"1.L0.1.1.100.0t", "outside its frames"},
      {"1.L0.1.1.100.101t", "outside its frames"},
      {"1.L0.1.1.100.5t0t", "same event twice"},
      {"1.L0.1.1.100.5x", "not frames each followed"},
      {"1.L0.1.1.100.t", "not frames each followed"},
      {"1.L0.1.1.100.05t", "not frames each followed"},
      {"1.L0.1.1.100.5", "not frames each followed"},
      {"1.L0.1.1.100.+5t", "not frames each followed"},
      {std::string(kMaxRunBytes + 1, '1'), "longer than"},
      {many_taps, "more than"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a line left by an earlier refusal cannot satisfy this one.
    std::string why;
    EXPECT_FALSE(parse_run(c.text, why)) << c.text.substr(0, 60);
    EXPECT_NE(why.find(c.line), std::string::npos) << c.text.substr(0, 60) << ": " << why;
  }
}

TEST(RunLog, KeepsTheRunUpToTheRecordsFrameAndGivesUpPastTheBounds) {
  RunLog log;
  EXPECT_EQ(log.field(5), "") << "nothing before the scene began it";
  log.begin(RunMode::endless, 0, 7, 9);
  log.add(RunEvent::Kind::start, 2);
  log.add(RunEvent::Kind::tap, 40);
  log.add(RunEvent::Kind::tap, 90);
  // The tap at 90 lies past the record's frame and is left out; 38 is 40-2.
  EXPECT_EQ(log.field(60), "1.E.7.9.60.2s38t");
  EXPECT_EQ(log.field(kMaxRunFrames + 1), "") << "a record past the longest run";
  // One event past the bound spoils the whole log. Were it merely cut off like a late tap,
  // field(90) would still give 1.E.7.9.90.2s38t50t.
  log.add(RunEvent::Kind::tap, kMaxRunFrames + 1);
  EXPECT_EQ(log.field(90), "") << "a run that outgrew its bounds proves nothing";
}

}  // namespace
}  // namespace orbit::records
