/*
 * Checks how a given text is opened as a link or as an installed app. plan_open sorts the text
 * into nothing, url or app; open_target hands a url to the opener, or finds an app among the
 * launcher's entries and starts it, and otherwise gives an error text. The OpenTarget tests run
 * this on fakes that record what was opened and launched. The GioAppLauncherTest suite repeats the
 * app path with real desktop entries, whose program is a script that leaves a mark in a file.
 */
#include "screen/act/open_target.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/app.hpp"
#include "platform/fake/fake_app_launcher.hpp"
#include "platform/fake/fake_opener.hpp"
#include "platform/linux/gio_app_launcher.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

TEST(PlanOpen, ClassifiesOnLowerCaseAndKeepsTheUsersText) {
  struct Case {
    const char* text;
    OpenKind kind;
    const char* target;
  };
  const Case cases[] = {
      {"", OpenKind::nothing, ""},
      {" \t\u3000", OpenKind::nothing, ""},
      {"YouTube", OpenKind::url, "https://www.youtube.com/"},
      {"  HTTPS://X.com/A  ", OpenKind::url, "HTTPS://X.com/A"},
      {"http://Example.org/p", OpenKind::url, "http://Example.org/p"},
      {"Example.ORG", OpenKind::url, "https://Example.ORG"},
      {"youtube.com", OpenKind::url, "https://youtube.com"},
      {"my notes.txt", OpenKind::app, "my notes.txt"},
      {"notepad.exe", OpenKind::app, "notepad.exe"},
      {"NOTEPAD.EXE", OpenKind::app, "NOTEPAD.EXE"},
      {"google docs", OpenKind::url, "https://docs.google.com/document/"},
      {"Google Docs.com", OpenKind::url, "https://docs.google.com/document/"},
      {"googledocs.com", OpenKind::url, "https://googledocs.com"},
      {"twitter", OpenKind::url, "https://x.com/"},
      {"x", OpenKind::url, "https://x.com/"},
      {"whatsapp web", OpenKind::url, "https://web.whatsapp.com/"},
      {"maps", OpenKind::url, "https://www.google.com/maps"},
      {"google maps", OpenKind::app, "google maps"},
      {"CapCut", OpenKind::app, "CapCut"},
  };
  for (const auto& c : cases) {
    OpenPlan plan = plan_open(c.text);
    EXPECT_EQ(plan.kind, c.kind) << c.text;
    EXPECT_EQ(plan.target, c.target) << c.text;
  }
}

// Takes categories before terminal, the reverse of the order in InstalledApp, so a call that needs
// only categories can leave the flag out.
InstalledApp app_entry(std::string id, std::string name, std::string executable,
                       std::vector<std::string> categories = {}, bool terminal = false) {
  return InstalledApp{std::move(id), std::move(name), std::move(executable), terminal,
                      std::move(categories)};
}

class OpenTarget : public ::testing::Test {
 protected:
  OpenTarget() {
    app.opener = opener;
    app.launcher = launcher;
    launcher->add(app_entry("capcut.desktop", "CapCut", "/opt/capcut/capcut"));
    launcher->add(app_entry("org.gnome.TextEditor.desktop", "Text Editor", "gnome-text-editor"));
    // The menu name has a space, so "notepad.exe" can match only by program or entry id.
    launcher->add(app_entry("notepad.desktop", "Notes Pad", "/usr/bin/notepad"));
    // This entry and the next two need the user's consent for different reasons: XTerm by its
    // TerminalEmulator category, Htop by its terminal flag, and Handy Shell only by its program,
    // /bin/bash.
    launcher->add(app_entry("xterm.desktop", "XTerm", "xterm", {"System", "TerminalEmulator"}));
    launcher->add(app_entry("htop.desktop", "Htop", "htop", {"System"}, true));
    launcher->add(app_entry("shell.desktop", "Handy Shell", "/bin/bash"));
  }

  std::shared_ptr<fake::FakeOpener> opener = std::make_shared<fake::FakeOpener>();
  std::shared_ptr<fake::FakeAppLauncher> launcher = std::make_shared<fake::FakeAppLauncher>();
  App app;
};

