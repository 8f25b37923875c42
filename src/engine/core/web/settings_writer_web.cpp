// The browser build's settings writer: the page has no threads, and its
// settings file lives in memory (the page copies it to IndexedDB after each
// write, page_storage.h), so the write is made at once, within the frame
// that hands it over.
#include <utility>

#include "engine/settings_file.h"
#include "engine/settings_writer.h"
#include "engine/web/page_storage.h"

namespace orbit {
namespace {

class InlineFileWriter final : public SettingsWriter {
 public:
  explicit InlineFileWriter(std::filesystem::path file) : file_(std::move(file)) {}

  void submit(SettingsValues values) override {
    std::string why;
    if (settings_file::replace(file_, encode_settings(values), why))
      web::save_page_storage();
    else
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
  return std::make_unique<InlineFileWriter>(std::move(file));
}

}  // namespace orbit
