#pragma once

#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kNotEnoughSpeech = "There isn't enough speech yet to make notes from.";

// The model's notes of a transcript, as Markdown, passed on unchanged.
Result<std::string> notes_make(Core& core, std::string_view transcript);

}  // namespace mentovo
