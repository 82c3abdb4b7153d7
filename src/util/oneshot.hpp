#pragma once
// A one-shot channel for a yes/no answer. A sender dropped without answering
// closes the channel; the waiting side then reads "no answer", which callers
// treat as no.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace mentovo {

template <typename T>
class OneShot {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::optional<T> value;
    bool closed = false;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // False when the receiver has already gone.
    bool send(T value) {
      if (!state_) return false;
      bool delivered;
      {
        std::lock_guard<std::mutex> g(state_->m);
        delivered = !state_->closed && state_.use_count() > 1;
        if (!state_->closed) state_->value = std::move(value);
        state_->closed = true;
      }
      state_->cv.notify_all();
      state_.reset();
      return delivered;
    }

   private:
    void close() {
      if (!state_) return;
      {
        std::lock_guard<std::mutex> g(state_->m);
        state_->closed = true;
      }
      state_->cv.notify_all();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}

    std::optional<T> wait() {
      std::unique_lock<std::mutex> l(state_->m);
      state_->cv.wait(l, [&] { return state_->closed; });
      return state_->value;
    }

    // Empty when the time ran out or the sender went away unanswered.
    std::optional<T> wait_for(std::chrono::milliseconds timeout) {
      std::unique_lock<std::mutex> l(state_->m);
      state_->cv.wait_for(l, timeout, [&] { return state_->closed; });
      return state_->value;
    }

   private:
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make() {
    auto s = std::make_shared<State>();
    return {Sender(s), Receiver(s)};
  }
};

}  // namespace mentovo
