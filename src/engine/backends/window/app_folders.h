// The folders the platform gives a windowed program: where it is installed
// and where its settings are kept (SDL's base and preference paths).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orbit::window {

// The folder the program was started from; none when the platform cannot say.
std::optional<std::filesystem::path> program_folder();

// The program's own writable folder for settings, made when missing; none,
// with `error` saying why, when the platform has none to give.
std::optional<std::filesystem::path> settings_folder(std::string& error);

}  // namespace orbit::window