TEST_F(OpenTarget, UrlsGoToTheHandlerExactlyAsOpened) {
  // Only the surrounding spaces go. Lower-casing serves the classification and must not reach the
  // address, where the case of a path can matter.
  auto opened = open_target(app, " HTTPS://X.com/A ");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(*opened, "HTTPS://X.com/A");
  EXPECT_EQ(*open_target(app, "example.org"), "https://example.org");
  EXPECT_EQ(opener->opened(), (std::vector<std::string>{"HTTPS://X.com/A", "https://example.org"}));
  EXPECT_TRUE(launcher->launched().empty());
}

TEST_F(OpenTarget, ModelUrlsGetTheLinkCharacterChecks) {
  for (const char* text : {"https://a.example/x\"y", "http://a.example/\x01x",
                           "https://a.example/\u0085x", "https://a.example/\x7fx",
                           "https://a.example/ b", "evil.example\"", "http://bad\xff.example"}) {
    auto opened = open_target(app, text);
    ASSERT_FALSE(opened.ok()) << text;
    EXPECT_EQ(opened.error(), "That link can't be opened.") << text;
  }
  EXPECT_TRUE(opener->opened().empty());
  EXPECT_TRUE(launcher->launched().empty());
}

TEST_F(OpenTarget, FailuresOfTheHandlerAndEmptyText) {
  EXPECT_EQ(open_target(app, "   ").error(), "Nothing to open.");
  opener->works = false;
  EXPECT_EQ(open_target(app, "youtube").error(), "xdg-open could not be started.");
  // An App without opener and launcher still gives errors: the same as for a handler that can't
  // start and for a name that isn't installed.
  App bare;
  EXPECT_EQ(open_target(bare, "youtube").error(), "xdg-open could not be started.");
  EXPECT_EQ(open_target(bare, "CapCut").error(), "I couldn't find an installed app named CapCut.");
}

TEST_F(OpenTarget, AppsStartByTheirEntryAndReportTheNameAsGiven) {
  struct Case {
    const char* text;
    const char* entry;
    const char* reply;
  };
  // The reply is the trimmed text and not the menu name, so "  text editor " gives "text editor".
  // The ending .exe does not hinder the lookup and stays in the reply.
  const Case cases[] = {
      {"CapCut", "capcut.desktop", "CapCut"},
      {"capcut", "capcut.desktop", "capcut"},
      {"  text editor ", "org.gnome.TextEditor.desktop", "text editor"},
      {"gnome-text-editor", "org.gnome.TextEditor.desktop", "gnome-text-editor"},
      {"notepad.exe", "notepad.desktop", "notepad.exe"},
  };
  for (const auto& c : cases) {
    auto opened = open_target(app, c.text);
    ASSERT_TRUE(opened.ok()) << c.text << ": " << opened.error();
    EXPECT_EQ(*opened, c.reply);
    ASSERT_FALSE(launcher->launched().empty());
    EXPECT_EQ(launcher->launched().back(), c.entry) << c.text;
  }
  EXPECT_TRUE(opener->opened().empty());
}

TEST_F(OpenTarget, NamesThatAreNotPlainAppNamesNeverStartAnything) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Paths, an option after the name and shell characters get the text about names, even though
  // capcut itself is installed. A hyphen inside a name is fine, as gnome-text-editor shows above.
  // The last three are well formed but match nothing: "CapCut Pro" must not fall back to CapCut.
  const Case cases[] = {
      {"/usr/bin/xterm", "I can only open an installed app by its name."},
      {"C:\\Windows\\cmd", "I can only open an installed app by its name."},
      {"capcut --import x", "I can only open an installed app by its name."},
      {"capcut; rm -r ~", "I can only open an installed app by its name."},
      {"$(capcut)", "I can only open an installed app by its name."},
      {"capcut && xterm", "I can only open an installed app by its name."},
      {"cmd.exe", "I couldn't find an installed app named cmd.exe."},
      {"Excel", "I couldn't find an installed app named Excel."},
      {"CapCut Pro", "I couldn't find an installed app named CapCut Pro."},
  };
  for (const auto& c : cases) EXPECT_EQ(open_target(app, c.text).error(), c.error) << c.text;
  EXPECT_TRUE(launcher->launched().empty());
  EXPECT_TRUE(opener->opened().empty());
}

