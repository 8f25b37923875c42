// orbithop-determinism: plays runs given by their inputs (input_run.h) and
// prints each run's hash, for the determinism test to compare across
// targets. It needs nothing but the C++ library, so that every target
// builds it: natively, for ARM64 (scripts/build-determinism-runner arm64) and as a Node
// program from the browser build.
//
//   orbithop-determinism --scenes DIR [--every N] [--shard K/N] RUNS
//
// One line per run: "NAME CHAIN" (the chain of every frame's hash, 16 hex
// digits), and with --every N, "NAME @F HASH" after every N-th frame, F
// frames after the load (as orbithop-sim's --hash-every counts them).
// --shard K/N plays only the runs whose line number is K modulo N.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "determinism/input_run.h"
#include "engine/scene_catalog.h"

namespace {

int usage(const char* why) {
  std::cerr << "orbithop-determinism: " << why
            << "\nusage: orbithop-determinism --scenes DIR [--every N] [--shard K/N] RUNS\n";
  return 2;
}

std::string hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenes, file;
  long long every = 0, shard = 0, shards = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--scenes" && has_value) {
      scenes = argv[++i];
    } else if (arg == "--every" && has_value) {
      every = std::atoll(argv[++i]);
      if (every <= 0) return usage("--every takes a whole number above 0");
    } else if (arg == "--shard" && has_value) {
      if (std::sscanf(argv[++i], "%lld/%lld", &shard, &shards) != 2 || shards < 1 || shard < 0 ||
          shard >= shards)
        return usage("--shard takes K/N with 0 <= K < N");
    } else if (file.empty() && arg[0] != '-') {
      file = arg;
    } else {
      return usage(("unknown or incomplete argument '" + arg + "'").c_str());
    }
  }
  if (scenes.empty() || file.empty()) return usage("give --scenes DIR and a RUNS file");
  std::ifstream in(file);
  if (!in) return usage(("cannot read " + file).c_str());

  std::string line, error;
  const auto catalog = orbit::SceneCatalog::open(scenes, error);
  if (!catalog) return usage(error.c_str());
  for (long long number = 0; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#' || number % shards != shard) continue;
    const auto run = orbit::determinism::parse_input_run(line, error);
    const auto hashes =
        run ? orbit::determinism::play_input_run(*catalog, *run, every, error) : std::nullopt;
    if (!hashes) {
      std::cerr << "orbithop-determinism: " << file << ":" << number + 1 << ": " << error << "\n";
      return 2;
    }
    std::cout << run->name << " " << hex(hashes->chain) << "\n";
    for (size_t k = 0; k < hashes->sampled.size(); ++k)
      std::cout << run->name << " @" << (k + 1) * every << " " << hex(hashes->sampled[k]) << "\n";
  }
  return 0;
}
