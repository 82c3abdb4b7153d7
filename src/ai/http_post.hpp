#pragma once
// One blocking HTTP request with a whole-request deadline and no redirects.

#include <chrono>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

struct HttpReply {
  long status = 0;
  std::string body;
};

Result<HttpReply> http_post(const std::string& url, const std::vector<std::string>& headers,
                            const std::string& body, std::chrono::seconds timeout);

}  // namespace mentovo
