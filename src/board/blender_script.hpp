#pragma once
// The Blender build script (qev_build.py beside this file), compiled into the
// program and written afresh for every build.

#include <string_view>

namespace mentovo {

std::string_view blender_build_script();

}  // namespace mentovo
