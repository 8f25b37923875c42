// The one shape shared by every records request routine: build the request
// and send it (first step), then, in a later frame, decide success or
// failure, take the owner's outcome action and release the request (second
// step). The six routine classes differ only in the request they build and
// the actions they take; the life cycle, the failure rule and the release
// live here once.
//
// Failure rule: a POST fails on either flag (network error or HTTP error
// status); a GET fails on the network flag only, so an error reply's text is
// handled like any rating. A failure writes the request's error text to the
// log exactly once: by default here, or by the owner when its failure
// action takes the text (registration).
//
// The routine touches its owner only while the owner exists: abandon() (the
// owner's scene went away) releases the request and leaves the owner alone
// for good. An owner may also give up on a request it still waits for
// (given_up()): the routine then releases it, cutting off the transfer, and
// takes neither action. A routine is owned by the scene's runner alone.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/http.h"
#include "engine/ref.h"
#include "engine/request_routine.h"

namespace orbit {
struct Services;
class SettingsStore;
class Log;
}  // namespace orbit

namespace orbit::records {

enum class Progress { not_started, active, waiting, finished };

enum class Method { get, post };

class ExchangeRoutine : public RequestRoutine {
 public:
  bool advance() final;
  const WebRequest* current() const final;
  void abandon() final;

  Progress progress() const { return progress_; }
  // Whether the routine still holds its request.
  bool holds_request() const { return request_ != nullptr; }

 protected:
  ExchangeRoutine(Component& owner, Method method);

  // First step: the request, built but not sent; nullptr when it cannot be
  // built (the routine then finishes holding nothing).
  virtual std::unique_ptr<WebRequest> build_request() = 0;
  // Second step. An action that stops early (a reply too short for what it
  // sets) still leaves the release and the finish to the base.
  virtual void success_action(const WebRequest& reply) = 0;
  // Logs the error text; exchanges with a failure action of their own
  // override it and log the text themselves.
  virtual void failure_action(const WebRequest& failed);
  // Asked while the request is on its way, with the owner present: true once
  // the owner no longer wants its outcome.
  virtual bool given_up() const { return false; }

  Services& services() const { return services_; }
  HttpClient& http() const;
  SettingsStore& settings() const;
  Log& log() const;
  // The owner, or nullptr once it has gone.
  Component* owner_component() const { return owner_.get(); }

 private:
  bool waiting_given_up() const;
  void first_step();
  void second_step();
  void release();

  Services& services_;
  Ref<Component> owner_;
  Method method_;
  Progress progress_ = Progress::not_started;
  std::unique_ptr<WebRequest> request_;
};

// The shape bound to a particular owner class, for actions that read and
// write the owner's fields.
template <class Owner>
class OwnedExchangeRoutine : public ExchangeRoutine {
 protected:
  OwnedExchangeRoutine(Owner& owner, Method method) : ExchangeRoutine(owner, method) {}
  // Valid inside build_request and the actions: the base never calls them
  // once the owner has gone.
  Owner& owner() const { return *static_cast<Owner*>(owner_component()); }
};

}  // namespace orbit::records
