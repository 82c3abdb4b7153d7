#pragma once
// The stand-in server's own CA and server certificate, made once in the state
// folder and reused on later starts.

#include <filesystem>
#include <string>

namespace mentovo::standin {

struct CertificatePaths {
  std::filesystem::path ca_cert;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};

// Throws std::runtime_error when the files cannot be made.
CertificatePaths ensure_certificates(const std::filesystem::path& state_dir);

}  // namespace mentovo::standin
