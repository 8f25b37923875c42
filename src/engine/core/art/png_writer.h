// PNG encoding of an Image with our own deflate (fixed Huffman codes over a
// hash-chain LZ77), so the contact sheet and the game's screenshots need no
// zlib. The output is ordinary 8-bit RGBA PNG that every viewer reads; the
// compression is a little behind zlib's, which is fine for sheets and
// screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/art/image.h"

namespace orbit {

std::vector<uint8_t> encode_png(const Image& image);

struct PngWriteResult {
  bool ok = false;
  std::string message;  // what failed and where, when !ok
};
PngWriteResult write_png(const std::string& path, const Image& image);

}  // namespace orbit
