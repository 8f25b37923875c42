// PNG encoding of an Image through libpng: ordinary 8-bit RGBA PNG that
// every viewer reads, for the contact sheet and the game's screenshots.
// Pixels are written as they are (straight alpha, and the colour of fully
// transparent pixels kept), so a file reads back to the same Image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/art/image.h"

namespace orbit {

// The PNG file's bytes; empty when the image has no pixels, a pixel count
// that does not match its size, or libpng refuses it.
std::vector<uint8_t> encode_png(const Image& image);

struct PngWriteResult {
  bool ok = false;
  std::string message;  // what failed and where, when !ok
};
PngWriteResult write_png(const std::string& path, const Image& image);

}  // namespace orbit
