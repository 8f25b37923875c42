// The menu's exchange with the records server: the endless rating, run as
// the records client's GetRecords routine owned by this menu. Its accepted
// reply goes to show_endless_board(); a failed one leaves the record-holder
// labels as they are. A fetch still waiting when the menu is left is
// abandoned with the scene.
#include <memory>

#include "frontend/menu_routines.h"
#include "frontend/menu_script.h"

namespace orbit {

void menu_script::fetch_endless_board() {
  start_routine(std::make_unique<records::GetRecords<menu_script>>(*this));
}

}  // namespace orbit
