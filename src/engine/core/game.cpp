// The frame and scene loading; see game.h for the frame's order.
#include "engine/game.h"

#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/storage_notice.h"

namespace orbit {

Game::Game(Services& services, SceneCatalog catalog)
    : services_(services), catalog_(std::move(catalog)) {
  services_.director = this;
}

Game::~Game() {
  scene_.reset();
  if (services_.director == this) services_.director = nullptr;
}

bool Game::load(std::string_view scene_name, std::vector<SceneError>* errors,
                std::optional<uint64_t> scene_seed) {
  flush_settings();
  const SceneEntry* entry = scene_name == "@start" ? &catalog_.start() : catalog_.find(scene_name);
  if (!entry) {
    const std::string msg = "load: no scene named '" + std::string(scene_name) + "' in the build";
    services_.log->write(msg);
    if (errors) errors->push_back({"", "", "", msg});
    return false;
  }
  // Each load gets its own generator: the same seed and the same input give
  // the same run, however many scenes came before.
  const uint64_t seed = scene_seed ? *scene_seed : services_.seed * 0x9E3779B97F4A7C15ull + loads_;
  auto scene = std::make_unique<Scene>(entry->name, services_, seed);
  auto found = load_scene_file(*scene, entry->file, files_);
  ++loads_;
  if (!found.empty()) {
    for (const auto& e : found) services_.log->write(e.to_string());
    if (errors) *errors = std::move(found);
    return false;
  }
  // Dropping the old scene abandons its routines and pending calls.
  scene_ = std::move(scene);
  return true;
}

void Game::request_load(std::string scene_name, std::optional<uint64_t> scene_seed) {
  pending_load_ = std::move(scene_name);
  pending_seed_ = scene_seed;
}

bool Game::paused_for_ad() const {
  return services_.ads && services_.ads->showing();
}

void Game::run_frame(float dt, FrameInput input) {
  if (!scene_) return;
  Scene& scene = *scene_;

  if (paused_for_ad()) {
    AdProvider& ads = *services_.ads;
    ads.advance(dt);
    if (input.press_position && ad_router_) {
      ad_router_(ads, *input.press_position);
    } else if (input.pressed || input.press_position) {
      ads.close();
    }
    if (draw_) draw_(scene);
    return;
  }

  // Poll input.
  if (input.press_position && router_ && router_(scene, *input.press_position))
    input.pressed = false;
  scene.begin_frame(dt, input);

  // Start.
  scene.start_pending();
  // Fixed steps.
  scene.fixed_steps();
  // Frame steps.
  scene.frame_steps();
  // Delayed calls and routines.
  scene.run_due_calls_and_routines();
  // Draw.
  if (draw_) draw_(scene);
  // End of frame.
  scene.end_frame();
  if (services_.settings) {
    services_.settings->commit();
    if (services_.storage_notice)
      services_.storage_notice->advance(services_.settings->fault(), dt);
  }
  if (pending_load_) {
    std::string name = std::move(*pending_load_);
    const std::optional<uint64_t> seed = pending_seed_;
    pending_load_.reset();
    pending_seed_.reset();
    load(name, nullptr, seed);
  }
  if (services_.ads) services_.ads->advance(dt);
}

void Game::flush_settings() {
  if (services_.settings) services_.settings->flush();
}

}  // namespace orbit
