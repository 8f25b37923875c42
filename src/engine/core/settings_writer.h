// Where the settings store's values go to be kept: the store hands over a
// whole copy of its values and never waits for the disk; a writer keeps the
// newest copy it was given. A copy not yet written when a newer one arrives
// is dropped, so a burst of changes costs one write. The store hands over a
// copy only when the writer is ready for one, so values that change every
// frame cost one copy per write, not one per frame.
//
// The desktop and phone builds write the settings file on a thread of their
// own (make_file_writer); a build without threads supplies its own writer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings_codec.h"

namespace orbit {

class SettingsWriter {
 public:
  // Writes what it still holds before it goes.
  virtual ~SettingsWriter() = default;

  // Never blocks on the disk.
  virtual void submit(SettingsValues values) = 0;
  // No copy is waiting to be written: a new one would not be dropped.
  virtual bool ready() const = 0;
  // Returns once every copy submitted before the call is written (or its
  // write has failed). Safe from any thread.
  virtual void wait() = 0;
  // One line for each write that failed since the last call, for the
  // caller's log (the writer never logs itself: the log is the main
  // thread's).
  virtual std::vector<std::string> take_problems() = 0;
};

// Replaces `file` atomically (settings_file.h) on a background thread.
std::unique_ptr<SettingsWriter> make_file_writer(std::filesystem::path file);

}  // namespace orbit
