/*
 * Checks which links open_link and contact hand to the desktop's opener, and how a failed opening
 * reaches the caller. Most tests use a fake opener that records the links; one runs the real
 * xdg-open opener against a small script. A test first calls use to build a core around its
 * opener, then sends commands through the dispatcher with call. contact_link is also tested by
 * itself, with addresses passed in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/fake_services.hpp"
#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/contact_link.hpp"
#include "lib/dispatcher.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_opener.hpp"
#include "platform/linux/xdg_opener.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class OpenLinkCommand : public ::testing::Test {
 protected:
  // Must run before call, since the fixture starts with no core. Only the opener is replaced in
  // the copied App; the rest stays that of the fake desktop.
  void use(std::shared_ptr<Opener> opener) {
    App app = desktop.app();
    app.opener = std::move(opener);
    core = Core::create(app, {.server_base = "https://srv.test", .access_key = ""});
    dispatcher.manage(core);
  }

  // The callback writes to a local list, so it relies on the reply arriving before dispatch
  // returns. The count catches both a missing reply and a second one, and the fallback avoids
  // calling front on an empty list.
  CommandReply call(json args, const std::string& name = "open_link") {
    std::vector<CommandReply> got;
    dispatch(dispatcher, {name, std::move(args), "panel"},
             [&](CommandReply r) { got.push_back(std::move(r)); });
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? CommandReply(fail("no reply")) : got.front();
  }

  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core;
  Dispatcher dispatcher{make_command_table(), testing::no_desktop_services()};
};

TEST_F(OpenLinkCommand, OnlyCleanHttpsLinksReachTheHandler) {
  auto opener = std::make_shared<fake::FakeOpener>();
  use(opener);
  const std::string longest = "https://a.example/" + std::string(2000 - 18, 'a');
  // The scheme must be lower-case https with both slashes. Inside the link a space, a quote, a tab
  // and the control characters 7f, 85 and 9f are refused, and so is a lone \xc3, which begins a
  // UTF-8 character without ending it.
  const std::string refused[] = {
      "",
      "   ",
      "https:/",
      "http://example.com/",
      "HTTPS://EXAMPLE.COM/",
      "ftp://example.com/",
      "javascript:alert(1)",
      "example.com",
      "youtube",
      "CapCut",
      "https://example.com/a b",
      "https://example.com/\"onmouseover",
      "https://example.com/\tx",
      "https://example.com/\x7f",
      "https://example.com/\u0085x",
      "https://example.com/\u009fx",
      "https://example.com/\xc3",
      longest + "a",
  };
  for (const auto& url : refused) {
    auto reply = call({{"url", url}});
    ASSERT_FALSE(reply.ok()) << url;
    EXPECT_EQ(reply.error(), "That link can't be opened.") << url;
  }
  EXPECT_TRUE(opener->opened().empty());

  // Blanks at the ends are trimmed before the check, so the second link passes although blanks
  // inside are refused; é is allowed. The c_str call gives the braced list a single element type,
  // which the loop needs.
  for (const std::string url : {"https://", "  https://example.com/a?q=é\n", longest.c_str()}) {
    auto reply = call({{"url", url}});
    ASSERT_TRUE(reply.ok()) << url << ": " << reply.error();
    EXPECT_EQ(reply.value(), nullptr);
  }
  EXPECT_EQ(opener->opened(),
            (std::vector<std::string>{"https://", "https://example.com/a?q=é", longest}));
}

TEST(ContactLink, TheMakersPageOrAChatWithAPreparedMessage) {
  const std::string site = "https://maker.test/", chat = "https://chat.test/123?text=";
  EXPECT_EQ(contact_link("site", site, chat), "https://maker.test/#talk");
  const std::string call = contact_link("call", site, chat);
  // The prepared message is appended to the chat address, so that address must end where text may
  // follow. Spaces in it are percent-encoded.
  EXPECT_TRUE(call.starts_with(chat)) << call;
  EXPECT_NE(call.find("15-minute%20call"), std::string::npos) << call;
  const std::string other = contact_link("chat", site, chat);
  EXPECT_TRUE(other.starts_with(chat)) << other;
  EXPECT_NE(other.find("Mentovo%20beta"), std::string::npos) << other;
  // A build that names no contact person leads every kind to the page.
  for (const char* kind : {"site", "call", "chat"}) {
    EXPECT_EQ(contact_link(kind, site, ""), "https://maker.test/#talk") << kind;
  }
}

TEST_F(OpenLinkCommand, ContactOpensALinkAndSaysWhenNothingOpened) {
  auto opener = std::make_shared<fake::FakeOpener>();
  use(opener);
  for (const char* kind : {"site", "call", "chat"}) {
    auto reply = call({{"kind", kind}}, "contact");
    ASSERT_TRUE(reply.ok()) << kind << ": " << reply.error();
    EXPECT_EQ(reply.value(), nullptr);
  }
  auto opened = opener->opened();
  ASSERT_EQ(opened.size(), 3u);
  // Only the scheme is checked, because where a kind leads depends on the contact details in the
  // build.
  for (const auto& url : opened) EXPECT_TRUE(url.starts_with("https://")) << url;

  // No browser opened: the button says so instead of doing nothing.
  opener->works = false;
  auto failed = call({{"kind", "chat"}}, "contact");
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().empty());
}

TEST_F(OpenLinkCommand, HandlerFailureIsReplied) {
  auto opener = std::make_shared<fake::FakeOpener>();
  opener->works = false;
  use(opener);
  EXPECT_EQ(call({{"url", "https://example.com/"}}).error(), "xdg-open could not be started.");
}

// xdg-open itself, replaced by a stand-in on PATH that writes down its
// arguments one a line.
TEST_F(OpenLinkCommand, XdgOpenGetsTheLinkAsItsOneArgument) {
  fs::path dir = fs::temp_directory_path() /
                 ("mentovo-xdg-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  fs::path log = dir / "args";
  // The script writes the number of its arguments, then each on its own line. The temporary stream
  // closes at the end of this statement, so the file is complete before anything can run it.
  std::ofstream(dir / "xdg-open")
      << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << log.string()
      << "'\n";
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The directory goes first so that its xdg-open hides a real one. This happens before the opener
  // is made, so the script is found whether the search is done then or at each opening.
  setenv("PATH", (dir.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  use(make_xdg_opener());

  // The space gets this link refused, so it must leave no trace in the log read below.
  EXPECT_FALSE(call({{"url", "https://example.com/a b;touch x"}}).ok());
  // These characters mean something to a shell but are allowed in a link. If the link passed
  // through a shell on its way, the log would not show it whole.
  EXPECT_EQ(call({{"url", "https://example.com/a;b&c=$(d)'e"}}).value(), nullptr);

  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The reply does not wait for the script to finish, so the test polls for its log, giving up
  // after five seconds.
  while (!fs::exists(log) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The shell creates the log before it has written to it, so a file that exists may still be
  // empty. The pause also gives a wrong second start time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  // The leading 1 is the argument count. The script appends, so a second run would add lines and
  // break the match.
  EXPECT_EQ(text.str(), "1\nhttps://example.com/a;b&c=$(d)'e\n");
  // The environment belongs to the whole process, so a changed PATH would reach the tests that run
  // later.
  if (path) setenv("PATH", path, 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mentovo
