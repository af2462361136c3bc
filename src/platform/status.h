// Errors travel as values: an operation returns a Status (or a Result<T>)
// and its caller decides what the console shows.
//
// A Status that failed holds one or more failures in the order they
// happened. Each failure has its message and, where a system call failed,
// the system's own reason (its errno text), kept apart so that what the
// program shows never depends on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovran {

class [[nodiscard]] Status {
 public:
  enum class Code { ok, not_found, error };

  struct Failure {
    std::string message;
    std::string reason;  // the system's words; empty when no system call failed
  };

  Status() = default;
  static Status error(std::string message, std::string reason = {}) {
    return Status(Code::error, std::move(message), std::move(reason));
  }
  static Status not_found(std::string message, std::string reason = {}) {
    return Status(Code::not_found, std::move(message), std::move(reason));
  }

  bool ok() const { return code_ == Code::ok; }
  bool is_not_found() const { return code_ == Code::not_found; }
  // Every failure's message, in order.
  std::string message() const {
    std::string text;
    for (const Failure& failure : failures_) text += failure.message;
    return text;
  }
  // The first failure's reason.
  std::string_view reason() const {
    return failures_.empty() ? std::string_view() : std::string_view(failures_.front().reason);
  }
  const std::vector<Failure>& failures() const { return failures_; }

  // Both outcomes: the first failure's kind, and every failure in order.
  friend Status combine(Status first, const Status& second) {
    if (second.ok()) return first;
    if (first.ok()) return second;
    first.code_ = Code::error;
    first.failures_.insert(first.failures_.end(), second.failures_.begin(), second.failures_.end());
    return first;
  }

 private:
  Status(Code code, std::string message, std::string reason)
      : code_(code), failures_{{std::move(message), std::move(reason)}} {}

  Code code_ = Code::ok;
  std::vector<Failure> failures_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A Status that did not fail explains nothing: it is taken for a failure
  // that says so, rather than leaving a Result that is neither.
  Result(Status status)  // NOLINT(google-explicit-constructor)
      : status_(status.ok() ? Status::error("no value and no failure") : std::move(status)) {}

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace kovran
