/* Loaded by GTK through GTK_MODULES: when a message dialog is mapped, writes
   what it shows to the file GTK_DIALOG_PROBE_OUT, one "key=value" line each
   (LF and backslash escaped), so that a test can read the box back from the
   running program. The buttons' places are relative to the dialog's window. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static void put(FILE* file, const char* key, const char* value)
{
    fprintf(file, "%s=", key);
    for (const char* c = value ? value : ""; *c; ++c) {
        if (*c == '\n')
            fputs("\\n", file);
        else if (*c == '\\')
            fputs("\\\\", file);
        else
            fputc(*c, file);
    }
    fputc('\n', file);
}

static void find_label(GtkWidget* widget, gpointer data)
{
    GtkWidget** label = data;
    if (*label)
        return;
    if (GTK_IS_LABEL(widget))
        *label = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_foreach(GTK_CONTAINER(widget), find_label, data);
}

static void put_button(GtkWidget* button, gpointer data)
{
    FILE* file = data;
    GtkWidget* dialog = gtk_widget_get_toplevel(button);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(button, dialog, 0, 0, &x, &y);
    fprintf(file, "button=%s %d %d %d %d %d %d\n", gtk_button_get_label(GTK_BUTTON(button)),
            gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), button), gtk_widget_has_default(button),
            x, y, button->allocation.width, button->allocation.height);
}

static gboolean on_map(GSignalInvocationHint* hint, guint n, const GValue* values, gpointer unused)
{
    (void)hint;
    (void)n;
    (void)unused;
    GObject* object = g_value_get_object(&values[0]);
    const char* out = getenv("GTK_DIALOG_PROBE_OUT");
    if (!GTK_IS_MESSAGE_DIALOG(object) || !out)
        return TRUE;
    GtkWidget* dialog = GTK_WIDGET(object);
    FILE* file = fopen(out, "w");
    if (!file)
        return TRUE;
    GtkMessageType type;
    g_object_get(object, "message-type", &type, NULL);
    GtkWidget* label = NULL;
    gtk_container_foreach(GTK_CONTAINER(GTK_DIALOG(dialog)->vbox), find_label, &label);
    put(file, "title", gtk_window_get_title(GTK_WINDOW(dialog)));
    fprintf(file, "error=%d\n", type == GTK_MESSAGE_ERROR);
    fprintf(file, "modal=%d\n", gtk_window_get_modal(GTK_WINDOW(dialog)));
    fprintf(file, "transient=%d\n", gtk_window_get_transient_for(GTK_WINDOW(dialog)) != NULL);
    put(file, "text", label ? gtk_label_get_text(GTK_LABEL(label)) : NULL);
    gtk_container_foreach(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area), put_button, file);
    fclose(file);
    return TRUE;
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv)
{
    (void)argc;
    (void)argv;
    /* The class makes its signals when it is first used. */
    g_type_class_ref(GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, NULL, NULL);
}
