#pragma once
// An unbounded channel with many senders and one receiver. It closes when the
// last sender is gone, so the receiver knows every producer has answered; a
// receiver that hangs up makes later sends drop their message.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mentovo {

template <typename T>
class ClosingChannel {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) { attach(); }
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(const Sender&) = delete;
    Sender& operator=(Sender&&) = delete;
    ~Sender() { reset(); }

    // False when the receiver has hung up (the message is dropped).
    bool send(T value) {
      if (!state_) return false;
      {
        std::lock_guard<std::mutex> g(state_->m);
        if (state_->receiver_gone) return false;
        state_->queue.push_back(std::move(value));
      }
      state_->cv.notify_one();
      return true;
    }

    // Gives up this sender early; the channel closes after the last one.
    void reset() {
      if (!state_) return;
      {
        std::lock_guard<std::mutex> g(state_->m);
        --state_->senders;
      }
      state_->cv.notify_all();
      state_.reset();
    }

   private:
    void attach() {
      if (!state_) return;
      std::lock_guard<std::mutex> g(state_->m);
      ++state_->senders;
    }
    std::shared_ptr<State> state_;
  };

  ClosingChannel() : state_(std::make_shared<State>()) {}
  ~ClosingChannel() { hang_up(); }
  ClosingChannel(const ClosingChannel&) = delete;
  ClosingChannel& operator=(const ClosingChannel&) = delete;

  Sender sender() { return Sender(state_); }

  // The next message in the order sent; nothing once the queue is empty and
  // no sender is left.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> g(state_->m);
    state_->cv.wait(g, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  // Drops what is queued and every later message.
  void hang_up() {
    std::lock_guard<std::mutex> g(state_->m);
    state_->receiver_gone = true;
    state_->queue.clear();
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace mentovo
