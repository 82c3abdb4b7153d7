/* A window of another application lying under the panel, and a user who
 * clicks the panel at the moment the panel is away for a screen look.
 * Prints "ready" once its window is on screen, then waits for the panel to be
 * unmapped and clicks at X Y at once. Prints "clicked below" and exits 1 when
 * the click reached its own window, "not below" and exits 0 when the panel
 * came back without it. A popup of its own stays open over a corner of its
 * window, as an open menu does: a look must show it, so it takes the screen
 * as it shows and hides the panel, rather than the window's own picture.
 * Usage: click_during_look PANEL-ID X Y */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) return 2;
  Window panel = (Window)strtoul(argv[1], NULL, 0);
  int x = atoi(argv[2]), y = atoi(argv[3]);
  alarm(120);

  Window below = XCreateSimpleWindow(d, DefaultRootWindow(d), x - 60, y - 60, 120, 120, 0, 0, 0);
  XSizeHints hints = {0};
  hints.flags = USPosition | USSize;
  hints.x = x - 60;
  hints.y = y - 60;
  hints.width = hints.height = 120;
  XSetWMNormalHints(d, below, &hints);
  XStoreName(d, below, "Below the panel");
  XSelectInput(d, below, ButtonPressMask | StructureNotifyMask | FocusChangeMask);
  XSelectInput(d, panel, StructureNotifyMask);
  XMapWindow(d, below);
  XSetWindowAttributes popup_attrs = {0};
  popup_attrs.override_redirect = True;
  popup_attrs.background_pixel = WhitePixel(d, DefaultScreen(d));
  Window popup =
      XCreateWindow(d, DefaultRootWindow(d), x - 60, y - 60, 30, 30, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &popup_attrs);

  int clicked = 0;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify && e.xmap.window == below) {
      XMapRaised(d, popup);
      XSync(d, False);
      printf("ready\n");
      fflush(stdout);
    } else if (e.type == FocusIn && e.xfocus.window == below) {
      /* Raising the window to give it the keyboard must not bury the menu. */
      XRaiseWindow(d, popup);
      XFlush(d);
    } else if (e.type == ButtonPress && e.xbutton.window == below) {
      printf("clicked below\n");
      return 1;
    } else if (e.type == UnmapNotify && e.xunmap.window == panel && !clicked) {
      XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
      clicked = 1;
    } else if (e.type == MapNotify && e.xmap.window == panel && clicked) {
      printf("not below\n");
      return 0;
    }
  }
}
