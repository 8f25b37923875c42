// The browser build has no threads (a std::thread there throws at start):
// its settings file lives in the page's in-memory file system, which the
// page saves to IndexedDB on its own, so the writer replaces the file at
// once on submit. No disk is waited for.
#include <utility>

#include "engine/settings_file.h"
#include "engine/settings_writer.h"

namespace orbit {
namespace {

class InPlaceWriter final : public SettingsWriter {
 public:
  explicit InPlaceWriter(std::filesystem::path file) : file_(std::move(file)) {}

  void submit(SettingsValues values) override {
    std::string why;
    if (!settings_file::replace(file_, encode_settings(values), why))
      problems_.push_back("cannot save " + file_.string() + ": " + why);
  }
  bool ready() const override { return true; }
  void wait() override {}
  std::vector<std::string> take_problems() override { return std::exchange(problems_, {}); }

 private:
  const std::filesystem::path file_;
  std::vector<std::string> problems_;
};

}  // namespace

std::unique_ptr<SettingsWriter> make_file_writer(std::filesystem::path file) {
  return std::make_unique<InPlaceWriter>(std::move(file));
}

}  // namespace orbit
