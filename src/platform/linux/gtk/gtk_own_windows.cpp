#include <chrono>
#include <thread>

#include "platform/linux/gtk/gtk_shell.hpp"  // GtkOwnWindows
#include "platform/linux/x11/x11_repaint_watch.hpp"

namespace mentovo {
namespace {

// Never longer than the repaint could take on a loaded machine; without the
// Damage extension the whole of it is waited.
constexpr std::chrono::milliseconds kRepaintLimit{90};

}  // namespace

GtkOwnWindows::GtkOwnWindows(std::shared_ptr<GtkShell> shell)
    : shell_(std::move(shell)), watch_(x11::RepaintWatch::open()) {}

GtkOwnWindows::~GtkOwnWindows() = default;

std::vector<std::string> GtkOwnWindows::hide_shown(const Rect& area) {
  std::vector<OwnWindowPlace> over = shell_->shown_windows_over(area);
  if (over.empty()) return {};
  std::vector<std::string> labels;
  std::vector<unsigned long> xids;
  std::vector<Rect> rects;
  for (const OwnWindowPlace& w : over) {
    labels.push_back(w.label);
    xids.push_back(w.xid);
    rects.push_back(w.rect);
  }
  // Watched before the hiding, so that no unmap or repaint goes unseen.
  if (watch_) watch_->begin(xids, rects);
  std::vector<std::string> hidden = shell_->hide_windows(labels);
  if (watch_) {
    watch_->wait(kRepaintLimit);
  } else if (!hidden.empty()) {
    std::this_thread::sleep_for(kRepaintLimit);
  }
  return hidden;
}

}  // namespace mentovo
