// The menu's exchange with the records server: the endless rating, whose
// accepted reply show_endless_board() draws. It belongs with the request
// routines of the records client; until one is wired here no request is
// made, and the record-holder labels keep the scene's text, just as they do
// when the exchange fails.
#include "frontend/menu_script.h"

namespace orbit {

void menu_script::fetch_endless_board() {}

}  // namespace orbit
