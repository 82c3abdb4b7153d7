#pragma once
// The area the user last drew around with the pen on an overlay.

namespace mentovo {

class Core;

// Keeps the region with the current time when every value is finite and it
// is larger than 12 pixels both ways; anything else clears it (the panel
// clears it with four zeros).
void set_pen_region(Core& core, double x, double y, double w, double h);

}  // namespace mentovo
