// The solver's shared cores; see core_pool.h.
#include "solver/core_pool.h"

#include <sys/mman.h>

#include <cerrno>

namespace orbit::solver {

// Keeps the token count in a process-shared semaphore on an anonymous shared mapping, so forked
// children and their parent draw on the same count. If set-up fails, tokens_ stays null and take()
// and give() do nothing.
CorePool::CorePool(int cores) {
  void* shared =
      mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  tokens_ = static_cast<sem_t*>(shared);
  if (sem_init(tokens_, 1, static_cast<unsigned>(cores < 1 ? 1 : cores)) != 0) {
    munmap(shared, sizeof(sem_t));
    tokens_ = nullptr;
  }
}

CorePool::~CorePool() {
  if (!tokens_) return;
  sem_destroy(tokens_);
  munmap(tokens_, sizeof(sem_t));
}

void CorePool::take() {
  if (!tokens_) return;
  // A signal can interrupt the wait without a token being taken, so it is repeated.
  while (sem_wait(tokens_) != 0 && errno == EINTR) {
  }
}

void CorePool::give() {
  if (tokens_) sem_post(tokens_);
}

int CorePool::free_cores() const {
  int value = 0;
  if (tokens_) sem_getvalue(tokens_, &value);
  return value;
}

}  // namespace orbit::solver
