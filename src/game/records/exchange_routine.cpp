// The shared life cycle of the records request routines.
#include "records/exchange_routine.h"

#include "engine/http.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/services.h"

namespace orbit::records {

ExchangeRoutine::ExchangeRoutine(Component& owner, Method method)
    : services_(owner.scene().services()), owner_(owner), method_(method) {}

bool ExchangeRoutine::advance() {
  switch (progress_) {
    case Progress::not_started:
      first_step();
      return progress_ == Progress::waiting;
    case Progress::waiting:
      if (waiting_given_up()) {
        release();
        return false;
      }
      // The runner advances only after completion; until then keep waiting.
      if (!request_->done()) return true;
      second_step();
      return false;
    case Progress::active:
    case Progress::finished:
      return false;
  }
  return false;
}

const WebRequest* ExchangeRoutine::current() const {
  // Nothing to wait for once given up: the runner advances, which releases.
  return progress_ == Progress::waiting && !waiting_given_up() ? request_.get() : nullptr;
}

bool ExchangeRoutine::waiting_given_up() const {
  return progress_ == Progress::waiting && owner_ && given_up();
}

void ExchangeRoutine::abandon() {
  if (progress_ == Progress::active || progress_ == Progress::waiting) release();
}

void ExchangeRoutine::failure_action(const WebRequest& failed) {
  log().write(failed.error());
}

HttpClient& ExchangeRoutine::http() const {
  return *services_.http;
}
SettingsStore& ExchangeRoutine::settings() const {
  return *services_.settings;
}
Log& ExchangeRoutine::log() const {
  return *services_.log;
}

void ExchangeRoutine::first_step() {
  if (owner_ && services_.http) request_ = build_request();
  if (!request_) {
    progress_ = Progress::finished;
    return;
  }
  progress_ = Progress::active;
  request_->send();
  progress_ = Progress::waiting;
}

void ExchangeRoutine::second_step() {
  progress_ = Progress::active;
  // An owner that went away is never touched again, whatever the reply.
  if (owner_) {
    const bool failed =
        request_->network_error() || (method_ == Method::post && request_->http_error());
    if (failed) {
      failure_action(*request_);
    } else {
      success_action(*request_);
    }
  }
  release();
}

void ExchangeRoutine::release() {
  request_.reset();
  progress_ = Progress::finished;
}

}  // namespace orbit::records
