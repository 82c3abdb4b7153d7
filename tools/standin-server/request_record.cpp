/*
 * Turns a received request into the JSON record kept in the log. record_of copies the headers
 * through redacted(), then describes the body and any form fields. The Request itself keeps its
 * values as received, since replies are chosen from them.
 */
#include "request_record.hpp"

#include "util/bounded_json.hpp"

namespace mentovo::standin {
namespace {

// Names are compared in lower case, as Request stores them. "Bearer abc" becomes "Bearer ***",
// which keeps the scheme visible; a value without a space is hidden whole.
std::string redacted(const std::string& name, const std::string& value) {
  if (name == "x-api-key") return "***";
  if (name == "authorization") {
    auto space = value.find(' ');
    return space == std::string::npos ? "***" : value.substr(0, space) + " ***";
  }
  return value;
}

}  // namespace

const std::string& Request::header(const std::string& lower_name) const {
  // Static because the method returns a reference, which must outlive the call when the header is
  // absent.
  static const std::string none;
  auto it = headers.find(lower_name);
  return it == headers.end() ? none : it->second;
}

nlohmann::json Request::json() const { return mentovo::parse_outside_json(body); }

nlohmann::json record_of(const Request& request) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : request.headers) headers[name] = redacted(name, value);
  nlohmann::json body = request.json();
  if (body.is_discarded()) {
    std::size_t length = request.body.size();
    // The HTTP library leaves the body empty for multipart data it has split into fields, so the
    // declared length is used; one that does not parse leaves 0.
    if (length == 0 && request.has_header("content-length")) {
      try {
        length = std::stoul(request.header("content-length"));
      } catch (const std::exception&) {
      }
    }
    body = {{"length", length}, {"type", request.header("content-type")}};
  }
  nlohmann::json record = {{"method", request.method},
                           {"path", request.path},
                           {"headers", headers},
                           {"body", body},
                           {"peer_port", request.peer_port}};
  if (!request.form.empty()) {
    nlohmann::json form = nlohmann::json::array();
    for (const auto& f : request.form) {
      nlohmann::json field = {{"name", f.name}, {"type", f.content_type}};
      // A field with a filename is logged by size, which keeps uploaded content out of the record.
      if (!f.filename.empty()) {
        field["filename"] = f.filename;
        field["length"] = f.content.size();
      } else {
        field["value"] = f.content;
      }
      form.push_back(field);
    }
    record["form"] = form;
  }
  return record;
}

}  // namespace mentovo::standin
