#include "platform/linux/x11/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <future>
#include <vector>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_ptr.hpp"
#include "util/utf8.hpp"

namespace mentovo::x11 {
namespace {

using Deadline = std::chrono::steady_clock::time_point;
using namespace std::chrono_literals;

// How long the owner of the clipboard has to answer one request.
constexpr auto kAnswerTime = 1000ms;
// How long a caller waits for the clipboard thread itself.
constexpr auto kCallerWait = 3000ms;

std::string latin1_to_utf8(const unsigned char* data, unsigned long n) {
  std::string out;
  out.reserve(n);
  for (unsigned long i = 0; i < n; ++i) {
    unsigned char c = data[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// None when the text holds a character outside Latin-1.
std::optional<std::string> utf8_to_latin1(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (text[++i] & 0x3F)));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

class NoClipboard final : public Clipboard {
 public:
  Result<std::string> read_text() override { return fail(kClipboardNotSupported); }
  Result<Unit> write_text(const std::string&) override { return fail(kClipboardNotSupported); }
};

}  // namespace

struct X11Clipboard::Owner {
  explicit Owner(Display* display)
      : d(display),
        clipboard(XInternAtom(d, "CLIPBOARD", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        timestamp(XInternAtom(d, "TIMESTAMP", False)),
        utf8(XInternAtom(d, "UTF8_STRING", False)),
        text_atom(XInternAtom(d, "TEXT", False)),
        incr(XInternAtom(d, "INCR", False)),
        transfer(XInternAtom(d, "MENTOVO_CLIPBOARD", False)),
        clock_atom(XInternAtom(d, "MENTOVO_TIME", False)) {
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, window, PropertyChangeMask);
    long max = XExtendedMaxRequestSize(d);
    if (max == 0) max = XMaxRequestSize(d);
    max_bytes = static_cast<std::size_t>(max) * 4 - 1024;
    XFlush(d);
  }
  ~Owner() {
    XDestroyWindow(d, window);
    XCloseDisplay(d);
  }

  Result<std::string> read();
  Result<Unit> write(const std::string& value);
  void handle(XEvent& e);

  Display* d;
  Window window = None;
  Atom clipboard, targets, timestamp, utf8, text_atom, incr, transfer, clock_atom;
  std::size_t max_bytes = 0;
  std::optional<std::string> text;  // while we own the clipboard
  Time owned_since = CurrentTime;

 private:
  // The next event that matches; others are handled meanwhile.
  template <typename Match>
  std::optional<XEvent> wait_event(Deadline deadline, Match match);
  Time server_time();
  std::optional<Result<std::string>> convert(Atom target);
  // The transfer property's value, which reading deletes.
  struct Piece {
    Atom type = None;
    int format = 0;
    std::string bytes;
  };
  std::optional<Piece> take_piece();
  static Result<std::string> as_text(bool latin1, std::string bytes);
  Result<std::string> take_property(Atom type_wanted);
  Result<std::string> take_incremental();
  void answer(const XSelectionRequestEvent& request);
  bool put(Window requestor, Atom property, Atom target);
};

template <typename Match>
std::optional<XEvent> X11Clipboard::Owner::wait_event(Deadline deadline, Match match) {
  while (true) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (match(e)) return e;
      handle(e);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

// A zero-length append gives a PropertyNotify stamped with the server's time,
// which selection ownership should carry instead of CurrentTime.
Time X11Clipboard::Owner::server_time() {
  XChangeProperty(d, window, clock_atom, clock_atom, 8, PropModeAppend, nullptr, 0);
  XFlush(d);
  auto e = wait_event(std::chrono::steady_clock::now() + kAnswerTime, [&](const XEvent& ev) {
    return ev.type == PropertyNotify && ev.xproperty.window == window &&
           ev.xproperty.atom == clock_atom;
  });
  return e ? e->xproperty.time : CurrentTime;
}

Result<Unit> X11Clipboard::Owner::write(const std::string& value) {
  if (value.size() > max_bytes) return fail(kClipboardConversion);
  Time now = server_time();
  XSetSelectionOwner(d, clipboard, window, now);
  if (XGetSelectionOwner(d, clipboard) != window) return fail(kClipboardOccupied);
  text = value;
  owned_since = now;
  return ok_status();
}

Result<std::string> X11Clipboard::Owner::read() {
  Window owner = XGetSelectionOwner(d, clipboard);
  if (owner == window && text) return *text;
  if (owner == None || owner == window) return fail(kClipboardEmpty);
  for (Atom target : {utf8, static_cast<Atom>(XA_STRING)}) {
    auto got = convert(target);
    if (got) return std::move(*got);
  }
  return fail(kClipboardEmpty);
}

// None when the owner has no text in this form.
std::optional<Result<std::string>> X11Clipboard::Owner::convert(Atom target) {
  XDeleteProperty(d, window, transfer);
  // A real time tells this request's answer from a late one to a request that
  // already ran out of time, which would name a property since deleted.
  const Time asked = server_time();
  XConvertSelection(d, clipboard, target, transfer, window, asked);
  XFlush(d);
  auto notify = wait_event(std::chrono::steady_clock::now() + kAnswerTime, [&](const XEvent& e) {
    return e.type == SelectionNotify && e.xselection.requestor == window &&
           e.xselection.selection == clipboard && e.xselection.target == target &&
           (e.xselection.time == asked || e.xselection.time == CurrentTime);
  });
  if (!notify) return Result<std::string>(fail(kClipboardOccupied));
  if (notify->xselection.property == None) return std::nullopt;
  return take_property(target);
}

std::optional<X11Clipboard::Owner::Piece> X11Clipboard::Owner::take_piece() {
  Piece piece;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  const int rc = XGetWindowProperty(d, window, transfer, 0, LONG_MAX / 4, True, AnyPropertyType,
                                    &piece.type, &piece.format, &count, &after, &raw);
  XPtr<unsigned char> data(raw);
  if (rc != Success) return std::nullopt;
  if (data && piece.format == 8) piece.bytes.assign(reinterpret_cast<char*>(data.get()), count);
  return piece;
}

Result<std::string> X11Clipboard::Owner::as_text(bool latin1, std::string bytes) {
  if (latin1) {
    bytes = latin1_to_utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  if (!utf8::is_valid(bytes)) return fail(kClipboardConversion);
  return bytes;
}

Result<std::string> X11Clipboard::Owner::take_property(Atom type_wanted) {
  auto piece = take_piece();
  if (!piece) return fail(kClipboardEmpty);
  if (piece->type == incr) return take_incremental();
  if (piece->format != 8) return fail(kClipboardConversion);
  bool latin1 = piece->type == XA_STRING || (type_wanted == XA_STRING && piece->type != utf8);
  return as_text(latin1, std::move(piece->bytes));
}

// Large texts come in pieces: each new value of the property is one, the
// empty one ends it.
Result<std::string> X11Clipboard::Owner::take_incremental() {
  std::string all;
  Atom type = None;
  while (true) {
    auto e = wait_event(std::chrono::steady_clock::now() + kAnswerTime, [&](const XEvent& ev) {
      return ev.type == PropertyNotify && ev.xproperty.window == window &&
             ev.xproperty.atom == transfer && ev.xproperty.state == PropertyNewValue;
    });
    if (!e) return fail(kClipboardOccupied);
    auto piece = take_piece();
    if (!piece) return fail(kClipboardConversion);
    if (piece->bytes.empty()) break;
    type = piece->type;
    all += piece->bytes;
  }
  return as_text(type == XA_STRING, std::move(all));
}

void X11Clipboard::Owner::handle(XEvent& e) {
  if (e.type == SelectionClear && e.xselectionclear.window == window &&
      e.xselectionclear.selection == clipboard) {
    text.reset();
  } else if (e.type == SelectionRequest) {
    answer(e.xselectionrequest);
  }
}

void X11Clipboard::Owner::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.property = None;
  reply.time = request.time;
  // Old clients name no property: the target is the property then.
  Atom property = request.property != None ? request.property : request.target;
  // Server times are 32-bit milliseconds that wrap after 49 days.
  bool current = request.time == CurrentTime || owned_since == CurrentTime ||
                 static_cast<std::int32_t>(static_cast<std::uint32_t>(request.time) -
                                           static_cast<std::uint32_t>(owned_since)) >= 0;
  // The requestor may be gone already: its errors are caught, not fatal.
  ErrorTrap trap(d);
  if (request.selection == clipboard && text && current &&
      put(request.requestor, property, request.target)) {
    reply.property = property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  trap.sync();
}

bool X11Clipboard::Owner::put(Window requestor, Atom property, Atom target) {
  if (target == targets) {
    Atom list[] = {targets, timestamp, utf8, text_atom, XA_STRING};
    XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list), 5);
    return true;
  }
  if (target == timestamp) {
    long when = static_cast<long>(owned_since);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&when), 1);
    return true;
  }
  std::optional<std::string> bytes;
  Atom type = utf8;
  if (target == utf8 || target == text_atom) {
    bytes = text;
  } else if (target == XA_STRING) {
    // Latin-1 only; a text it cannot hold is refused rather than mangled.
    bytes = utf8_to_latin1(*text);
    type = XA_STRING;
  }
  if (!bytes || bytes->size() > max_bytes) return false;
  XChangeProperty(d, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes->data()),
                  static_cast<int>(bytes->size()));
  return true;
}

std::unique_ptr<X11Clipboard> X11Clipboard::open(const char* display_name) {
  install_error_handler();
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::make_unique<Owner>(d)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Owner> owner) : owner_(std::move(owner)) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { loop(); });
}

