// A synthesised sound clip as the sound output plays it, and the source it
// asks for clips by name. The game's own clips live above the engine and
// hand themselves to the output as a ClipSource.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbit {

struct Clip {
  int sample_rate = 44100;
  std::vector<int16_t> samples;  // mono
  bool loop_friendly = false;

  float seconds() const { return static_cast<float>(samples.size()) / sample_rate; }
};

class ClipSource {
 public:
  virtual ~ClipSource() = default;
  // The clip of that name, or nullptr; it lives as long as the source.
  virtual const Clip* find(std::string_view name) const = 0;
  // Every clip the source has, in its own order.
  virtual std::vector<std::string> names() const = 0;
};

}  // namespace orbit
