// The PNG writer: the file is a well-formed PNG (chunk layout, lengths and
// checksums, the header's size and format) and a failure to write names the
// path.
#include "engine/art/png_writer.h"

#include <gtest/gtest.h>

#include <array>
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

TEST(PngWriter, EncodesAWellFormedRgbaPng) {
  Image img;
  img.width = 37;
  img.height = 11;
  for (int i = 0; i < img.width * img.height; ++i)
    img.rgba.push_back(pack_rgba(i * 7, i * 3, 255 - i, i % 2 ? 255 : 0));
  std::vector<uint8_t> png = encode_png(img);
  const std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GT(png.size(), 8u);
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<std::string> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    uint32_t length = read32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    std::string type(png.begin() + at + 4, png.begin() + at + 8);
    EXPECT_EQ(read32(png, at + 8 + length), crc32(&png[at + 4], length + 4)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(read32(png, at + 8), 37u);
      EXPECT_EQ(read32(png, at + 12), 11u);
      EXPECT_EQ(png[at + 16], 8);  // bits per channel
      EXPECT_EQ(png[at + 17], 6);  // RGBA
    }
    chunks.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PngWriter, FailureNamesThePath) {
  Image img{1, 1, {pack_rgba(1, 2, 3, 4)}};
  PngWriteResult result = write_png("/nonexistent-dir/sheet.png", img);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("/nonexistent-dir/sheet.png"), std::string::npos);
  EXPECT_FALSE(write_png("/tmp/empty.png", Image{}).ok);
}

}  // namespace
}  // namespace orbit
