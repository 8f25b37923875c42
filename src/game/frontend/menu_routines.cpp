// The menu's routine: the endless rating for the record holder's labels.
#include "frontend/menu_routines.h"

#include "engine/services.h"
#include "frontend/menu_script.h"
#include "records/wire.h"

namespace orbit::records {

GetRecords<menu_script>::GetRecords(menu_script& owner)
    : OwnedExchangeRoutine(owner, Method::get) {}

std::unique_ptr<WebRequest> GetRecords<menu_script>::build_request() {
  return http().get(exchange_address(services().build.records_url, kEndlessRatingScript));
}

void GetRecords<menu_script>::success_action(const WebRequest& reply) {
  // Splits into `response`, sets the name from piece 0 and, when the reply
  // has it, the score from piece 1; a missing piece costs one log line.
  owner().show_endless_board(reply.text());
}

}  // namespace orbit::records
