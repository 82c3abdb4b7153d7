/*
 * Checks how an access key passes from one program to the next through a pipe, with the
 * descriptor's number carried in a command-line argument. The sending side returns a descriptor
 * that stays open across exec; the receiving side takes the argument off the list, reads the key
 * and closes the pipe. The last test joins both halves with a real fork and restart, using a
 * script as the next program.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/key_handover.hpp"
#include "platform/program_file.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// F_GETFD changes nothing and fails on a closed descriptor, which makes it a plain test for being
// open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(KeyHandover, TheKeyCrossesAnInheritedPipeThatIsReadOnceAndClosed) {
  std::optional<int> fd = key_handover_pipe("key-123");
  ASSERT_TRUE(fd);
  EXPECT_EQ(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0) << "the next program must inherit it";
  std::string arg = std::string(kAccessKeyFdArg) + std::to_string(*fd);
  // The list holds views into arg, so arg has to outlive it.
  std::vector<std::string_view> args{"--other", arg};
  EXPECT_EQ(take_handed_over_key(args), "key-123");
  EXPECT_EQ(args, std::vector<std::string_view>{"--other"});
  EXPECT_FALSE(is_open(*fd));
}

TEST(KeyHandover, AnythingButAPipeGivesNoKey) {
  std::string file = std::string(MENTOVO_BUILD_DIR) + "/handover-not-a-pipe";
  std::ofstream(file) << "not-a-key";
  int regular = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(regular, 0);
  // In turn: an open regular file, text that is no number, descriptor 0, and no number at all. The
  // argument is removed in each case, even though no key comes of it.
  for (std::string arg :
       {std::string(kAccessKeyFdArg) + std::to_string(regular), std::string(kAccessKeyFdArg) + "x",
        std::string(kAccessKeyFdArg) + "0", std::string(kAccessKeyFdArg)}) {
    std::vector<std::string_view> args{arg};
    EXPECT_EQ(take_handed_over_key(args), "") << arg;
    EXPECT_TRUE(args.empty()) << arg;
  }
  std::vector<std::string_view> none{"--help"};
  EXPECT_EQ(take_handed_over_key(none), "");
  EXPECT_TRUE(is_open(regular)) << "a descriptor that is not a pipe is left alone";
  ::close(regular);
  fs::remove(file);
}

// A restart runs the program afresh with the key on a pipe; the key is in
// no environment of the new program.
TEST(KeyHandover, ARestartedProgramGetsTheKeyAndNoEnvironmentHoldsIt) {
  fs::path dir = fs::path(MENTOVO_BUILD_DIR) / ("handover-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path program = dir / "next";
  // The script cuts the prefix off its first argument, reads a line from that descriptor, then
  // prints the key and how many environment lines contain it. The stream closes at the end of this
  // statement, because Linux can refuse to execute a file still open for writing.
  std::ofstream(program) << "#!/bin/bash\n"
                            "n=${1#--access-key-fd=}\n"
                            "read -r key <&\"$n\"\n"
                            "printf '%s %s' \"$key\" \"$(env | grep -c key-456)\"\n";
  fs::permissions(program, fs::perms::owner_all);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t child = ::fork();
  // The child's standard output becomes the pipe, which the restarted program inherits. If restart
  // returns, _exit ends the child at once, so it doesn't carry on with the parent's tests.
  if (child == 0) {
    ::dup2(out[1], 1);
    (void)program_file_at(program)->restart("key-456");
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char buf[256];
  // Reading ends only when no write end is open, which is why the parent closed its own copy
  // first.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(said, "key-456 0");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mentovo
