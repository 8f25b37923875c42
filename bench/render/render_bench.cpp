// What drawing costs, as ratios against a baseline measured in the same run:
// clearing and presenting an empty 1080x1920 frame on SDL's software
// renderer. Against it: one frame of the demo scene drawn on that renderer
// (textures already uploaded, as in play), and the generation of every
// sprite of the art library (paid once at start). The baseline is bare SDL,
// so this benchmark includes SDL itself; the scene side goes through the
// engine's renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "backends/offscreen/offscreen.h"
#include "backends/render/scene_renderer.h"
#include "build_settings.h"
#include "engine/components/button.h"
#include "content/art/sprite_library.h"
#include "headless/headless_runtime.h"
#include "registry/game_types.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kW = 1080, kH = 1920;

struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

void BM_Baseline_ClearAndPresent(benchmark::State& state) {
  Target t;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(t.renderer, 5, 4, 16, 255);
    SDL_RenderClear(t.renderer);
    SDL_RenderPresent(t.renderer);
    benchmark::DoNotOptimize(t.surface->pixels);
  }
}
BENCHMARK(BM_Baseline_ClearAndPresent)->Unit(benchmark::kMillisecond);

void BM_DrawDemoSceneFrame(benchmark::State& state) {
  orbit::RuntimeOptions options;
  options.scenes_dir = std::string(orbit::build::source_dir) + "/scenes";
  options.register_types = orbit::register_game_types;
  std::string error;
  auto runtime = orbit::HeadlessRuntime::create(options, error);
  if (!runtime || !runtime->game().load("DemoScene")) {
    state.SkipWithError(("the demo scene does not load: " + error).c_str());
    return;
  }
  runtime->frames(60);
  const orbit::SpriteLibrary sprites(orbit::kArtSeed);
  Target t;
  orbit::render::SceneRenderer drawer(t.renderer, sprites, nullptr, orbit::build::font_path,
                                      t.surface);
  const orbit::render::Viewport viewport(kW, kH);
  drawer.draw(runtime->scene(), viewport);  // uploads the textures once
  for (auto _ : state) {
    drawer.draw(runtime->scene(), viewport);
    SDL_RenderPresent(t.renderer);
    drawer.end_frame();
    benchmark::DoNotOptimize(t.surface->pixels);
  }
}
BENCHMARK(BM_DrawDemoSceneFrame)->Unit(benchmark::kMillisecond);

// One frame of a run in play at 1080x1920 on the software renderer: the
// run is started with its start button, as a player starts it, and the
// scene steps a frame between draws (untimed), so the backdrop turns and
// moves with the camera as it does in play.
void draw_run(benchmark::State& state, const char* scene, const char* start_button) {
  orbit::RuntimeOptions options;
  options.scenes_dir = std::string(orbit::build::source_dir) + "/scenes";
  options.register_types = orbit::register_game_types;
  std::string error;
  auto runtime = orbit::HeadlessRuntime::create(options, error);
  if (!runtime || !runtime->game().load(scene)) {
    state.SkipWithError((std::string(scene) + " does not load: " + error).c_str());
    return;
  }
  runtime->frames(30);
  orbit::SceneObject* start = runtime->scene().find_path(start_button);
  orbit::Button* button = start ? start->get<orbit::Button>() : nullptr;
  if (!button || !button->press()) {
    state.SkipWithError((std::string(start_button) + " does not start the run").c_str());
    return;
  }
  runtime->frames(45);
  const orbit::SpriteLibrary sprites(orbit::kArtSeed);
  Target t;
  orbit::render::SceneRenderer drawer(t.renderer, sprites, nullptr, orbit::build::font_path,
                                      t.surface);
  const orbit::render::Viewport viewport(kW, kH);
  drawer.draw(runtime->scene(), viewport);  // uploads the textures once
  drawer.end_frame();
  for (auto _ : state) {
    state.PauseTiming();
    runtime->frames(1);
    state.ResumeTiming();
    drawer.draw(runtime->scene(), viewport);
    SDL_RenderPresent(t.renderer);
    drawer.end_frame();
    benchmark::DoNotOptimize(t.surface->pixels);
  }
}
void BM_DrawLevelRunFrame(benchmark::State& state) {
  draw_run(state, "LevelGameplayScene", "UI/start_to_play_btn");
}
BENCHMARK(BM_DrawLevelRunFrame)->Unit(benchmark::kMillisecond);
void BM_DrawEndlessRunFrame(benchmark::State& state) {
  draw_run(state, "EdlessModeGameplay", "canvas_intro/start_button");
}
BENCHMARK(BM_DrawEndlessRunFrame)->Unit(benchmark::kMillisecond);

void BM_GenerateArt(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    orbit::SpriteLibrary library(seed++);
    library.generate_all();
    benchmark::DoNotOptimize(library.find("logo"));
  }
}
BENCHMARK(BM_GenerateArt)->Unit(benchmark::kMillisecond);

// Pixels filled by one frame of each scene, as a multiple of the screen,
// drawn at 540x960 after two seconds of play. The frames before it are
// drawn too, as in the window: what the renderer keeps between frames
// counts as it does in play.
void print_screens_filled() {
  constexpr int kSmallW = 540, kSmallH = 960;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kSmallW, kSmallH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  const orbit::SpriteLibrary sprites(orbit::kArtSeed);
  {
    orbit::render::SceneRenderer drawer(renderer, sprites, nullptr, orbit::build::font_path,
                                        surface);
    const orbit::render::Viewport viewport(kSmallW, kSmallH);
    for (const char* scene : {"RegistrationScene", "IntroScen", "MenuScen", "LevelGameplayScene",
                              "EdlessModeGameplay", "DemoScene"}) {
      orbit::RuntimeOptions options;
      options.scenes_dir = std::string(orbit::build::source_dir) + "/scenes";
      options.register_types = orbit::register_game_types;
      std::string error;
      auto runtime = orbit::HeadlessRuntime::create(options, error);
      if (!runtime || !runtime->game().load(scene)) continue;
      runtime->frames(110);
      for (int frame = 0; frame < 10; ++frame) {
        runtime->frames(1);
        drawer.draw(runtime->scene(), viewport);
        drawer.end_frame();
      }
      std::printf("%-44s %8.2f screens\n", (std::string("pixels filled, ") + scene).c_str(),
                  drawer.screens_filled());
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orbit::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("demo scene frame, software 1080x1920", "BM_DrawDemoSceneFrame",
                       "BM_Baseline_ClearAndPresent");
  reporter.print_ratio("art generation, every sprite", "BM_GenerateArt",
                       "BM_Baseline_ClearAndPresent",
                       "under 300 ms at start (see the table above)");
  print_screens_filled();
  benchmark::Shutdown();
  return 0;
}
