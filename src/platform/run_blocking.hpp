#pragma once
// Work handed to the blocking pool and waited for. No exception leaves the
// pool thread: a job that returns a Result and throws answers with the
// exception's message; any other throwing job answers nothing.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/thread_pool.hpp"
#include "util/oneshot.hpp"
#include "util/result.hpp"

namespace mentovo {

namespace run_blocking_detail {
template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};
}  // namespace run_blocking_detail

// Starts `job` on `pool`; the receiver gets its value when it ends, so the
// caller can do other work before it waits.
template <typename Job, typename T = std::invoke_result_t<Job&>>
typename OneShot<T>::Receiver start_blocking(ThreadPool& pool, Job job) {
  auto [sender, receiver] = OneShot<T>::make();
  pool.post([job = std::move(job),
             reply = std::make_shared<typename OneShot<T>::Sender>(std::move(sender))]() mutable {
    try {
      reply->send(job());
    } catch (const std::exception& e) {
      if constexpr (run_blocking_detail::IsResult<T>::value) reply->send(fail(e.what()));
    } catch (...) {
      // The sender closes unanswered.
    }
  });
  return std::move(receiver);
}

// Runs `job` on `pool` and waits for its value; empty when it answered nothing.
template <typename Job, typename T = std::invoke_result_t<Job&>>
std::optional<T> run_blocking(ThreadPool& pool, Job job) {
  return start_blocking(pool, std::move(job)).wait();
}

}  // namespace mentovo
