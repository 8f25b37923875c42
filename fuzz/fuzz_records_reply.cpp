// Replies of the records exchanges: the fuzzer's bytes are what the server
// answered, handled exactly as the game handles it. The three boards run in
// the real scenes (level, endless, menu): the rating routine is started on
// its owner, an HTTP backend answers it with the bytes (status and network
// error from the first byte), frames run until the routine has finished,
// and the scene is drawn offscreen, so the "/" split, the labels set from
// the pieces and the text drawing all see the reply. A fourth mode reads
// the bytes as a float and an int for the "0.0" and "0" number forms.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/offscreen/offscreen.h"
#include "content/art/sprite_library.h"
#include "endless/eless_player_script.h"
#include "endless/endless_routines.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "frontend/menu_routines.h"
#include "frontend/menu_script.h"
#include "headless/headless_runtime.h"
#include "level/gameplay_script.h"
#include "level/level_routines.h"
#include "records/number_format.h"
#include "registry/game_types.h"
#include "reply_backend.h"

namespace {

// One runtime over the shipped scenes with the named scene loaded; loaded
// again whenever the scene has moved on (a lost run, a scene change).
class Board {
 public:
  Board(const char* scene, const char* owner_type) : scene_(scene), owner_type_(owner_type) {
    orbit::RuntimeOptions options;
    options.scenes_dir = ORBIT_SCENES_DIR;
    options.register_types = orbit::register_game_types;
    std::string error;
    runtime_ = orbit::HeadlessRuntime::create(std::move(options), error);
    if (!runtime_) std::abort();
    auto backend = std::make_unique<ReplyBackend>();
    backend_ = backend.get();
    http_ = orbit::make_http_client(std::move(backend));
    runtime_->services().http = http_.get();
  }

  template <class Owner>
  Owner& owner() {
    if (!runtime_->game().scene() || runtime_->scene().name() != scene_ || !owner_.get()) {
      if (!runtime_->game().load(scene_)) std::abort();
      orbit::SceneObject* o = runtime_->scene().find_with_component(owner_type_);
      if (!o) std::abort();
      owner_ = orbit::Ref<orbit::Component>(o->get<Owner>());
    }
    return *static_cast<Owner*>(owner_.get());
  }

  void answer(orbit::Component& owner, std::unique_ptr<orbit::RequestRoutine> routine,
              const orbit::HttpOutcome& reply) {
    backend_->reply = reply;
    runtime_->scene().start_routine(owner, std::move(routine));
    for (int i = 0; i < 4 && runtime_->scene().pending_routines() > 0; ++i) runtime_->frame();
    // The frame after: the old rows have gone and the new ones are drawn.
    runtime_->frame();
    orbit::Image image;
    std::string error;
    if (!orbit::render_offscreen(runtime_->scene(), library(), 108, 192, image, error))
      std::abort();
  }

 private:
  static const orbit::SpriteLibrary& library() {
    static const orbit::SpriteLibrary lib(orbit::kArtSeed);
    return lib;
  }

  const char* scene_;
  const char* owner_type_;
  std::unique_ptr<orbit::HeadlessRuntime> runtime_;
  ReplyBackend* backend_ = nullptr;
  std::unique_ptr<orbit::HttpClient> http_;
  orbit::Ref<orbit::Component> owner_;
};

orbit::HttpOutcome outcome_of(uint8_t how, std::string text) {
  orbit::HttpOutcome o;
  switch (how % 4) {
    case 0:
    case 1:
      o.status = 200;
      o.text = std::move(text);
      break;
    case 2:
      o.status = 500 - (how >> 2);  // some 4xx and 5xx replies, body kept
      o.error = "HTTP/1.1 " + std::to_string(o.status) + " Error";
      o.text = std::move(text);
      break;
    case 3:
      o.network_error = true;
      o.error = "Connection refused";
      break;
  }
  return o;
}

// "0.0": one decimal, at least one integer digit, no "-0.0", within a
// rounding of the value; "0": the decimal integer.
void check_number_forms(const uint8_t* data, size_t size) {
  float f = 0;
  int32_t i = 0;
  std::memcpy(&f, data, std::min(size, sizeof f));
  if (size > sizeof f) std::memcpy(&i, data + sizeof f, std::min(size - sizeof f, sizeof i));
  const std::string tenths = orbit::format_tenths(f);
  if (std::isfinite(f)) {
    const size_t point = tenths.find('.');
    const size_t digits_from = tenths[0] == '-' ? 1 : 0;
    if (point == std::string::npos || point == digits_from || point + 2 != tenths.size())
      std::abort();
    if (tenths.find_first_not_of("0123456789", digits_from) != point) std::abort();
    if (tenths == "-0.0") std::abort();
    const double back = std::strtod(tenths.c_str(), nullptr);
    if (std::fabs(back - static_cast<double>(f)) > 0.05 + std::fabs(static_cast<double>(f)) * 1e-6)
      std::abort();
  }
  if (std::strtol(orbit::format_whole(i).c_str(), nullptr, 10) != i) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 4;
  const uint8_t how = size > 1 ? data[1] : 0;
  std::string text(reinterpret_cast<const char*>(data) + std::min<size_t>(size, 2),
                   size - std::min<size_t>(size, 2));
  static Board level("LevelGameplayScene", "gameplay_script");
  static Board endless("EdlessModeGameplay", "eless_player_script");
  static Board menu("MenuScen", "menu_script");
  switch (mode) {
    case 0: {
      auto& owner = level.owner<orbit::gameplay_script>();
      level.answer(owner,
                   std::make_unique<orbit::records::GetLevelRaitingNumerator>(owner, how % 15),
                   outcome_of(how, std::move(text)));
      break;
    }
    case 1: {
      auto& owner = endless.owner<orbit::eless_player_script>();
      endless.answer(
          owner, std::make_unique<orbit::records::GetRecords<orbit::eless_player_script>>(owner),
          outcome_of(how, std::move(text)));
      break;
    }
    case 2: {
      auto& owner = menu.owner<orbit::menu_script>();
      menu.answer(owner, std::make_unique<orbit::records::GetRecords<orbit::menu_script>>(owner),
                  outcome_of(how, std::move(text)));
      break;
    }
    case 3:
      check_number_forms(data + 1, size - 1);
      break;
  }
  return 0;
}
