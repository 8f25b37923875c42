// Builds without libpng (the browser, whose page takes its pictures from the
// canvas, and the ARM64 runner) leave writing PNG files out and say so.
#include "engine/art/png_writer.h"

namespace orbit {

std::vector<uint8_t> encode_png(const Image&) {
  return {};
}

PngWriteResult write_png(const std::string& path, const Image&) {
  return {false, path + ": PNG files cannot be written in this build (no libpng)"};
}

}  // namespace orbit
