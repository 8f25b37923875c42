/* Preloaded into the game window by run.sh: counts SDL_RenderPresent calls
 * and, over presents WARM+1 .. WARM+FRAMES (environment FRAME_CPU_WARM,
 * FRAME_CPU_FRAMES), takes the process's CPU time and the wall clock, prints
 * both per frame in microseconds and ends the process. The game is paced at
 * 60 frames a second, so wall time says little; CPU time is what a frame
 * costs. Measurement only; never linked into the game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

struct SDL_Renderer;

static double seconds(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static long setting(const char* name, long fallback) {
  const char* v = getenv(name);
  return v && *v ? atol(v) : fallback;
}

void SDL_RenderPresent(struct SDL_Renderer* renderer) {
  static void (*real)(struct SDL_Renderer*);
  static long presents;
  static double cpu0, wall0;
  if (!real) real = (void (*)(struct SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (real) real(renderer);
  const long warm = setting("FRAME_CPU_WARM", 120), frames = setting("FRAME_CPU_FRAMES", 300);
  ++presents;
  if (presents == warm) {
    cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    wall0 = seconds(CLOCK_MONOTONIC);
  } else if (presents == warm + frames) {
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double wall = seconds(CLOCK_MONOTONIC) - wall0;
    fprintf(stderr, "frame-cpu %.1f %.1f\n", cpu / (double)frames * 1e6,
            wall / (double)frames * 1e6);
    _exit(0);
  }
}
