// Test helper: stores values in a loop as fast as the disk takes them, until
// it is killed. Each round writes a counter, the same counter as text and
// as a float, and a long text built from it, so a reader can tell a file
// that mixes two rounds (or is torn) from a whole one. It writes one byte to
// stdout once its first round is on disk, so the killer knows it is busy.
//
// usage: settings_writer_child FILE
#include <unistd.h>

#include <string>

#include "engine/log.h"
#include "engine/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  orbit::Log log(false);
  orbit::SettingsStore store = orbit::SettingsStore::open(argv[1], log);
  int32_t counter = store.get_int("counter");
  for (bool first = true;; first = false) {
    ++counter;
    const std::string text = std::to_string(counter);
    store.set_int("counter", counter);
    store.set_string("mirror", text);
    store.set_float("float_mirror", static_cast<float>(counter));
    std::string padding;
    while (padding.size() < 8192) padding += text + ",";
    store.set_string("padding", padding);
    store.flush();
    if (first && ::write(STDOUT_FILENO, "!", 1) != 1) return 1;
  }
}
