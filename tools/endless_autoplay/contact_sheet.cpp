// The contact sheet; see contact_sheet.h.
#include "endless_autoplay/contact_sheet.h"

#include <algorithm>
#include <cstddef>

namespace orbit {

namespace {

// Collects equally sized frames as reduced copies and pastes them onto one background in the order
// they were added. add() shrinks a frame at once, so its full-size pixels are not kept here, and
// the first accepted frame fixes the size for the rest. compose() relies on that: it measures one
// thumbnail and uses that size for the whole grid.
constexpr int kMargin = 12;
constexpr uint32_t kSheetColour = pack_rgba(12, 10, 24, 255);

Image shrunk(const Image& frame, int shrink) {
  Image out;
  // Whole division drops the remainder: a width of 541 at shrink 2 gives 270, and the last column
  // is not read.
  out.width = frame.width / shrink;
  out.height = frame.height / shrink;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height);
  const uint32_t n = static_cast<uint32_t>(shrink * shrink);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Each channel is summed by itself, since adding packed pixels would let one channel carry
      // into the next.
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < shrink; ++dy)
        for (int dx = 0; dx < shrink; ++dx) {
          const uint32_t p = frame.at(x * shrink + dx, y * shrink + dy);
          for (int c = 0; c < 4; ++c) sum[c] += p >> (8 * c) & 0xFFu;
        }
      out.rgba[static_cast<size_t>(y) * out.width + x] =
          pack_rgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
    }
  return out;
}

}  // namespace

// Both values serve as divisors later, so neither may be below 1.
ContactSheet::ContactSheet(int columns, int shrink)
    : columns_(std::max(1, columns)), shrink_(std::max(1, shrink)) {}

bool ContactSheet::add(const Image& frame) {
  if (frame.width < shrink_ || frame.height < shrink_) return false;
  if (thumbnails_.empty()) {
    frame_width_ = frame.width;
    frame_height_ = frame.height;
  } else if (frame.width != frame_width_ || frame.height != frame_height_) {
    return false;
  }
  thumbnails_.push_back(shrunk(frame, shrink_));
  return true;
}

Image ContactSheet::compose() const {
  Image sheet;
  if (thumbnails_.empty()) return sheet;
  const int w = thumbnails_.front().width, h = thumbnails_.front().height;
  const int count = static_cast<int>(thumbnails_.size());
  const int columns = std::min(columns_, count);
  // Rounds up so that a part-filled last row gets its space: 7 thumbnails in 5 columns give (7 +
  // 4) / 5 = 2 rows.
  const int rows = (count + columns - 1) / columns;
  sheet.width = kMargin + columns * (w + kMargin);
  sheet.height = kMargin + rows * (h + kMargin);
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height, kSheetColour);
  for (int i = 0; i < count; ++i) {
    const int left = kMargin + (i % columns) * (w + kMargin);
    const int top = kMargin + (i / columns) * (h + kMargin);
    const Image& t = thumbnails_[static_cast<size_t>(i)];
    for (int y = 0; y < h; ++y)
      std::copy_n(t.rgba.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                  sheet.rgba.begin() + static_cast<std::ptrdiff_t>(top + y) * sheet.width + left);
  }
  return sheet;
}

}  // namespace orbit
