/*
 * Compares the first bytes with the signatures of known containers, and tries the bare frame
 * header last because its few fixed bits are the weakest evidence.
 */
#include "input/audio_magic.hpp"

namespace mentovo {
namespace {

// The length test keeps substr from throwing, so input that is too short simply does not match.
bool at(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// A plain char may be signed, and 0xFF would then compare as -1.
unsigned char byte(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// An MPEG audio frame starts with eleven set bits; layer bits 00 mark AAC in
// an ADTS stream.
std::optional<std::string_view> frame_type(std::string_view bytes) {
  if (bytes.size() < 2 || byte(bytes, 0) != 0xFF || (byte(bytes, 1) & 0xE0) != 0xE0) {
    return std::nullopt;
  }
  // For a second byte of 0xFB the mask leaves 0x02, MPEG; for 0xF1 it leaves 0, AAC.
  return (byte(bytes, 1) & 0x06) == 0 ? "audio/aac" : "audio/mpeg";
}

}  // namespace

std::optional<std::string_view> audio_type_of_bytes(std::string_view bytes) {
  if (at(bytes, 0, "ID3")) return "audio/mpeg";
  // Other formats use RIFF too. Bytes 4 to 7 hold a size, so the form name is at 8.
  if (at(bytes, 0, "RIFF") && at(bytes, 8, "WAVE")) return "audio/wav";
  if (at(bytes, 0, "OggS")) return "audio/ogg";
  if (at(bytes, 0, "fLaC")) return "audio/flac";
  if (at(bytes, 0, "\x1A\x45\xDF\xA3")) return "audio/webm";
  if (at(bytes, 4, "ftyp")) return "audio/mp4";
  return frame_type(bytes);
}

}  // namespace mentovo
