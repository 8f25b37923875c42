// The menu's records exchange: the endless rating for the record holder's
// labels (records/routines.h says how routines run and are owned).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/routines.h"

namespace orbit {
class menu_script;
}  // namespace orbit

namespace orbit::records {

// Menu: the reply becomes `response` and the record holder's two labels.
template <>
class GetRecords<menu_script> final : public OwnedExchangeRoutine<menu_script> {
 public:
  explicit GetRecords(menu_script& owner);

 private:
  std::unique_ptr<WebRequest> build_request() override;
  void success_action(const WebRequest& reply) override;
};

}  // namespace orbit::records
