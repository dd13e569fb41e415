#pragma once
// RAII holders for GObject references, GLib memory, and the GTK and Pango
// objects that are freed by functions of their own.

#include <glib-object.h>
#include <gtk/gtk.h>
#include <memory>

struct GObjectUnref {
    void operator()(gpointer object) const { if (object) g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { if (bytes) g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A top-level window: GTK keeps it until it is destroyed, which destroys the
// widgets inside it too.
struct GtkWidgetDestroy {
    void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using TopLevelPtr = std::unique_ptr<GtkWidget, GtkWidgetDestroy>;

// A style attached to a window (gtk_style_attach), detached when it goes.
struct GtkStyleDetach {
    void operator()(GtkStyle* style) const { gtk_style_detach(style); }
};
using AttachedStylePtr = std::unique_ptr<GtkStyle, GtkStyleDetach>;

struct PangoAttrListUnref {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, PangoAttrListUnref>;

struct PangoLayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
using PangoLayoutIterPtr = std::unique_ptr<PangoLayoutIter, PangoLayoutIterFree>;
