// The contact sheet of the endless autoplay: frames shrunk by block means,
// laid out in rows in the order they came, frames of another size refused.
#include "endless_autoplay/contact_sheet.h"

#include <gtest/gtest.h>

namespace orbit {
namespace {

// A frame of one colour, with its top left pixel marked.
Image frame(int width, int height, uint32_t colour, uint32_t mark) {
  Image image{width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
  image.rgba[0] = mark;
  return image;
}

TEST(ContactSheet, ShrinksEachFrameAndLaysThemOutInRows) {
  ContactSheet sheet(2, 2);
  const uint32_t red = pack_rgba(200, 0, 0, 255), green = pack_rgba(0, 200, 0, 255),
                 blue = pack_rgba(0, 0, 200, 255);
  ASSERT_TRUE(sheet.add(frame(40, 60, red, pack_rgba(0, 0, 0, 255))));
  ASSERT_TRUE(sheet.add(frame(40, 60, green, green)));
  ASSERT_TRUE(sheet.add(frame(40, 60, blue, blue)));
  EXPECT_FALSE(sheet.add(frame(60, 40, red, red))) << "another size";
  EXPECT_EQ(sheet.frames(), 3u);

  const Image s = sheet.compose();
  // Two columns of 20x30 thumbnails, two rows, 12 pixels around and between.
  ASSERT_EQ(s.width, 12 + 2 * (20 + 12));
  ASSERT_EQ(s.height, 12 + 2 * (30 + 12));
  EXPECT_EQ(s.at(12 + 5, 12 + 5), red);
  EXPECT_EQ(s.at(12 + 32 + 5, 12 + 5), green);
  EXPECT_EQ(s.at(12 + 5, 12 + 42 + 5), blue) << "the third frame starts the second row";
  EXPECT_EQ(s.at(12 + 32 + 5, 12 + 42 + 5), s.at(0, 0)) << "no fourth frame";
  EXPECT_NE(s.at(0, 0), red);
  // The marked pixel is one of the four its thumbnail pixel is the mean of.
  EXPECT_EQ(s.at(12, 12), pack_rgba(150, 0, 0, 255));
  EXPECT_EQ(s.at(12 + 19, 12 + 29), red) << "the thumbnail's last pixel";
}

TEST(ContactSheet, NoFramesGiveNoPicture) {
  const Image s = ContactSheet(5, 2).compose();
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
}

}  // namespace
}  // namespace orbit
