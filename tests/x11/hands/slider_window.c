/* A GTK 3 window holding one wide slider, for the hand display test.
 * Prints "ready" once shown, then "slider: X Y W H" (the slider's place on
 * the screen) and "value: N" whenever the slider's value changes. */
#include <gtk/gtk.h>
#include <stdio.h>

static void on_value_changed(GtkRange* range, gpointer data) {
  (void)data;
  printf("value: %d\n", (int)gtk_range_get_value(range));
  fflush(stdout);
}

static gboolean announce(gpointer data) {
  GtkWidget* slider = data;
  GtkAllocation a;
  gint x = 0, y = 0;
  gtk_widget_get_allocation(slider, &a);
  gdk_window_get_origin(gtk_widget_get_window(slider), &x, &y);
  printf("ready\nslider: %d %d %d %d\n", x + a.x, y + a.y, a.width, a.height);
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

static void on_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget;
  (void)event;
  g_timeout_add(300, announce, data);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Hand Slider");
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 120);
  gtk_window_move(GTK_WINDOW(window), 400, 300);
  GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
  gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
  gtk_widget_set_margin_start(slider, 40);
  gtk_widget_set_margin_end(slider, 40);
  gtk_widget_set_valign(slider, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(window), slider);
  g_signal_connect(slider, "value-changed", G_CALLBACK(on_value_changed), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), slider);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
