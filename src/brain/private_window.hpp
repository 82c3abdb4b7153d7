#pragma once
// Moved below core; kept so older includes still build.
#include "privacy/private_window.hpp"
