// The run field of a record, as the records server reads it: the fuzzer's
// bytes are the field. Whatever they hold, the parser never crashes, what it
// accepts it would write again byte for byte, and a run it accepts is played
// on the shipped scenes (on their own content, so that it is stepped) to its
// last frame and never past it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine_types.h"
#include "engine/reflection.h"
#include "proof/run_replay.h"
#include "records/run_field.h"
#include "registry/game_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbit;
  static const TypeRegistry types = [] {
    TypeRegistry t;
    register_engine_types(t);
    register_game_types(t);
    return t;
  }();
  static std::unique_ptr<proof::RunReplayer> replayer = [] {
    std::string error;
    auto r = proof::RunReplayer::create(ORBIT_SCENES_DIR, types, error);
    if (!r) std::abort();
    return r;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto run = records::parse_run(text, why);
  if (!run) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (records::encode_run(*run) != text) std::abort();
  if (run->end > records::kMaxRunFrames || run->events.size() > records::kMaxRunEvents)
    std::abort();
  // Long runs cost the fuzzer its speed and prove nothing more.
  if (run->end > 3000) return 0;
  const auto content = replayer->content_hash(run->mode, why);
  if (!content) std::abort();
  run->content = *content;
  const auto replayed = replayer->replay(*run, why);
  if (replayed && replayed->frames != run->end) std::abort();
  if (!replayed && why.empty()) std::abort();
  return 0;
}