TEST_F(OpenTarget, TerminalsAndShellsStartOnlyAfterTheUserAgreed) {
  std::vector<std::string> asked;
  bool answer = false;
  // Captures answer by reference, so setting it to true further down changes what the same ask
  // replies.
  AskToLaunch ask = [&](const std::string& name) {
    asked.push_back(name);
    return answer;
  };
  for (const char* text : {"xterm", "htop", "Handy Shell"}) {
    EXPECT_EQ(open_target(app, text).error(), "I won't open a terminal or shell without your OK.");
    EXPECT_EQ(open_target(app, text, ask).error(),
              "I won't open a terminal or shell without your OK.");
  }
  // Three questions for six calls, since the calls without a callback can't ask and count as a no.
  // The question carries the menu name: typing xterm asks about XTerm.
  EXPECT_EQ(asked, (std::vector<std::string>{"XTerm", "Htop", "Handy Shell"}));
  EXPECT_TRUE(launcher->launched().empty());

  answer = true;
  EXPECT_EQ(*open_target(app, "XTerm", ask), "XTerm");
  EXPECT_EQ(launcher->launched(), std::vector<std::string>{"xterm.desktop"});
  asked.clear();
  EXPECT_TRUE(open_target(app, "CapCut", ask).ok());
  EXPECT_TRUE(asked.empty());
}

TEST_F(OpenTarget, LaunchFailureGivesTheSystemsText) {
  launcher->failure = "Failed to execute child process \"capcut\" (No such file or directory)";
  EXPECT_EQ(open_target(app, "CapCut").error(), launcher->failure);
}

std::vector<std::string> ids(const std::vector<InstalledApp>& apps) {
  std::vector<std::string> out;
  for (const auto& app : apps) out.push_back(app.id);
  return out;
}

TEST(FindInstalledApps, MenuNameWinsOverProgramOverEntry) {
  // Each entry holds nautilus in another place: the first as program, the second as menu name, the
  // third as entry id. A hit in a better place hides the others, so once the second entry is
  // erased the program match gives files.desktop alone.
  std::vector<InstalledApp> apps = {
      app_entry("files.desktop", "Files", "nautilus"),
      app_entry("nautilus-classic.desktop", "Nautilus", "nautilus-classic"),
      app_entry("nautilus.desktop", "Browser", "other"),
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids(find_installed_apps(apps, "NAUTILUS")), Ids{"nautilus-classic.desktop"});
  EXPECT_EQ(ids(find_installed_apps(apps, "nautilus-classic")), Ids{"nautilus-classic.desktop"});
  apps.erase(apps.begin() + 1);
  EXPECT_EQ(ids(find_installed_apps(apps, "nautilus")), Ids{"files.desktop"});
  EXPECT_TRUE(find_installed_apps(apps, "").empty());
  // Nothing is left of this name without its .exe, and an empty name must not match every entry.
  EXPECT_TRUE(find_installed_apps(apps, ".exe").empty());
}

