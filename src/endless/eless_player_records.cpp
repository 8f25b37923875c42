// The endless hero's exchanges with the records server: submitting a new
// best and fetching the endless board. They belong with the request routines
// of the records client; until those are wired here, neither exchange is
// made and the game plays on without them (the local best is kept all the
// same, and the board shows what the scene holds).
#include "endless/eless_player_script.h"

namespace orbit {

void eless_player_script::submit_edless_record(int32_t score) {
  (void)score;
}

void eless_player_script::fetch_edless_board() {}

}  // namespace orbit
