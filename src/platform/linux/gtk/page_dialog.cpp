#include "platform/linux/gtk/page_dialog.hpp"

#include <gtk/gtk.h>

#include "platform/linux/gtk/shell_window.hpp"

namespace mentovo {
namespace {

// The page's question, held until the user answers; the page waits for it.
struct Asked {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;
};

void on_response(GtkDialog* box, gint response, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(asked->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(asked->dialog, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // No text set is the page's null: the prompt was cancelled.
      if (ok)
        webkit_script_dialog_prompt_set_text(asked->dialog,
                                             gtk_entry_get_text(GTK_ENTRY(asked->entry)));
      break;
    default:
      break;
  }
  gtk_widget_destroy(GTK_WIDGET(box));
}

// Answered, or gone with its window: the page goes on either way.
void on_destroyed(GtkWidget*, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  webkit_script_dialog_close(asked->dialog);
  webkit_script_dialog_unref(asked->dialog);
  delete asked;
}

}  // namespace

// WebKit's own dialog is drawn inside the view, titled with the page's
// address, where the program's keep-above windows can cover it.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(w.window),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), w.spec.title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  // Wide enough for the window's title and a board's name.
  gtk_window_set_default_size(GTK_WINDOW(box), 380, -1);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), entry, FALSE, FALSE, 6);
  }
  auto* asked = new Asked{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect(box, "response", G_CALLBACK(on_response), asked);
  g_signal_connect(box, "destroy", G_CALLBACK(on_destroyed), asked);
  gtk_widget_show_all(box);
  return TRUE;
}

}  // namespace mentovo
