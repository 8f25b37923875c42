// An HTTP backend for the fuzzers that answers every transfer, at the next
// pump, with the one reply under test: the game's routines then read the
// fuzzer's bytes exactly as they would read a server's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/http.h"

class ReplyBackend : public orbit::HttpBackend {
 public:
  orbit::HttpOutcome reply;
  void start(orbit::HttpTransfer transfer) override {
    orbit::HttpOutcome out = reply;
    out.id = transfer.id;
    finished_.push_back(std::move(out));
  }
  void cancel(uint64_t id) override {
    std::erase_if(finished_, [&](auto& o) { return o.id == id; });
  }
  void take_finished(std::vector<orbit::HttpOutcome>& out) override {
    for (auto& o : finished_) out.push_back(std::move(o));
    finished_.clear();
  }

 private:
  std::vector<orbit::HttpOutcome> finished_;
};
