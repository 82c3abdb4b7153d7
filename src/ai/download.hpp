#pragma once
// A plain GET of a file that is not the maker's server's reply: no credential,
// https redirects only, and a size cap enforced while the body arrives.

#include <chrono>
#include <cstddef>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class HttpClient;

struct Download {
  long status = 0;
  std::string body;
  bool too_big = false;  // the body passed the cap and was not read further
};

// Fails with the HTTP client's text when the transfer itself broke.
Result<Download> download(HttpClient& http, const std::string& url, std::size_t max_bytes,
                          std::chrono::milliseconds timeout);

}  // namespace mentovo
