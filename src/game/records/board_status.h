// What a rating board tells the player about its rows, and which reply it
// draws. A board is filled from the records server's replies; while it has
// no rows it says why: its rows are on their way (until the first reply),
// the server could not be reached (a fetch failed before any reply came),
// or nobody has a record yet (a reply came with none). A failed fetch after
// an accepted reply changes nothing: the board keeps what it showed.
//
// Several fetches of one board may be in flight at once (a run's start, a
// win, a submission's answer); the board draws the reply of the fetch
// started last among those answered so far, never an older one that
// happened to arrive later, so that a board fetched after a submission's
// answer cannot be overwritten by one fetched before it.
#pragma once

#include <cstdint>
#include <vector>

namespace orbit {
class SceneObject;
}  // namespace orbit

namespace orbit::records {

// A board's containers (each with a UiVerticalLayout).
using Boards = std::vector<SceneObject*>;

class BoardStatus {
 public:
  // A fetch starts; returns its number, to be handed back with its outcome.
  uint64_t fetching(const Boards& boards);
  // A reply was accepted: true when it is to be drawn (no fetch started
  // after it has been drawn already).
  bool answered(uint64_t fetch, const Boards& boards);
  void failed(const Boards& boards);
  // A fetch failed and no reply has come yet: the board says it is offline.
  bool offline() const { return offline_; }

 private:
  uint64_t started_ = 0;
  uint64_t drawn_ = 0;
  bool any_answer_ = false;
  bool offline_ = false;
};

}  // namespace orbit::records
