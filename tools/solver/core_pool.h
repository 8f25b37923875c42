// Cores shared by the processes of one solver run: every candidate process,
// whichever level's search forked it, holds one of N tokens while it runs,
// so that levels searched side by side keep N cores busy and no more.
// The tokens live in memory shared across fork(); make the pool before the
// first fork.
#pragma once

#include <semaphore.h>

namespace orbit::solver {

class CorePool {
 public:
  explicit CorePool(int cores);
  ~CorePool();
  CorePool(const CorePool&) = delete;
  CorePool& operator=(const CorePool&) = delete;

  // False when the shared memory could not be had: then nothing is counted.
  bool ok() const { return tokens_ != nullptr; }
  // Waits for a free core and takes it.
  void take();
  // Gives a core back; a candidate does this itself just before it exits.
  void give();
  // Cores not taken now.
  int free_cores() const;

 private:
  sem_t* tokens_ = nullptr;
};

}  // namespace orbit::solver
