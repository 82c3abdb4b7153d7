#pragma once
// The one shared state of the running program. Each lockable field has its
// own mutex; a function takes one at a time, except the fixed orders
// tab_id -> tab_histories -> chat_history and prefs -> server_skills.

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/config.hpp"
#include "core/config_file.hpp"
#include "core/guide_state.hpp"
#include "platform/app.hpp"
#include "util/doorbell.hpp"
#include "util/guarded.hpp"
#include "util/oneshot.hpp"
#include "util/wake_flag.hpp"
#include "util/watched_flag.hpp"

namespace mentovo {

class ServerClient;

// One exchange of a conversation.
struct ChatPair {
  std::string question;
  std::string answer;
  bool operator==(const ChatPair&) const = default;
};

using ChatHistory = std::vector<ChatPair>;
using ConfirmSender = OneShot<bool>::Sender;

// A yes/no question waiting for the panel. The agent's questions carry an
// id, so that an answer to an older card never approves a newer one.
struct PendingConfirm {
  ConfirmSender sender;
  std::optional<std::string> id{};
};

struct CoreOptions {
  // Tests reach a local server that MENTOVO_SERVER's https rule would refuse.
  std::optional<std::string> server_base{};
  // Used as it is, never stored.
  std::optional<std::string> access_key{};
  // Taken from the environment at start; stored for later runs.
  std::string given_access_key{};
};

class Core {
 public:
  // Reads config.json, chooses the server and builds its client. Never fails
  // on the environment or the preferences file.
  static std::shared_ptr<Core> create(App app, CoreOptions options = {});

  const App app;
  const std::shared_ptr<ServerClient> server;
  Guarded<Config> prefs;
  Guarded<std::optional<ActiveWindow>> active_window;
  Guarded<GuideState> guide;
  std::atomic<std::uint64_t> request_seq{0};
  Guarded<std::optional<PendingConfirm>> pending_confirm;
  std::atomic<std::uint64_t> confirm_seq{0};
  Guarded<ChatHistory> chat_history;
  Guarded<std::optional<nlohmann::json>> board_scene;
  Guarded<std::vector<nlohmann::json>> server_skills;
  Guarded<std::unordered_map<std::string, ChatHistory>> tab_histories;
  Guarded<std::string> tab_id{std::string("t1")};
  Guarded<std::optional<PenRegion>> pen_region;
  std::atomic<bool> agent_running{false};
  // The question of the newest do-it run: only that run clears agent_running
  // at its end, so an older run that ends late does not stop a newer one.
  Guarded<std::optional<std::uint64_t>> agent_owner;
  // The cursor thread sleeps on it while everything is hidden.
  WatchedFlag all_hidden{false};
  std::atomic<bool> board_docked{true};
  std::atomic<bool> studio_wanted{false};
  std::atomic<bool> studio_opening{false};
  std::atomic<bool> pen_mode{false};
  // Raised when a page needs the pointer's place although the pointer has
  // not moved (an overlay page that became ready, the pen turned on): the
  // cursor thread wakes and sends it.
  WakeFlag cursor_wanted;
  // Rung after a guide starts or a docked board is wanted: the guide's
  // watch sleeps while it has neither.
  Doorbell guide_work;

  // The file behind prefs.
  ConfigFile prefs_file;

  // Advanced whenever the user clears what is remembered, so that a server
  // reply asked for before the clear is not stored after it.
  std::atomic<std::uint64_t> memory_epoch{0};

  // True while the question with this number is still the newest.
  bool is_current(std::uint64_t request) const { return request_seq.load() == request; }

 private:
  Core(App app, std::shared_ptr<ServerClient> server);
};

}  // namespace mentovo
