/*
 * Runs an HTTPS server on the loopback address that logs each handled request and answers it from
 * the script or, failing that, from the development replies. start() prepares certificates,
 * replies, script and log before it binds, then listens on a thread of its own. Handlers run on
 * the HTTP library's threads and share one Impl, with the log behind log_mutex and the stop flag
 * atomic. stop() raises that flag first, so that paused replies give up and the thread can be
 * joined.
 */
#include "standin_server.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "access_key.hpp"
#include "certificates.hpp"
#include "dev_replies.hpp"
#include "script.hpp"

namespace mentovo::standin {
namespace {

std::string lower(std::string s) {
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

Request request_of(const httplib::Request& req) {
  Request r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& [name, value] : req.headers) {
    std::string n = lower(name);
    // The HTTP library adds these entries itself to describe the connection; the client did not
    // send them, so they stay out of the record.
    if (n == "remote_addr" || n == "remote_port" || n == "local_addr" || n == "local_port")
      continue;
    // A header sent more than once keeps the value met last, since the map holds one per name.
    r.headers[n] = value;
  }
  r.body = req.body;
  r.peer_port = req.remote_port;
  for (const auto& [name, file] : req.files) {
    r.form.push_back({file.name, file.filename, file.content_type, file.content});
  }
  return r;
}

}  // namespace

// Lives on the heap at a fixed address, so the handlers and the thread can hold a plain pointer to
// it while ownership moves into the Server.
struct Server::Impl {
  Options options;
  CertificatePaths certs;
  std::unique_ptr<httplib::SSLServer> http;
  int port = 0;
  std::thread thread;
  std::atomic<bool> stopping{false};
  Script script;
  // Optional because it is built in place by start(), once the access key is known.
  std::optional<DevReplies> dev;
  mutable std::mutex log_mutex;
  std::vector<nlohmann::json> log;
  std::ofstream log_file;

