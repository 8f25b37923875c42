// Small files kept beside the settings (a level's best run, say) replaced
// off the frame: the caller hands over a file's whole new contents and
// never waits for the disk. Each write is the settings file's atomic
// replace (settings_file.h: temporary file, fsync, rename, directory sync),
// so a crash leaves the old contents or the new ones, never a torn file.
// A newer text for a file still waiting replaces the older one, so a burst
// costs one write per file.
//
// Main thread only, like the settings store; the writes run on one thread
// of their own, started with the first submit.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orbit {

class FileReplacer {
 public:
  FileReplacer();
  // Writes what it still holds before it goes.
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // Never blocks on the disk.
  void submit(std::filesystem::path file, std::string contents);
  // Returns once every file submitted before the call is written (or its
  // write has failed).
  void wait();
  // One line for each write that failed since the last call, for the
  // caller's log.
  std::vector<std::string> take_problems();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orbit
