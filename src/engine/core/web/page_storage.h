// The browser page keeps the settings folder in memory and copies it to the
// browser's persistent storage (IndexedDB) when asked (app/web/pre.js). The
// browser build's file writers ask right after each file they replace, so a
// write is on its way to storage within the call that made it; the page
// runs one copy at a time and another after it when more came meanwhile.
#pragma once

namespace orbit::web {

void save_page_storage();

}  // namespace orbit::web
