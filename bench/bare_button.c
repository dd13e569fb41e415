/* A bare GTK 2 window of 320 by 149 holding one labelled button: the floor
   once text is drawn, which brings in Pango, fontconfig and the fonts. */
#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Form1");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 149);
    gtk_container_add(GTK_CONTAINER(window), gtk_button_new_with_label("Meine IP im Internet"));
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
