// PNG through libpng's simplified writer, into memory: the caller decides
// where the bytes go, and a failure is a message, never a longjmp through
// our frames. The first write is given a buffer a little larger than the raw
// pixels, which every real image fits; libpng reports the size it needs when
// one does not, and the write is made again with that.
#include "engine/art/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orbit {
namespace {

bool has_pixels(const Image& image) {
  return image.width > 0 && image.height > 0 &&
         image.rgba.size() == static_cast<size_t>(image.width) * image.height;
}

// R, G, B, A bytes per pixel in file order, whatever the machine's byte order.
std::vector<uint8_t> rgba_bytes(const Image& image) {
  std::vector<uint8_t> bytes(image.rgba.size() * 4);
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    const uint32_t p = image.rgba[i];
    bytes[i * 4 + 0] = red_of(p);
    bytes[i * 4 + 1] = green_of(p);
    bytes[i * 4 + 2] = blue_of(p);
    bytes[i * 4 + 3] = alpha_of(p);
  }
  return bytes;
}

// Encodes into `out`; on failure returns libpng's message.
std::string encode(const Image& image, std::vector<uint8_t>& out) {
  const std::vector<uint8_t> pixels = rgba_bytes(image);
  png_alloc_size_t size = pixels.size() + pixels.size() / 8 + 4096;
  for (int attempt = 0; attempt < 2; ++attempt) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    out.resize(size);
    const png_alloc_size_t capacity = size;
    if (png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
      out.resize(size);
      return {};
    }
    if (size <= capacity) {
      out.clear();
      return png.message[0] ? png.message : "libpng refused the image";
    }
  }
  out.clear();
  return "libpng kept asking for a larger buffer";
}

}  // namespace

std::vector<uint8_t> encode_png(const Image& image) {
  std::vector<uint8_t> bytes;
  if (has_pixels(image)) encode(image, bytes);
  return bytes;
}

PngWriteResult write_png(const std::string& path, const Image& image) {
  if (!has_pixels(image))
    return {false, "cannot write " + path + ": the image has no pixels or a wrong pixel count"};
  std::vector<uint8_t> bytes;
  if (const std::string refused = encode(image, bytes); !refused.empty())
    return {false, "cannot write " + path + ": " + refused};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {false, "cannot open " + path + " for writing: " + std::strerror(errno)};
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  const bool closed = std::fclose(f) == 0;
  if (written != bytes.size() || !closed) return {false, "cannot write " + path + ": disk full?"};
  return {true, {}};
}

}  // namespace orbit
