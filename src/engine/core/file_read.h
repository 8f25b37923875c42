// Reading one of the game's files whole (settings, ghosts, scenes, tap
// files) without trusting what sits under its name: it is opened without
// waiting (a FIFO would otherwise block the open until a writer comes),
// refused unless it is a regular file, and never read past a cap the
// caller gives, so a huge or growing file costs neither the start's time
// nor its memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orbit {

enum class ReadOutcome { read, absent, unreadable, too_large };

// Whole file into `text`; `why` says what is wrong when it is unreadable
// (not a regular file, no permission, an I/O error) or holds more than
// `max_bytes`. A missing file (or folder on its path) is absent.
ReadOutcome read_file(const std::filesystem::path& file, std::string& text, std::string& why,
                      size_t max_bytes);

}  // namespace orbit
