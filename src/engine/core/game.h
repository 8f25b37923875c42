// The game runtime: the current scene, scene loads by name, and the frame.
//
// One frame, the same in orbithop and orbithop-sim:
//   1. poll input: a press on an active control goes to the control and is
//      not the frame's tap;
//   2. start every active component not yet started, in hierarchy order;
//   3. fixed steps of 0.02 s while the accumulator holds one (at most 8 a
//      frame): components' physics steps, the world step, event delivery;
//   4. components' frame steps, in hierarchy order;
//   5. due delayed calls in due order, then routines whose transfer
//      completed, in completion order;
//   6. draw (orbithop only); end of frame: removals take effect, the
//      frame's stored settings go to their writer (never waiting on the
//      disk), then a requested scene load replaces the scene (every load
//      first waits until the stored settings are on disk); the ad
//      provider's clock moves on by the frame time.
//
// While a full-screen advertisement is up (the house interstitial) the
// frame is paused: the provider's clock moves on, a press goes to the ad,
// the scene is drawn as it stands, and nothing else happens: no start, no
// step, no delayed call or routine, no timer, no scene load.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ad_provider.h"
#include "engine/scene.h"
#include "engine/scene_catalog.h"
#include "engine/scene_loader.h"
#include "engine/services.h"

namespace orbit {

class Game : public SceneDirector {
 public:
  // Routes a press to a control; true when a control took it.
  using ControlRouter = std::function<bool(Scene&, Vec2 press_position)>;
  using DrawHook = std::function<void(Scene&)>;
  // Routes a press while a full-screen advertisement is up. Without one any
  // press counts as one on the ad's close control (headless runs have no
  // positions to place it by).
  using AdPressRouter = std::function<void(AdProvider&, Vec2 press_position)>;

  Game(Services& services, SceneCatalog catalog);
  ~Game() override;

  // Replaces the scene now (between frames). On failure the old scene stays
  // and the errors say why. A scene seed given here replaces the one this
  // load would draw: what a run's replay needs to rebuild that run's scene.
  bool load(std::string_view scene_name, std::vector<SceneError>* errors = nullptr,
            std::optional<uint64_t> scene_seed = std::nullopt);
  void request_load(std::string scene_name, std::optional<uint64_t> scene_seed) override;
  const SceneCatalog* scene_catalog() const override { return &catalog_; }

  void run_frame(float dt, FrameInput input);
  // True while a full-screen advertisement holds the game: the next frame
  // is a paused one.
  bool paused_for_ad() const;
  // Waits until every stored setting is on disk (focus loss, quit).
  void flush_settings();

  Scene* scene() { return scene_.get(); }
  const SceneCatalog& catalog() const { return catalog_; }
  Services& services() { return services_; }
  void set_control_router(ControlRouter router) { router_ = std::move(router); }
  const ControlRouter& control_router() const { return router_; }
  void set_draw_hook(DrawHook hook) { draw_ = std::move(hook); }
  void set_ad_press_router(AdPressRouter router) { ad_router_ = std::move(router); }
  // Scene files from here on are taken from `cache` (scene_loader.h); none:
  // read from disk at every load.
  void set_scene_file_cache(SceneFileCache* cache) { files_ = cache; }

 private:
  Services& services_;
  SceneCatalog catalog_;
  std::unique_ptr<Scene> scene_;
  std::optional<std::string> pending_load_;
  std::optional<uint64_t> pending_seed_;
  ControlRouter router_;
  DrawHook draw_;
  AdPressRouter ad_router_;
  SceneFileCache* files_ = nullptr;
  uint64_t loads_ = 0;
};

}  // namespace orbit
