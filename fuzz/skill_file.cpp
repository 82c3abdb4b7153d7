// Skill files as a user might drop them in: JSON or text with a title line
// and trigger lines, and the names derived from them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/skill_file.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto skill = mentovo::read_skill_file(text);
  if (skill) {
    (void)mentovo::triggers_from_title(skill->title);
    const std::string id = mentovo::own_skill_id(skill->title);
    FUZZ_CHECK(id.rfind("my-", 0) == 0 && id.size() <= 43);
  }
  (void)mentovo::title_from_file_name(std::string(text));
  return 0;
}
