#pragma once
// One received request as the stand-in server records it: header names in
// lower case, credential values replaced by "***".

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mentovo::standin {

struct FormField {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // lower-case names, values as received
  std::string body;
  std::vector<FormField> form;
  int peer_port = 0;  // tells connections apart: a reused one keeps its port

  const std::string& header(const std::string& lower_name) const;
  bool has_header(const std::string& lower_name) const { return headers.count(lower_name) > 0; }
  // The body as JSON, or a discarded value.
  nlohmann::json json() const;
};

// method, path, headers (redacted), body (JSON, else {"length", "type"}) and,
// for a multipart body, "form": [{name, filename, type, value or length}];
// "peer_port" is the client's port.
nlohmann::json record_of(const Request& request);

}  // namespace mentovo::standin
