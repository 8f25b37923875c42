// BoardStatus; see board_status.h.
#include "records/board_status.h"

#include "engine/components/ui_vertical_layout.h"
#include "engine/scene_object.h"

namespace orbit::records {
namespace {

// Switches a board's containers between loading, loaded and offline rows, skipping null ones.
// Fetch numbers from fetching() decide in answered() which reply may be drawn, and the first
// accepted reply ends the loading and offline states for good.
void mark(const Boards& boards, UiVerticalLayout::Rows rows) {
  for (SceneObject* board : boards)
    if (UiVerticalLayout* stack = board ? board->get<UiVerticalLayout>() : nullptr)
      stack->set_rows(rows);
}

}  // namespace

uint64_t BoardStatus::fetching(const Boards& boards) {
  if (!any_answer_) mark(boards, UiVerticalLayout::Rows::loading);
  return ++started_;
}

bool BoardStatus::answered(uint64_t fetch, const Boards& boards) {
  // With fetches 1 and 2 started, answer 2 sets drawn_ to 2 and a later answer 1 is dropped.
  if (fetch < drawn_) return false;
  drawn_ = fetch;
  any_answer_ = true;
  offline_ = false;
  mark(boards, UiVerticalLayout::Rows::loaded);
  return true;
}

void BoardStatus::failed(const Boards& boards) {
  if (any_answer_) return;
  offline_ = true;
  mark(boards, UiVerticalLayout::Rows::offline);
}

}  // namespace orbit::records
