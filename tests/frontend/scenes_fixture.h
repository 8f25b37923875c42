// Test support for the front end: a headless runtime over a few scenes
// written inline, so that scene changes ("MenuScen", "IntroScen",
// "LevelGameplayScene"...) really happen. Scenes a test only leaves for are
// given as empty scenes; the first scene of the list is loaded at once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/game_types.h"
#include "platform/headless_runtime.h"
#include "platform/scene.h"

namespace orbit::testing {

inline const std::string kEmptyScene = R"({"objects": []})";

class ScenesFixture {
 public:
  // `scenes`: name and JSON text of each scene, the first one loaded now.
  explicit ScenesFixture(std::vector<std::pair<std::string, std::string>> scenes,
                         std::function<void(TypeRegistry&)> register_types = register_game_types) {
    dir_ = std::filesystem::temp_directory_path() /
           ("orbit-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    std::vector<SceneEntry> entries;
    for (auto& [name, text] : scenes) {
      const auto file = dir_ / (name + ".json");
      std::ofstream(file) << text;
      entries.push_back({name, file});
    }
    RuntimeOptions options;
    options.register_types = std::move(register_types);
    runtime_ = std::make_unique<HeadlessRuntime>(std::move(options), SceneCatalog::of(entries));
    loaded_ = runtime_->game().load(entries.front().name, &errors_);
  }
  ~ScenesFixture() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool loaded() const { return loaded_; }
  std::string error_text() const {
    std::string out;
    for (const auto& e : errors_) out += e.to_string() + "\n";
    return out;
  }
  HeadlessRuntime& runtime() { return *runtime_; }
  Scene& scene() { return runtime_->scene(); }
  const std::string& scene_name() { return scene().name(); }
  SceneObject& object(const std::string& path) {
    SceneObject* o = scene().find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& get(const std::string& path) {
    T* c = object(path).get<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }
  bool active(const std::string& path) { return object(path).active_self(); }
  // Runs in the draw phase of every frame, after the frame's work and before
  // a requested scene change replaces the scene: what the player last saw.
  void on_draw(std::function<void(Scene&)> hook) {
    runtime_->game().set_draw_hook(std::move(hook));
  }
  void frame() { runtime_->frame(); }
  void frames(int n) { runtime_->frames(n); }
  const std::vector<std::string>& log() { return runtime_->log().lines(); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }

  std::filesystem::path dir_;
  std::unique_ptr<HeadlessRuntime> runtime_;
  std::vector<SceneError> errors_;
  bool loaded_ = false;
};

}  // namespace orbit::testing
