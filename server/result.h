// The server's channel for expected failures: a value or a one-line message
// that names what failed and where. Nothing in a request path throws; store,
// flag and file problems travel up as a Result and end as a reply or an exit.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace records {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Error> state_;
};

// For operations that succeed with nothing to return.
struct Done {};
using Status = Result<Done>;

inline Error fail(std::string message) {
  return Error{std::move(message)};
}

}  // namespace records