  // Sleeps in small steps so that stop() never waits for a scripted stall.
  bool pause(int ms, const std::function<bool()>& still_wanted = nullptr) {
    // Returns true when the whole time has passed, false when the server is stopping or
    // still_wanted reports that the client has gone. The steady clock keeps the wait right if the
    // system time changes.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (stopping) return false;
      if (still_wanted && !still_wanted()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
  }

  void record(const Request& request) {
    nlohmann::json line = record_of(request);
    std::lock_guard<std::mutex> g(log_mutex);
    log_file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    log_file.flush();
    log.push_back(std::move(line));
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    Request request = request_of(req);
    // Recorded before any reply is chosen or delayed, so a request shows up in requests() even
    // while its answer is stalled or later cut.
    record(request);
    std::optional<Reply> scripted = script.answer(request);
    Reply reply = scripted ? std::move(*scripted) : dev->answer(request);
    if (reply.delay_ms > 0 && !pause(reply.delay_ms)) return;
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.streamed()) {
      // A 204 reply carries no body, so no content or type is set for it.
      if (reply.status != 204) res.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    // The provider runs after handle() has returned, possibly many times, so the reply and the
    // position live in shared pointers that its copies keep alive.
    auto shared = std::make_shared<Reply>(std::move(reply));
    if (!shared->body.empty()) shared->chunks.insert(shared->chunks.begin(), shared->body);
    auto next = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider(
        shared->content_type, [this, shared, next](std::size_t, httplib::DataSink& sink) {
          auto writable = [&sink] { return sink.is_writable(); };
          // Each call sends one piece. With two pieces and chunk_delay_ms 100, the first goes at
          // once, the second after 100 ms, and a third call does the stall and then ends the body.
          if (*next < shared->chunks.size()) {
            if (*next > 0 && shared->chunk_delay_ms > 0 &&
                !pause(shared->chunk_delay_ms, writable)) {
              return false;
            }
            const std::string& chunk = shared->chunks[(*next)++];
            return sink.write(chunk.data(), chunk.size());
          }
          if (shared->stall_ms > 0 && !pause(shared->stall_ms, writable)) return false;
          // Returning false without done() leaves the chunked body unfinished, which the client
          // sees as a broken transfer.
          if (shared->cut) return false;  // ends the connection without the last chunk
          sink.done();
          return true;
        });
  }
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

std::unique_ptr<Server> Server::start(const Options& options) {
  // TLS writes to a client that has gone raise SIGPIPE; a client giving up
  // mid-stream is normal here (deadline tests do it on purpose).
  std::signal(SIGPIPE, SIG_IGN);
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->certs = ensure_certificates(options.state_dir);
  impl->dev.emplace(options.key_file ? std::optional(load_or_make_access_key(*options.key_file))
                                     : std::nullopt);
  impl->dev->serve_updates_from(options.state_dir / "updates");
  // Loaded before the port is bound, so a bad script makes start() throw without a server ever
  // having listened.
  if (options.script) impl->script.load(*options.script);
  // Opened for appending, so lines from earlier runs in the same state folder are kept.
  impl->log_file.open(options.state_dir / "requests.jsonl", std::ios::app);
  if (!impl->log_file) throw std::runtime_error("cannot write requests.jsonl in the state folder");
  impl->http = std::make_unique<httplib::SSLServer>(impl->certs.server_cert.c_str(),
                                                    impl->certs.server_key.c_str());
  if (!impl->http->is_valid()) throw std::runtime_error("the TLS server could not be set up");
  Impl* self = impl.get();
  auto handler = [self](const httplib::Request& req, httplib::Response& res) {
    self->handle(req, res);
  };
  impl->http->Get(".*", handler);
  impl->http->Post(".*", handler);
  impl->http->Put(".*", handler);
  impl->http->Delete(".*", handler);
  // An idle connection is dropped after two seconds, which frees the thread serving it.
  impl->http->set_keep_alive_timeout(2);
  // Accepted sockets inherit these: small stream pieces go out at once.
  impl->http->set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  // 256u << 20 is 268435456 bytes, or 256 MiB; the HTTP library refuses larger bodies.
  impl->http->set_payload_max_length(256u << 20);
  if (options.port == 0) {
    impl->port = impl->http->bind_to_any_port("127.0.0.1");
  } else {
    // bind_to_port reports just success, so failure is turned into -1 to share the check below
    // with bind_to_any_port.
    impl->port = impl->http->bind_to_port("127.0.0.1", options.port) ? options.port : -1;
  }
  if (impl->port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  // Binding came first, so the port is known and a failure is thrown to the caller here instead of
  // being lost on the thread.
  impl->thread = std::thread([self] { self->http->listen_after_bind(); });
  // httplib's stop() does nothing until the listen loop has begun, and a
  // server stopped before that would never be joined.
  while (!impl->http->is_running()) std::this_thread::yield();
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

int Server::port() const { return impl_->port; }
const std::filesystem::path& Server::ca_path() const { return impl_->certs.ca_cert; }
std::string Server::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

// Replaces the whole rule list while running, with fresh use counters; if load() throws, the old
// rules stay.
void Server::set_script(const nlohmann::json& script) { impl_->script.load(script); }

std::vector<nlohmann::json> Server::requests() const {
  std::lock_guard<std::mutex> g(impl_->log_mutex);
  // Returns a copy made under the lock, so the caller can read it while new requests arrive.
  return impl_->log;
}

void Server::clear_requests() {
  std::lock_guard<std::mutex> g(impl_->log_mutex);
  // Clears the list in memory; requests.jsonl keeps its lines.
  impl_->log.clear();
}

void Server::stop() {
  // Makes a repeated call harmless, such as the destructor's after an explicit stop() or after
  // wait() has joined the thread.
  if (!impl_ || !impl_->thread.joinable()) return;
  // Must be set before the join: the listen loop ends only after its running handlers do, and a
  // long scripted stall would hold them.
  impl_->stopping = true;
  impl_->http->stop();
  impl_->thread.join();
}

void Server::wait() {
  // Blocks until the listen loop ends, and returns at once if the thread was already joined.
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace mentovo::standin
