// The connector client against real MCP servers from the npm registry,
// installed by the project's setup (tests/mcp/servers).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "ai/http_client.hpp"
#include "core/core.hpp"
#include "mcp/connector_hub.hpp"
#include "mcp/connector_list.hpp"
#include "mcp/connector_refresh.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kServers = MENTOVO_MCP_SERVERS;

// Joins the text parts of a tool result. Parts of another type add nothing, and a result without
// content gives an empty string, so a failed search in it is reported as a plain mismatch.
std::string text_of(const json& result) {
  std::string out;
  for (const auto& item : result.value("content", json::array())) out += item.value("text", "");
  return out;
}

McpServer stdio_server(const std::string& name, const std::string& program,
                       std::vector<std::string> args, const std::string& env = "") {
  McpServer s;
  s.name = name;
  s.kind = "stdio";
  s.command = program;
  s.args = std::move(args);
  s.env = env;
  s.enabled = true;
  return s;
}

// Binding to port 0 makes the kernel choose a free port, and getsockname reads which one it was.
// The socket is closed again so that the test server can bind that number itself.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port is stored in network byte order and has to be turned round before it is used as a
  // number.
  return ntohs(addr.sin_port);
}

class McpServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kServers + "/mcp-server-everything")) {
      // Fails instead of skipping, so a missing installation cannot pass unnoticed. A fatal
      // failure here also keeps the test body from running with an empty core.
      GTEST_FAIL() << "the test MCP servers are not installed: run make (it runs npm ci in "
                      "tests/mcp/servers)";
    }
    core = Core::create(desk.app(), {.server_base = "https://127.0.0.1:9", .access_key = "k"});
  }

  // Replaces the whole connector list and connects at once. The result has one status entry for
  // each server, with its tools or its error.
  json refresh_with(std::vector<McpServer> servers) {
    core->prefs.with([&](Config& c) { c.mcp = std::move(servers); });
    return refresh_connectors(*core, hub);
  }

  Result<json> call(const McpServer& server, const std::string& tool, const json& args) {
    return call_connector_tool(*core, hub, server, tool, args);
  }

  fake::FakeDesktop desk;
  std::shared_ptr<Core> core;
  // Declared last, so it is destroyed first, while the core and the desktop still exist. The
  // limits are wide because real servers have to start up first.
  ConnectorHub hub{HttpClient::create(), ConnectorLimits{20s, 20s}};
};

TEST_F(McpServersTest, EverythingOverStdio) {
  // The value holds characters that a shell would act on, and the second line is no assignment.
  // The display name becomes the key "everything", which the tool ids below begin with.
  McpServer server = stdio_server("Every Thing", kServers + "/mcp-server-everything", {"stdio"},
                                  "MENTOVO_PROBE = a & b; $HOME\nnot a line\n");
  // A token of another program in the user's session.
  ::setenv("MENTOVO_SESSION_TOKEN", "session-token-of-another-program", 1);
  // The server announces a changed tool list before its reply; the
  // notification is skipped and the reply still read.
  json status = refresh_with({server});
  ASSERT_EQ(status.size(), 1u);
  ASSERT_TRUE(status[0]["ok"].get<bool>()) << status.dump();
  EXPECT_EQ(status[0]["name"], "everything");
  std::vector<std::string> ids;
  for (const auto& t : status[0]["tools"]) ids.push_back(t["id"]);
  EXPECT_NE(std::find(ids.begin(), ids.end(), "everything.echo"), ids.end());

  auto echoed = call(server, "echo", json{{"message", "hello there"}});
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_NE(text_of(*echoed).find("hello there"), std::string::npos) << echoed->dump();

  // The server reports the environment it really got, so this checks what was passed on and not
  // what was meant to be.
  auto env = call(server, "get-env", json::object());
  ASSERT_TRUE(env) << env.error();
  ::unsetenv("MENTOVO_SESSION_TOKEN");
  // The text arrives unchanged, with $HOME not expanded. PATH is handed on, as a program needs it
  // to find others, while the token of the session stays out.
  EXPECT_NE(text_of(*env).find("a & b; $HOME"), std::string::npos);
  EXPECT_NE(text_of(*env).find("\"PATH\""), std::string::npos) << text_of(*env);
  EXPECT_EQ(text_of(*env).find("session-token-of-another-program"), std::string::npos);

  // With false no status is reported, but the tools found by the refresh above are still listed.
  auto listed = connector_list_json(*core, hub, false);
  EXPECT_EQ(listed["status"], json::array());
  EXPECT_FALSE(listed["tools"].empty());
}

TEST_F(McpServersTest, EverythingOverStreamableHttp) {
  // The port is needed twice: the server gets it through its environment and the connector through
  // its address.
  const int port = free_port();
  ProcessOptions options;
  options.argv = {kServers + "/mcp-server-everything", "streamableHttp"};
  options.env = {{"PORT", std::to_string(port)}};
  options.out = ProcessOutput::capture;
  options.err = ProcessOutput::capture;
  auto child = Process::start(options);
  ASSERT_TRUE(child) << child.error();
  std::string said;
  // One fixed point in time for the whole loop, so many small reads cannot stretch the wait beyond
  // 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (said.find("listening") == std::string::npos) {
    // Anything but data, such as the end of the output or the deadline, stops the test here, so
    // the loop cannot spin on a dead server.
    ASSERT_EQ(child->read_output(said, deadline), ProcessRead::data) << said;
  }

  McpServer server;
  server.name = "web";
  server.kind = "http";
  server.url = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
  server.header = "X-Probe: yes";
  server.enabled = true;
  json status = refresh_with({server});
  ASSERT_TRUE(status[0]["ok"].get<bool>()) << status.dump();
  auto echoed = call(server, "echo", json{{"message", "over http"}});
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_NE(text_of(*echoed).find("over http"), std::string::npos);

  // The server is running but does not serve this path, so the failure comes from its answer and
  // not from the connection.
  server.url = "http://127.0.0.1:" + std::to_string(port) + "/nothing-here";
  server.name = "web2";
  status = refresh_with({server});
  EXPECT_FALSE(status[0]["ok"].get<bool>());
  // rfind from position 0 tests the start of the text, so any status in the four hundreds will do.
  EXPECT_EQ(status[0]["error"].get<std::string>().rfind("Connector error 4", 0), 0u)
      << status.dump();
}

