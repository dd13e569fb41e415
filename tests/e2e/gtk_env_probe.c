/* Loaded by GTK through GTK_MODULES while it initialises: writes the value of
   LIBOVERLAY_SCROLLBAR as the toolkit sees it to the file GTK_ENV_PROBE_OUT. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv)
{
    (void)argc;
    (void)argv;
    const char* out = getenv("GTK_ENV_PROBE_OUT");
    const char* value = getenv("LIBOVERLAY_SCROLLBAR");
    FILE* file = out ? fopen(out, "w") : NULL;
    if (file) {
        fputs(value ? value : "(unset)", file);
        fclose(file);
    }
}
