#pragma once
// WebKitGTK with Skia blends each painted area of a transparent web view
// over what its backing store held instead of replacing it: a drawing that
// moves or goes stays on the screen as a stale copy until that store is
// made anew, which happens when the view changes size. A one-pixel resize,
// undone once the page has painted at the new size, makes it anew.

#include <gtk/gtk.h>

namespace mentovo {

// Has `view` painted afresh from nothing; a request while one is under way
// is part of it.
void paint_view_afresh(GtkWidget* view);

}  // namespace mentovo
