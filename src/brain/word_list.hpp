#pragma once
// Moved to util; kept so older includes still build.
#include "util/word_list.hpp"
