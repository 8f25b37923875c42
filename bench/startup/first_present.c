/* Preloaded into the game window by run.sh: at the first SDL_RenderPresent
 * it prints the wall clock (CLOCK_REALTIME, nanoseconds) and ends the
 * process, so the script can take "start to first frame" from outside
 * without the program knowing. Measurement only; never linked into the game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

struct SDL_Renderer;

void SDL_RenderPresent(struct SDL_Renderer* renderer) {
  void (*real)(struct SDL_Renderer*) =
      (void (*)(struct SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real) real(renderer);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  fprintf(stderr, "first-present %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  _exit(0);
}
