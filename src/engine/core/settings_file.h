// The settings file on disk: reading it whole, moving a bad one aside, and
// replacing it atomically while keeping the copy it replaces as FILE.bak.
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

enum class ReadOutcome { read, absent, unreadable, too_large };

// The most a settings file may hold: a few kilobytes in use, so anything
// near this is damage, and reading it must not cost the start seconds.
inline constexpr size_t kMaxSettingsBytes = size_t(1) << 20;

// Whole file into `text`; `why` says what is wrong when it is unreadable
// (not a regular file, no permission, an I/O error) or holds more than
// `max_bytes`. Never blocks on a FIFO or a device: the file is opened
// without waiting for a writer and refused unless it is a regular file, and
// no more than max_bytes + 1 bytes are ever read.
ReadOutcome read(const std::filesystem::path& file, std::string& text, std::string& why,
                 size_t max_bytes);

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