X11Clipboard::~X11Clipboard() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
  }
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  thread_.join();
  owner_.reset();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void X11Clipboard::post(std::function<void(Owner&)> job) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    jobs_.push_back(std::move(job));
  }
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
}

void X11Clipboard::loop() {
  Display* d = owner_->d;
  while (true) {
    std::deque<std::function<void(Owner&)>> jobs;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stopping_) return;
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job(*owner_);
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      owner_->handle(e);
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A timeout only when the wake pipe could not be made: an owner at rest
    // sleeps until the server or a caller needs it.
    ::poll(fds, wake_[0] >= 0 ? 2 : 1, wake_[0] >= 0 ? -1 : 200);
    char drain[64];
    if (wake_[0] >= 0) {
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
  }
}

Result<std::string> X11Clipboard::read_text() {
  auto slot = std::make_shared<std::promise<Result<std::string>>>();
  auto done = slot->get_future();
  post([slot](Owner& o) { slot->set_value(o.read()); });
  if (done.wait_for(kCallerWait) != std::future_status::ready) return fail(kClipboardOccupied);
  return done.get();
}

Result<Unit> X11Clipboard::write_text(const std::string& text) {
  auto slot = std::make_shared<std::promise<Result<Unit>>>();
  auto done = slot->get_future();
  post([slot, text](Owner& o) { slot->set_value(o.write(text)); });
  if (done.wait_for(kCallerWait) != std::future_status::ready) return fail(kClipboardOccupied);
  return done.get();
}

std::shared_ptr<Clipboard> make_x11_clipboard() {
  std::shared_ptr<Clipboard> clipboard = X11Clipboard::open();
  if (!clipboard) return std::make_shared<NoClipboard>();
  return clipboard;
}

}  // namespace mentovo::x11
