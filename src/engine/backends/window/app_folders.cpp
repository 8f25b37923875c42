// The platform's folders for the program, from SDL.
#include "backends/window/app_folders.h"

#include <SDL.h>

namespace orbit::window {

std::optional<std::filesystem::path> program_folder() {
  char* base = SDL_GetBasePath();
  if (!base) return std::nullopt;
  std::filesystem::path dir(base);
  // The path has copied the characters by now, so SDL's buffer can be released.
  SDL_free(base);
  return dir;
}

std::optional<std::filesystem::path> settings_folder(std::string& error) {
  char* pref = SDL_GetPrefPath("orbithop", "orbithop");
  // `error` is written only on this path; a successful call leaves the caller's string as it was.
  if (!pref) {
    error = SDL_GetError();
    return std::nullopt;
  }
  std::filesystem::path dir(pref);
  SDL_free(pref);
  return dir;
}

}  // namespace orbit::window
