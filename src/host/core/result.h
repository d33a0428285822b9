#pragma once
// The host's one error type and a small result wrapper: nothing throws across
// the host's boundaries, every operation that can fail returns one of these.
#include <string>
#include <utility>
#include <variant>

namespace zun::host {

// A host error carries its diagnostic text; the shell never shows it to a page.
struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

struct Unit {};
using Status = Result<Unit>;

inline Status success() { return Unit{}; }
inline Error fail(std::string text) { return Error{std::move(text)}; }

}  // namespace zun::host
