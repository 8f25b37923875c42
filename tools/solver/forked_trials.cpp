// The walk that tries taps side by side; see forked_trials.h.
//
// Cores: every process of the walk that runs holds a core of the pool. The
// caller takes one for the walker; at each tap the candidate forked there
// goes on with the walker's core, and the walker waits for another before
// it walks on, holding none while it waits: a core is only ever held by a
// process that is running, so no two waits can hold each other up. A
// candidate gives its core back once it has reported; the walker gives
// back the core of a candidate that ended without reporting.
#include "solver/forked_trials.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "solver/core_pool.h"

namespace orbit::solver {

namespace {

// One tap's outcome as it goes through the pipe: small enough to be
// written whole, so that the candidates' reports never interleave.
struct Report {
  uint32_t index = 0;
  uint32_t tried = 0;  // 0: no process could be had for the tap
  Outcome outcome;
};

bool send(int fd, const Report& report) {
  ssize_t n;
  while ((n = write(fd, &report, sizeof report)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof report);
}

bool receive(int fd, Report& report) {
  size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = read(fd, reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Waits for one of the walker's candidates (they are its only children);
// false when none is left. One that did not report still holds its core.
bool reap_one(CorePool* cores) {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
  }
  if (pid < 0) return false;
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && cores) cores->give();
  return true;
}

// The walker: `order` lists the taps by frame. It leaves by _exit, so that
// nothing the caller has buffered is written twice.
[[noreturn]] void walk(LevelRun& run, int32_t stage, const std::vector<int64_t>& taps,
                       const std::vector<size_t>& order, int jobs, CorePool* cores, int fd) {
  // The wait follow_tap runs before the earliest tap: whatever ends the
  // stand on the way ends it for every tap, at that frame.
  const int64_t earliest = taps[order.front()];
  bool fell = false;
  while (run.frames() < earliest && !fell) {
    fell = !run.playing() || run.standing_on() != stage;
    if (!fell) run.frame();
  }
  if (fell) {
    for (size_t i : order) send(fd, {static_cast<uint32_t>(i), 1, {Ending::Fell, run.frames()}});
    if (cores) cores->give();
    _exit(0);
  }
  // A candidate for each tap but the last, which the walker tries itself.
  int in_flight = 0;
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    const uint32_t i = static_cast<uint32_t>(order[k]);
    const pid_t pid = fork();
    if (pid == 0) {
      const bool reported = send(fd, {i, 1, follow_tap(run, stage, taps[i])});
      if (reported && cores) cores->give();
      _exit(reported ? 0 : 1);
    }
    if (pid < 0) {
      send(fd, {i, 0, {}});
      continue;
    }
    // The candidate runs on the walker's core; the walker waits for room
    // among the candidates in flight, then for a core of its own.
    if (++in_flight >= jobs && reap_one(cores)) --in_flight;
    if (cores) cores->take();
  }
  const uint32_t last = static_cast<uint32_t>(order.back());
  send(fd, {last, 1, follow_tap(run, stage, taps[last])});
  if (cores) cores->give();
  while (reap_one(cores)) {
  }
  _exit(0);
}

}  // namespace

std::vector<std::optional<Outcome>> fork_trials(LevelRun& run, int32_t stage,
                                                const std::vector<int64_t>& taps, int jobs,
                                                CorePool* cores, std::string& error) {
  std::vector<std::optional<Outcome>> out(taps.size());
  if (taps.empty()) return out;
  std::vector<size_t> order(taps.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return taps[a] < taps[b]; });
  int fds[2];
  if (pipe(fds) != 0) return out;
  if (cores) cores->take();
  const pid_t walker = fork();
  if (walker == 0) {
    close(fds[0]);
    walk(run, stage, taps, order, std::max(1, jobs), cores, fds[1]);
  }
  close(fds[1]);
  if (walker < 0) {
    close(fds[0]);
    if (cores) cores->give();
    return out;
  }
  std::vector<bool> heard(taps.size(), false);
  for (Report r; receive(fds[0], r);) {
    if (r.index >= taps.size()) continue;
    heard[r.index] = true;
    if (r.tried) out[r.index] = r.outcome;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(walker, &status, 0) < 0 && errno == EINTR) {
  }
  // A walker that was killed may have held a core.
  if (!WIFEXITED(status) && cores) cores->give();
  for (size_t i = 0; i < taps.size() && error.empty(); ++i) {
    if (!heard[i]) {
      error = "a candidate process died before it reported (tap at frame " +
              std::to_string(taps[i]) + ")";
    }
  }
  return out;
}

}  // namespace orbit::solver
