/*
 * Passes each window call straight to the fake windows, but makes build wait a moment first.
 * During that wait the window doesn't exist yet, so code that checks for a window and then builds
 * it can be overtaken by a second builder. Tests put this wrapper in place of the plain fake to
 * make such a race show up reliably.
 */
#pragma once
// The fake windows with a build that takes a while, as a real web view's
// does, so that two builders racing for one window are caught every time.

#include <chrono>
#include <memory>
#include <thread>

#include "platform/fake/fake_desktop.hpp"

namespace mentovo::testing {

class SlowBuildWindows final : public Windows {
 public:
  // Ownership is shared, so a test can keep its own pointer to the fake and read its state or log
  // while the code under test uses the wrapper.
  explicit SlowBuildWindows(std::shared_ptr<fake::FakeWindows> inner) : inner_(std::move(inner)) {}

  Status build(const WindowSpec& spec) override {
    // The wait comes before the inner build, not after it. Afterwards the window would already be
    // there, a second caller would see it, and the race would stay hidden.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return inner_->build(spec);
  }
  // Not delayed, so it answers false for as long as another thread is still waiting in build.
  bool exists(std::string_view l) const override { return inner_->exists(l); }
  std::vector<std::string> labels() const override { return inner_->labels(); }
  std::optional<bool> is_visible(std::string_view l) const override {
    return inner_->is_visible(l);
  }
  std::optional<bool> is_minimised(std::string_view l) const override {
    return inner_->is_minimised(l);
  }
  void show(std::string_view l) override { inner_->show(l); }
  void hide(std::string_view l) override { inner_->hide(l); }
  void minimise(std::string_view l) override { inner_->minimise(l); }
  void unminimise(std::string_view l) override { inner_->unminimise(l); }
  void focus(std::string_view l) override { inner_->focus(l); }
  void destroy(std::string_view l) override { inner_->destroy(l); }
  void set_always_on_top(std::string_view l, bool on) override { inner_->set_always_on_top(l, on); }
  void set_click_through(std::string_view l, bool on) override { inner_->set_click_through(l, on); }
  void set_size(std::string_view l, double w, double h) override { inner_->set_size(l, w, h); }
  void set_physical_position(std::string_view l, double x, double y) override {
    inner_->set_physical_position(l, x, y);
  }
  void set_physical_size(std::string_view l, double w, double h) override {
    inner_->set_physical_size(l, w, h);
  }
  std::optional<Rect> outer_rect(std::string_view l) const override {
    return inner_->outer_rect(l);
  }
  std::optional<double> scale_factor(std::string_view l) const override {
    return inner_->scale_factor(l);
  }
  void start_drag(std::string_view l) override { inner_->start_drag(l); }
  void paint_afresh(std::string_view l) override { inner_->paint_afresh(l); }
  std::optional<Monitor> primary_monitor() const override { return inner_->primary_monitor(); }
  std::vector<Monitor> monitors() const override { return inner_->monitors(); }
  void apply_content_protection(bool p) override { inner_->apply_content_protection(p); }
  void claim_escape(bool on) override { inner_->claim_escape(on); }
  void exit_app(int code) override { inner_->exit_app(code); }

 private:
  // Must not be null, as each call goes through it without a check.
  std::shared_ptr<fake::FakeWindows> inner_;
};

}  // namespace mentovo::testing
