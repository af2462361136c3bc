// Errors travel as values: an operation returns a Status (or a Result<T>)
// and its caller decides what the console shows.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kovran {

class [[nodiscard]] Status {
 public:
  enum class Code { ok, not_found, error };

  Status() = default;
  static Status error(std::string message) { return Status(Code::error, std::move(message)); }
  static Status not_found(std::string message) {
    return Status(Code::not_found, std::move(message));
  }

  bool ok() const { return code_ == Code::ok; }
  bool is_not_found() const { return code_ == Code::not_found; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::ok;
  std::string message_;
};

// Both outcomes: the first failure's kind, and every failure's message in order.
inline Status combine(Status first, const Status& second) {
  if (second.ok()) return first;
  if (first.ok()) return second;
  return Status::error(first.message() + second.message());
}

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  // cppcheck-suppress noExplicitConstructor
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  Result(Status status) : status_(std::move(status)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace kovran
