// The browser build has no threads: its files live in the page's in-memory
// file system, so a submit replaces the file at once and asks the page to
// save it to IndexedDB (page_storage.h). No disk is waited for.
#include <utility>

#include "engine/file_replacer.h"
#include "engine/settings_file.h"
#include "engine/web/page_storage.h"

namespace orbit {

struct FileReplacer::State {
  std::vector<std::string> problems;
};

FileReplacer::FileReplacer() : state_(std::make_unique<State>()) {}
FileReplacer::~FileReplacer() = default;

void FileReplacer::submit(std::filesystem::path file, std::string contents) {
  std::string why;
  if (settings_file::replace(file, contents, why))
    web::save_page_storage();
  else
    state_->problems.push_back("cannot save " + file.string() + ": " + why);
}

void FileReplacer::wait() {}

std::vector<std::string> FileReplacer::take_problems() {
  return std::exchange(state_->problems, {});
}

}  // namespace orbit
