#pragma once
// A value or a user-facing message. Recoverable failures travel as values,
// never as exceptions across module boundaries.

#include <string>
#include <utility>
#include <variant>

namespace mentovo {

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : data_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Failure> data_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

// Early return with the same message: MENTOVO_TRY(x, f()) declares the Result x and
// returns fail(x.error()) when it failed; MENTOVO_TRY_STATUS(g()) does so for a value not kept.
#define MENTOVO_TRY(var, ...) \
  auto var = (__VA_ARGS__);   \
  if (!var) return ::mentovo::fail(var.error())
#define MENTOVO_TRY_STATUS(...)                             \
  do {                                                      \
    if (auto mentovo_try_ = (__VA_ARGS__); !mentovo_try_) { \
      return ::mentovo::fail(mentovo_try_.error());         \
    }                                                       \
  } while (false)

}  // namespace mentovo
