/* The baseline for the failure report: a bare GTK 2 window of 320 by 149
   whose one button, filling it, shows a plain error message box with Cancel
   and OK, made the way Tamrisk makes its own box. The box is titled
   "Tamrisk" so that the benchmark finds and answers it the same way. */
#include <gtk/gtk.h>

static void show_box(GtkButton* button, gpointer unused)
{
    (void)button;
    (void)unused;
    GtkWidget* dialog =
        gtk_message_dialog_new(NULL, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, NULL);
    gchar* text = g_markup_escape_text("List index (0) out of bounds.\n\n"
                                       "Press OK to ignore and risk data corruption.\n"
                                       "Press Cancel to kill the program.",
                                       -1);
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), text);
    g_free(text);
    gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_OK, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), "Tamrisk");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Form1");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 149);
    GtkWidget* button = gtk_button_new_with_label("Meine IP im Internet");
    g_signal_connect(button, "clicked", G_CALLBACK(show_box), NULL);
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
