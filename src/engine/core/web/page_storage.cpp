// Asking the page to save; see page_storage.h.
#include "engine/web/page_storage.h"

#include <emscripten/emscripten.h>

namespace orbit::web {
namespace {

EM_JS(void, page_save_storage, (), {
  if (Module['orbitSaveStorage']) Module['orbitSaveStorage']();
});

}  // namespace

void save_page_storage() {
  page_save_storage();
}

}  // namespace orbit::web
