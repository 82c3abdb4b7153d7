/* A small GTK 3 window with known controls for the display tests.
 * Prints "ready" once shown, "clicked: <label>" for every button click and
 * "entry: <text>" whenever the entry's text changes and "released: entry" once
 * a click on the entry has ended, its press (and the focus it gives) handled.
 * With --grid it holds a 20 x 15 grid of buttons instead (about 300 controls);
 * with --labels N a grid of N labels, and SIGUSR1 keeps it from answering
 * anyone for 4 s, as a busy application ("stalling" when it starts); with --twins two windows
 * titled "Probe Twin", the one shown last (in front) holding "Right Only", the other "Left Only".
 * With --changing it is titled "Probe Changing" and also holds the label "Status: idle", and
 * changes on signals, printing a line once done: SIGUSR1 renames the label to "Status: busy"
 * ("renamed"), SIGUSR2 adds the button "Added Later" ("added", once it is drawn) and SIGWINCH moves
 * the window 60 pixels to the right ("moved"). PROBE_TITLE in the environment replaces the window's
 * title. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void on_clicked(GtkButton* button, gpointer data) {
  (void)data;
  printf("clicked: %s\n", gtk_button_get_label(button));
  fflush(stdout);
}

static void on_entry_changed(GtkEditable* entry, gpointer data) {
  (void)data;
  printf("entry: %s\n", gtk_entry_get_text(GTK_ENTRY(entry)));
  fflush(stdout);
}

static gboolean on_entry_released(GtkWidget* entry, GdkEvent* event, gpointer data) {
  (void)entry;
  (void)event;
  (void)data;
  printf("released: entry\n");
  fflush(stdout);
  return FALSE;
}

static gboolean announce(gpointer data) {
  (void)data;
  printf("ready\n");
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

static void on_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget;
  (void)event;
  (void)data;
  g_timeout_add(200, announce, NULL);
}

static GtkWidget* button(const char* label) {
  GtkWidget* b = gtk_button_new_with_label(label);
  g_signal_connect(b, "clicked", G_CALLBACK(on_clicked), NULL);
  return b;
}

static void build_controls(GtkWidget* box) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), button("Save"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), button("Open"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);

  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), "hello");
  g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), NULL);
  g_signal_connect(entry, "button-release-event", G_CALLBACK(on_entry_released), NULL);
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);

  GtkWidget* list = gtk_list_box_new();
  const char* items[] = {"Alpha", "Beta", "Gamma"};
  for (int i = 0; i < 3; ++i) gtk_list_box_insert(GTK_LIST_BOX(list), gtk_label_new(items[i]), -1);
  gtk_box_pack_start(GTK_BOX(box), list, FALSE, FALSE, 0);

  /* A button far down a short scrolled area: present but scrolled out of view. */
  GtkWidget* scroller = gtk_scrolled_window_new(NULL, NULL);
  gtk_widget_set_size_request(scroller, -1, 80);
  GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(inner), gtk_label_new("Top of the scrolled area"), FALSE, FALSE, 0);
  GtkWidget* spacer = gtk_label_new("");
  gtk_widget_set_size_request(spacer, -1, 900);
  gtk_box_pack_start(GTK_BOX(inner), spacer, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(inner), button("Far Below"), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(scroller), inner);
  gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
}

static void build_grid(GtkWidget* box) {
  GtkWidget* grid = gtk_grid_new();
  char label[32];
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 20; ++c) {
      snprintf(label, sizeof label, "B%d-%d", r, c);
      gtk_grid_attach(GTK_GRID(grid), button(label), c, r, 1, 1);
    }
  }
  gtk_box_pack_start(GTK_BOX(box), grid, TRUE, TRUE, 0);
}

static void say(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

static gboolean stall(gpointer data) {
  (void)data;
  say("stalling");
  g_usleep(4 * G_USEC_PER_SEC);
  return G_SOURCE_CONTINUE;
}

static void build_labels(GtkWidget* box, int count) {
  GtkWidget* grid = gtk_grid_new();
  char label[32];
  for (int i = 0; i < count; ++i) {
    snprintf(label, sizeof label, "L%d", i);
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new(label), i % 50, i / 50, 1, 1);
  }
  gtk_box_pack_start(GTK_BOX(box), grid, TRUE, TRUE, 0);
  g_unix_signal_add(SIGUSR1, stall, NULL);
}

static gboolean rename_status(gpointer label) {
  gtk_label_set_text(GTK_LABEL(label), "Status: busy");
  say("renamed");
  return G_SOURCE_CONTINUE;
}

/* Said once the new button is drawn, as a user would first see it. */
static gboolean announce_added(GtkWidget* b, cairo_t* cr, gpointer data) {
  (void)cr;
  (void)data;
  g_signal_handlers_disconnect_by_func(b, announce_added, NULL);
  say("added");
  return FALSE;
}

static gboolean add_button(gpointer box) {
  GtkWidget* b = button("Added Later");
  g_signal_connect_after(b, "draw", G_CALLBACK(announce_added), NULL);
  gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
  gtk_widget_show(b);
  return G_SOURCE_CONTINUE;
}

static gboolean move_right(gpointer window) {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window), &x, &y);
  gtk_window_move(GTK_WINDOW(window), x + 60, y);
  say("moved");
  return G_SOURCE_CONTINUE;
}

static void build_changing(GtkWidget* window, GtkWidget* box) {
  GtkWidget* status = gtk_label_new("Status: idle");
  gtk_box_pack_start(GTK_BOX(box), status, FALSE, FALSE, 0);
  build_controls(box);
  g_unix_signal_add(SIGUSR1, rename_status, status);
  g_unix_signal_add(SIGUSR2, add_button, box);
  g_unix_signal_add(SIGWINCH, move_right, window);
}

static GtkWidget* twin(const char* only, int x, int y) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Probe Twin");
  gtk_window_set_default_size(GTK_WINDOW(window), 360, 240);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_pack_start(GTK_BOX(box), button(only), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  return window;
}

int main(int argc, char** argv) {
  gboolean grid = argc > 1 && strcmp(argv[1], "--grid") == 0;
  int labels = argc > 2 && strcmp(argv[1], "--labels") == 0 ? atoi(argv[2]) : 0;
  gboolean changing = argc > 1 && strcmp(argv[1], "--changing") == 0;
  gtk_init(&argc, &argv);
  if (argc > 1 && strcmp(argv[1], "--twins") == 0) {
    gtk_widget_show_all(twin("Left Only", 60, 100));
    GtkWidget* front = twin("Right Only", 700, 160);
    g_signal_connect(front, "map-event", G_CALLBACK(on_mapped), NULL);
    gtk_widget_show_all(front);
    gtk_main();
    return 0;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const char* title = grid       ? "Probe Grid"
                      : labels   ? "Probe Labels"
                      : changing ? "Probe Changing"
                                 : "Probe Window";
  if (g_getenv("PROBE_TITLE") != NULL) title = g_getenv("PROBE_TITLE");
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), grid || labels ? 1400 : 420,
                              grid || labels ? 800 : 360);
  gtk_window_move(GTK_WINDOW(window), 200, 150);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_container_add(GTK_CONTAINER(window), box);
  if (grid) {
    build_grid(box);
  } else if (labels > 0) {
    build_labels(box, labels);
  } else if (changing) {
    build_changing(window, box);
  } else {
    build_controls(box);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
