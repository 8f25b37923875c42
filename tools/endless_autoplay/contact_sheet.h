// A contact sheet: frames of a run, shrunk and laid out left to right, top
// to bottom, on one picture. The endless autoplay makes one of its run so
// that the framing of many planets can be checked at a glance.
#pragma once

#include <string>
#include <vector>

#include "engine/art/image.h"

namespace orbit {

class ContactSheet {
 public:
  // Each frame is shrunk by `shrink` (a whole factor, each thumbnail pixel
  // the mean of a shrink x shrink block) and placed `columns` to a row.
  ContactSheet(int columns, int shrink);

  // Frames of one size only: a frame of another size is refused (false).
  bool add(const Image& frame);
  size_t frames() const { return thumbnails_.size(); }
  // The sheet, with a margin around and between the thumbnails; empty
  // (0 x 0) when no frame was added.
  Image compose() const;

 private:
  int columns_;
  int shrink_;
  int frame_width_ = 0, frame_height_ = 0;
  std::vector<Image> thumbnails_;
};

}  // namespace orbit
