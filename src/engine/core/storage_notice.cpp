// The storage fault notice's timing; see storage_notice.h.
#include "engine/storage_notice.h"

#include <algorithm>

namespace orbit {

void StorageNotice::advance(const std::string& fault, float dt) {
  if (!shown_) {
    if (fault.empty()) return;
    shown_ = true;
    text_ = fault;
    left_ = kSeconds;
    return;
  }
  left_ = std::max(0.0f, left_ - dt);
}

float StorageNotice::alpha() const {
  if (!visible()) return 0;
  return std::min(1.0f, left_ / kFadeSeconds);
}

}  // namespace orbit
