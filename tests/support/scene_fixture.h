// Test support: a headless runtime over one scene written inline as JSON,
// so a test shows the whole fixture next to what it checks.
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

#include "headless/headless_runtime.h"

namespace orbit::testing {

class SceneFixture {
 public:
  // Writes `scene_json` as the file of a scene named `name` and loads it.
  // Extra files (includes) are written beside it first.
  SceneFixture(const std::string& scene_json,
               std::function<void(TypeRegistry&)> register_types = {},
               std::vector<std::pair<std::string, std::string>> extra_files = {},
               const std::string& name = "TestScene") {
    make_dir();
    for (auto& [file, text] : extra_files) write(file, text);
    write("scene.json", scene_json);
    start({{name, dir_ / "scene.json"}}, std::move(register_types));
  }
  // Several scenes (name and JSON text each), so that scene changes really
  // happen; the first one is loaded now.
  SceneFixture(std::vector<std::pair<std::string, std::string>> scenes,
               std::function<void(TypeRegistry&)> register_types) {
    make_dir();
    std::vector<SceneEntry> entries;
    for (auto& [name, text] : scenes) {
      write(name + ".json", text);
      entries.push_back({name, dir_ / (name + ".json")});
    }
    start(std::move(entries), std::move(register_types));
  }
  ~SceneFixture() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool loaded() const { return loaded_; }
  const std::vector<SceneError>& errors() const { return errors_; }
  std::string error_text() const {
    std::string out;
    for (const auto& e : errors_) out += e.to_string() + "\n";
    return out;
  }
  HeadlessRuntime& runtime() { return *runtime_; }
  Scene& scene() { return runtime_->scene(); }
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
  const std::string& scene_name() { return scene().name(); }
  bool active(const std::string& path) { return object(path).active_self(); }
  // Runs in the draw phase of every frame, after the frame's work and before
  // a requested scene change replaces the scene: what the player last saw.
  void on_draw(std::function<void(Scene&)> hook) {
    runtime_->game().set_draw_hook(std::move(hook));
  }
  const std::vector<std::string>& log() { return runtime_->log().lines(); }
  void frame(bool tap = false) { runtime_->frame(tap); }
  void frames(int n) { runtime_->frames(n); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  void make_dir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("orbit-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
  }
  void start(std::vector<SceneEntry> entries, std::function<void(TypeRegistry&)> register_types) {
    RuntimeOptions options;
    options.register_types = std::move(register_types);
    const std::string first = entries.front().name;
    runtime_ =
        std::make_unique<HeadlessRuntime>(std::move(options), SceneCatalog::of(std::move(entries)));
    loaded_ = runtime_->game().load(first, &errors_);
  }
  void write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories((dir_ / file).parent_path());
    std::ofstream(dir_ / file) << text;
  }

  std::filesystem::path dir_;
  std::unique_ptr<HeadlessRuntime> runtime_;
  std::vector<SceneError> errors_;
  bool loaded_ = false;
};

}  // namespace orbit::testing
