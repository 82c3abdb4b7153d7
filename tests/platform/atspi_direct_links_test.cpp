// Which addresses an application may give for its own connection.

#include <gtest/gtest.h>

#include "platform/linux/x11/atspi_direct_links.hpp"

namespace mentovo::x11 {
namespace {

// An address passes only as a single unix: entry that names its socket by path or abstract name.
// The rows refuse other transports, a program to run, a second address after a semicolon, a
// tmpdir, the empty string and even a leading space.
TEST(DirectLinkAddress, OnlyOneLocalSocketIsConnectedTo) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"unix:path=/run/user/1000/at-spi2-ABC/socket", true},
      {"unix:abstract=/tmp/dbus-XYZ,guid=0123", true},
      {"", false},
      {"tcp:host=example.org,port=4444", false},
      {"nonce-tcp:host=127.0.0.1,port=4444,noncefile=/tmp/n", false},
      {"autolaunch:", false},
      {"unixexec:path=/bin/sh,argv1=-c", false},
      {"unix:path=/tmp/s;tcp:host=example.org,port=1", false},
      {"unix:tmpdir=/tmp", false},
      {" unix:path=/tmp/s", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_local_socket_address(c.address), c.accepted) << c.address;
  }
}

}  // namespace
}  // namespace mentovo::x11
