#pragma once
// Which features are used, and the user's ratings of answers: sent only
// while sharing usage is allowed, never waited for.

#include <cstdint>
#include <string_view>

namespace mentovo {

class Core;

// A rating of 0 means none.
void report_usage(Core& core, std::string_view kind, std::string_view topic,
                  std::int32_t rating = 0);

// The page's thumbs: 0 is plain feedback, any other number a rating of its sign.
void feedback(Core& core, std::int64_t rating, std::string_view topic);

}  // namespace mentovo
