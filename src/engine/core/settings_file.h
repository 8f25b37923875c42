// The settings file on disk (read with file_read.h): moving a bad one
// aside, and replacing it atomically while keeping the copy it replaces as
// FILE.bak.
//
// A replace never leaves a moment without a complete file: the new text is
// written to a temporary file beside it and synced, the current file is
// hard-linked to FILE.bak, and only then is the temporary renamed over it;
// the directory is synced last, so the renames survive a power cut too. A
// crash at any point leaves the old file or the new one, never a torn one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orbit::settings_file {

// The most a settings file may hold: a few kilobytes in use, so anything
// near this is damage, and reading it must not cost the start seconds.
inline constexpr size_t kMaxSettingsBytes = size_t(1) << 20;

// Renames a bad file to FILE.corrupt (then .corrupt.1, .2 ... so that no
// earlier casualty is overwritten); returns the phrase for the log line.
std::string move_aside(const std::filesystem::path& file);

// False with `why` when the new text could not be put in place; the old
// file is then untouched.
bool replace(const std::filesystem::path& file, const std::string& text, std::string& why);

std::filesystem::path backup_of(const std::filesystem::path& file);

// Removes temporary files that a crash in the middle of a replace left.
void remove_stale_temporaries(const std::filesystem::path& file);

}  // namespace orbit::settings_file
