// A private folder under the system's temporary folder for one fuzzer
// process, removed when the fuzzer exits. Readers that take a path (scene
// files, the settings file) get the fuzzer's bytes written into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace orbit::fuzz {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& what)
      : path_(std::filesystem::temp_directory_path() /
              ("orbit-fuzz-" + what + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(const std::string& name, const uint8_t* data, size_t size) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace orbit::fuzz
