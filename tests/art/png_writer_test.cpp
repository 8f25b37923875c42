// The PNG writer: the file is a well-formed 8-bit RGBA PNG (chunk layout,
// lengths and checksums, the header's size and format), libpng reads it back
// to the very pixels written (straight alpha, the colour under transparent
// pixels kept), and a failure to write names the path.
#include "engine/art/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orbit {
namespace {

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Scrambled colours (so the compressed stream of a large image spans several
// chunks), a third of the pixels transparent yet coloured.
Image test_image(int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  for (uint32_t i = 0; i < static_cast<uint32_t>(width * height); ++i) {
    const uint32_t h = i * 2654435761u;
    img.rgba.push_back(pack_rgba(h >> 24, h >> 16, h >> 8, i % 3 == 0 ? 0 : h >> 4));
  }
  return img;
}

// The chunk types of a PNG file in order, each chunk's length and checksum
// checked on the way.
std::vector<std::string> chunk_types(const std::vector<uint8_t>& png) {
  std::vector<std::string> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = read32(png, at);
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "a chunk runs past the end of the file";
      break;
    }
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    EXPECT_EQ(read32(png, at + 8 + length), crc32(&png[at + 4], length + 4)) << type;
    chunks.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

// The pixels libpng decodes from `png`, as 8-bit RGBA; no pixels when it
// refuses the file.
Image read_back(const std::vector<uint8_t>& png) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) {
    ADD_FAILURE() << "libpng: " << reader.message;
    return {};
  }
  reader.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng: " << reader.message;
    return {};
  }
  Image img;
  img.width = static_cast<int>(reader.width);
  img.height = static_cast<int>(reader.height);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    img.rgba.push_back(pack_rgba(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]));
  return img;
}

TEST(PngWriter, EncodesAWellFormedRgbaPng) {
  std::vector<uint8_t> png = encode_png(test_image(37, 11));
  const std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GT(png.size(), 33u);
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  const std::vector<std::string> chunks = chunk_types(png);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  EXPECT_NE(std::find(chunks.begin(), chunks.end(), "IDAT"), chunks.end());
  EXPECT_EQ(read32(png, 16), 37u);  // width
  EXPECT_EQ(read32(png, 20), 11u);  // height
  EXPECT_EQ(png[24], 8);            // bits per channel
  EXPECT_EQ(png[25], 6);            // RGBA
  EXPECT_EQ(png[28], 0);            // not interlaced
}

TEST(PngWriter, ReadsBackToTheSamePixels) {
  struct Case {
    int width, height;
    bool several_idat;
  };
  // One pixel, a thin strip, and a screen-sized picture whose compressed
  // stream spans several IDAT chunks.
  for (const Case c : {Case{1, 1, false}, Case{300, 2, false}, Case{540, 960, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Image written = test_image(c.width, c.height);
    const std::vector<uint8_t> png = encode_png(written);
    if (c.several_idat) {
      const std::vector<std::string> chunks = chunk_types(png);
      EXPECT_GT(std::count(chunks.begin(), chunks.end(), "IDAT"), 1);
    }
    const Image read = read_back(png);
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    EXPECT_TRUE(read.rgba == written.rgba) << "pixels differ";
  }
}

TEST(PngWriter, WritesTheFileItEncodes) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("png_writer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ".png");
  const Image written = test_image(64, 48);
  PngWriteResult result = write_png(path.string(), written);
  ASSERT_TRUE(result.ok) << result.message;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  EXPECT_EQ(file, encode_png(written));
  EXPECT_TRUE(read_back(file).rgba == written.rgba);
}

TEST(PngWriter, FailureNamesThePath) {
  Image img{1, 1, {pack_rgba(1, 2, 3, 4)}};
  PngWriteResult result = write_png("/nonexistent-dir/sheet.png", img);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("/nonexistent-dir/sheet.png"), std::string::npos);

  PngWriteResult empty = write_png("/tmp/empty.png", Image{});
  EXPECT_FALSE(empty.ok);
  EXPECT_NE(empty.message.find("/tmp/empty.png"), std::string::npos);
  EXPECT_TRUE(encode_png(Image{2, 2, {pack_rgba(1, 2, 3, 4)}}).empty()) << "wrong pixel count";
}

}  // namespace
}  // namespace orbit
