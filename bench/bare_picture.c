/* The least GTK 2 program that shows Tamrisk's picture: the window "Form1",
   320 by 149 at (263,164), whose client area paints two push-button faces in
   the GtkButton style with their captions centred, and the same icon list,
   the 16-pixel image then the 128-pixel one, whose pixels are part of what
   the desktop shows. The floor for Tamrisk's start-up, up to the caption's
   ink on the screen. */
#include <gtk/gtk.h>

#include <stdint.h>

/* The icon file, compiled in as it is; only the two bitmaps shown are read. */
__asm__(".section .rodata\n"
        ".global tamrisk_ico\n"
        ".balign 4\n"
        "tamrisk_ico:\n"
        ".incbin \"" TAMRISK_ICON_FILE "\"\n"
        ".previous\n");
extern const unsigned char tamrisk_ico[];

static const struct {
    int x, y, width, height;
    const char* caption;
} buttons[] = {{2, 88, 312, 56, "Meine IP im Internet"}, {168, 8, 146, 71, "X"}};

static GtkStyle* button_style;

static uint32_t u32(const unsigned char* p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* The bitmap of the directory's entry (6-byte directory, 16-byte entries, the
   image's offset in an entry's last 4 bytes): BGRA rows bottom-up after a
   40-byte header. Their alpha is real, so the mask after them is not read. */
static GdkPixbuf* icon_image(int entry)
{
    const unsigned char* bitmap = tamrisk_ico + u32(tamrisk_ico + 6 + 16 * entry + 12);
    const int size = (int)u32(bitmap + 4);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    for (int y = 0; y < size; ++y) {
        const unsigned char* in = bitmap + 40 + (size_t)(size - 1 - y) * size * 4;
        unsigned char* out = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        for (int x = 0; x < 4 * size; x += 4) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
            out[x + 3] = in[x + 3];
        }
    }
    return pixbuf;
}

static gboolean expose(GtkWidget* area, GdkEventExpose* event, gpointer data)
{
    (void)data;
    if (!button_style) {
        GtkStyle* style = gtk_rc_get_style_by_paths(gtk_widget_get_settings(area), "GtkButton", "GtkButton",
                                                    GTK_TYPE_BUTTON);
        button_style = gtk_style_attach(style ? style : gtk_widget_get_default_style(), area->window);
    }
    for (size_t i = 0; i < G_N_ELEMENTS(buttons); ++i) {
        const int x = buttons[i].x, y = buttons[i].y, w = buttons[i].width, h = buttons[i].height;
        gtk_paint_box(button_style, area->window, GTK_STATE_NORMAL, GTK_SHADOW_OUT, &event->area, area, "button",
                      x, y, w, h);
        PangoLayout* layout = gtk_widget_create_pango_layout(area, buttons[i].caption);
        int tw, th;
        pango_layout_get_pixel_size(layout, &tw, &th);
        const int cx = x + button_style->xthickness, cy = y + button_style->ythickness;
        const int cw = w - 2 * button_style->xthickness, ch = h - 2 * button_style->ythickness;
        gtk_paint_layout(button_style, area->window, GTK_STATE_NORMAL, FALSE, &event->area, area, "label",
                         cx + (cw - tw) / 2, cy + (ch - th) / 2, layout);
        g_object_unref(layout);
    }
    return TRUE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Form1");
    GList* icons = g_list_append(g_list_append(NULL, icon_image(5)), icon_image(1));
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    g_list_free_full(icons, g_object_unref);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "expose-event", G_CALLBACK(expose), NULL);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), NULL);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 149);
    gtk_window_move(GTK_WINDOW(window), 263, 164);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
