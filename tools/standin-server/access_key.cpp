/*
 * Returns the key on the first line of a file or, when no file opens, makes a random one and
 * writes it to a new file first, so that later starts read the same key.
 */
#include "access_key.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace mentovo::standin {
namespace {

std::string random_key() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static const char* hex = "0123456789abcdef";
  std::string key = "standin-";
  // Each byte gives two hex digits, high half first: 0xA7 adds "a7", so 24 bytes add 48
  // characters.
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

void write_new(const std::filesystem::path& file, const std::string& key) {
  // O_EXCL makes the open fail if the path already exists, so nothing there is overwritten.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot make the access key file " + file.string());
  std::string line = key + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write the access key file " + file.string());
}

}  // namespace

std::string load_or_make_access_key(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string key;
  if (in && std::getline(in, key) && !key.empty()) return key;
  if (in) throw std::runtime_error("the access key file " + file.string() + " is empty");
  key = random_key();
  write_new(file, key);
  return key;
}

bool same_key(const std::string& given, const std::string& expected) {
  // CRYPTO_memcmp reads equally many bytes from both sides, so the lengths must match first.
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace mentovo::standin