// The real desktop entries, read by GIO from a private data folder. GIO
// reads the data folders and their entries once per process, so every entry
// of the suite is in place before the first test asks for any.
class GioAppLauncherTest : public ::testing::Test {
 protected:
  // Order matters: mark.sh has to exist before debian_entries copies it, and the environment has
  // to point at the folder before SetUp makes a launcher. The empty home folder keeps the user's
  // own entries out.
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() /
          ("mentovo-open-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "share" / "applications");
    fs::create_directories(dir / "home");
    // Appends its arguments as one line, so the marks file tells which entries ran.
    write(dir / "mark.sh", "#!/bin/sh\necho \"$*\" >> '" + (dir / "marks").string() + "'\n");
    fs::permissions(dir / "mark.sh", fs::perms::owner_all);
    entry("fixture-notes", "Fixture Notes", "notes", "Utility;");
    entry("fixture-term", "Fixture Term", "term", "System;TerminalEmulator;");
    write(dir / "share" / "applications" / "fixture-hidden.desktop",
          "[Desktop Entry]\nType=Application\nName=Fixture Hidden\nNoDisplay=true\nExec=" +
              (dir / "mark.sh").string() + " hidden\n");
    debian_entries();
    setenv("XDG_DATA_DIRS", (dir / "share").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  void SetUp() override {
    // A mark left by an earlier test would end the wait in marks() at once.
    fs::remove(dir / "marks");
    app.launcher = make_gio_app_launcher();
  }

  // The temporary stream closes at the end of the statement, so the file is complete when the next
  // step reads it.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static void entry(const std::string& id, const std::string& name, const std::string& mark,
                    const std::string& categories) {
    write(dir / "share" / "applications" / (id + ".desktop"),
          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" +
              (dir / "mark.sh").string() + " " + mark + "\nCategories=" + categories + "\n");
  }
  // Entries as Debian's packages install them. GIO hides an entry whose
  // program is missing: each runs a stand-in of the same file name here.
  static void debian_entries() {
    fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* program : {"firefox-esr", "chromium", "libreoffice", "gnome-calculator"}) {
      // copy_file carries the permissions over, so the copies can be run like mark.sh.
      fs::copy_file(dir / "mark.sh", bin / program);
    }
    // Goes in front of the old PATH, so that a bare program name finds the copy before a real
    // install.
    setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    for (const char* file :
         {"firefox-esr", "chromium", "libreoffice-writer", "org.gnome.Calculator"}) {
      std::ifstream in(fs::path(MENTOVO_FIXTURES) / "applications" /
                       (std::string(file) + ".desktop"));
      std::stringstream text;
      text << in.rdbuf();
      // Absolute paths are redirected too: /usr/bin/chromium becomes chromium in bin.
      std::string entry = std::regex_replace(text.str(), std::regex("/usr/(lib/firefox-esr|bin)/"),
                                             bin.string() + "/");
      write(dir / "share" / "applications" / (std::string(file) + ".desktop"), entry);
    }
  }
  // A launched program runs on its own, so this polls for the marks file until wait is over. If
  // there is no file by then, the result is an empty string.
  std::string marks(std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    while (!fs::exists(dir / "marks") && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The file can exist before its line is written; the pause lets the write finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(dir / "marks");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static inline fs::path dir;
  App app;
};

TEST_F(GioAppLauncherTest, StartsTheMatchingEntryAndKeepsTerminalsAndHiddenEntriesBack) {
  EXPECT_EQ(open_target(app, "Fixture Term").error(),
            "I won't open a terminal or shell without your OK.");
  EXPECT_EQ(open_target(app, "Fixture Hidden").error(),
            "I couldn't find an installed app named Fixture Hidden.");
  auto opened = open_target(app, "fixture notes");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(*opened, "fixture notes");
  // Exactly one line: had the terminal or the hidden entry run, it would have added its own mark.
  EXPECT_EQ(marks(std::chrono::seconds(5)), "notes\n");
}

// Entries as Debian's packages install them, searched the way a launcher's
// search box would.
TEST_F(GioAppLauncherTest, NamesAreFoundLikeALauncherSearch) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
  };
  // The ids are compared in order, so "web browser" must give chromium before firefox-esr. A name
  // can hit a keyword, as "word" does, or just the start of a word, as "calc" does.
  const std::vector<Case> cases = {
      {"Firefox", {"firefox-esr.desktop"}},
      {"firefox esr", {"firefox-esr.desktop"}},
      {"Chromium", {"chromium.desktop"}},
      {"Writer", {"libreoffice-writer.desktop"}},
      {"word", {"libreoffice-writer.desktop"}},  // a keyword: "Microsoft Word"
      {"Calculator", {"org.gnome.Calculator.desktop"}},
      {"gnome-calculator", {"org.gnome.Calculator.desktop"}},
      {"calc", {"org.gnome.Calculator.desktop"}},  // a word's start
      {"fire", {"firefox-esr.desktop"}},
      {"web browser", {"chromium.desktop", "firefox-esr.desktop"}},
      {"Paint", {}},
  };
  std::vector<InstalledApp> installed = app.launcher->installed();
  for (const auto& c : cases) {
    EXPECT_EQ(ids(find_installed_apps(installed, c.name)), c.ids) << c.name;
  }
  // With two hits neither is chosen; the error names both so that the user can answer.
  EXPECT_EQ(open_target(app, "web browser").error(),
            "More than one app fits web browser: Chromium Web Browser or Firefox ESR. Which one?");
}

}  // namespace
}  // namespace mentovo