TEST_F(McpServersTest, FilesystemGetsTheExactFolder) {
  // Spaces, an ampersand and a semicolon would split or end the argument if the command went
  // through a shell.
  auto folder = desk.root / "my files & more; x";
  std::filesystem::create_directories(folder);
  McpServer server = stdio_server("files", kServers + "/mcp-server-filesystem", {folder.string()});
  json status = refresh_with({server});
  ASSERT_TRUE(status[0]["ok"].get<bool>()) << status.dump();
  auto dirs = call(server, "list_allowed_directories", json::object());
  ASSERT_TRUE(dirs) << dirs.error();
  EXPECT_NE(text_of(*dirs).find(std::filesystem::canonical(folder).string()), std::string::npos)
      << text_of(*dirs);
}

// "My files" names the desktop's own folders and leaves out the ones that do
// not exist; with none left, it says so instead of "Not reachable" alone.
TEST_F(McpServersTest, MyFilesGetsTheDesktopFoldersThatExist) {
  // These Windows placeholders are replaced with the desktop's own folders before the server
  // starts, so they work on this platform too.
  const std::vector<std::string> placeholders = {
      "%USERPROFILE%\\Documents", "%USERPROFILE%\\Desktop", "%USERPROFILE%\\Downloads"};
  McpServer server = stdio_server("myfiles", kServers + "/mcp-server-filesystem", placeholders);
  // None of the three folders has been created yet, so each one is left out and the server has
  // nothing to open.
  json status = refresh_with({server});
  ASSERT_FALSE(status[0]["ok"].get<bool>());
  EXPECT_EQ(status[0]["error"],
            "None of the folders it opens (Documents, Desktop, Downloads) exists.");

  // Two of the three now exist. Downloads is still missing and must not keep the others from being
  // used.
  std::filesystem::create_directories(*desk.folders->documents_dir());
  std::filesystem::create_directories(*desk.folders->desktop_dir());
  status = refresh_with({server});
  ASSERT_TRUE(status[0]["ok"].get<bool>()) << status.dump();
  auto dirs = call(server, "list_allowed_directories", json::object());
  ASSERT_TRUE(dirs) << dirs.error();
  const std::string listed = text_of(*dirs);
  EXPECT_NE(listed.find(std::filesystem::canonical(*desk.folders->desktop_dir()).string()),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find(std::filesystem::canonical(*desk.folders->documents_dir()).string()),
            std::string::npos)
      << listed;
  EXPECT_EQ(listed.find("Downloads"), std::string::npos) << listed;
  // The folder may have a translated name on the desktop, so its French name is looked for as
  // well.
  EXPECT_EQ(listed.find("Téléchargements"), std::string::npos) << listed;
}

TEST_F(McpServersTest, ServerKilledMidCallThenReconnects) {
  McpServer server = stdio_server("every", kServers + "/mcp-server-everything", {"stdio"});
  ASSERT_TRUE(refresh_with({server})[0]["ok"].get<bool>());
  // Fetches the connection so that the test can find the server's process and see when it is busy.
  auto connection = hub.connect(server, nullptr);
  ASSERT_TRUE(connection);
  const auto pid = (*connection)->transport->pid();
  ASSERT_GT(pid, 0);

  auto pending = std::async(std::launch::async, [&] {
    return call(server, "trigger-long-running-operation", json{{"duration", 30}, {"steps", 30}});
  });
  // The call is under way once the connection is busy.
  while ((*connection)->lock.try_lock()) {
    (*connection)->lock.unlock();
    // The lock was free, so the call has not begun. It is given back at once, since holding it
    // would keep the call from ever starting.
    std::this_thread::yield();
  }
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // The operation would last 30 seconds and the limit is 20. "Stopped" instead of "took too long"
  // therefore shows that the death of the process itself ended the call.
  auto failed = pending.get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The connector stopped.");

  // No refresh comes in between: the hub sees that the old connection is dead and starts the
  // server anew.
  auto again = call(server, "echo", json{{"message", "back"}});
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(text_of(*again).find("back"), std::string::npos);
}

TEST_F(McpServersTest, ProgramsThatAreNoServers) {
  // A hub of its own with short limits, so that the silent program costs 300 ms and not 20
  // seconds.
  ConnectorHub quick{HttpClient::create(), ConnectorLimits{300ms, 300ms}};
  const struct {
    McpServer server;
    std::string error;
  } cases[] = {
      {stdio_server("silent", "sleep", {"30"}), "The connector took too long."},
      {stdio_server("parrot", "cat", {}), "That doesn't look like an MCP server."},
      {stdio_server("quits", "true", {}), "The connector stopped."},
      {stdio_server("says why", "sh",
                    {"-c", "echo starting >&2; printf 'Error: no such folder\\n\\n' >&2; exit 1"}),
       "The connector stopped: Error: no such folder"},
      {stdio_server("nope", "mentovo-no-such-program", {}),
       "Could not start mentovo-no-such-program: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto connected = quick.connect(c.server, nullptr);
    ASSERT_FALSE(connected) << c.server.name;
    EXPECT_EQ(connected.error(), c.error) << c.server.name;
  }
}

}  // namespace
}  // namespace mentovo
