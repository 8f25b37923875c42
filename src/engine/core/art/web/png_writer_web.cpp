// The browser build has no libpng: the page takes its pictures from the
// canvas, so writing PNG files is left out and says so.
#include "engine/art/png_writer.h"

namespace orbit {

std::vector<uint8_t> encode_png(const Image&) {
  return {};
}

PngWriteResult write_png(const std::string& path, const Image&) {
  return {false, path + ": PNG files cannot be written in the browser build"};
}

}  // namespace orbit
