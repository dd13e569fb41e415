#pragma once
// RAII holders for GObject references, GLib memory, and the GTK and Pango
// objects that are freed by functions of their own.

#include <glib-object.h>
#include <gtk/gtk.h>
#include <memory>

// A deleter that hands the pointer to the function that frees its kind;
// std::unique_ptr never calls it for a null pointer.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* pointer) const
    {
        Free(pointer);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using GCharPtr = std::unique_ptr<gchar, FreeWith<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
// A list's cells only, not what they point at.
using GListPtr = std::unique_ptr<GList, FreeWith<g_list_free>>;

// A top-level window: GTK keeps it until it is destroyed, which destroys the
// widgets inside it too.
using TopLevelPtr = std::unique_ptr<GtkWidget, FreeWith<gtk_widget_destroy>>;

// A style attached to a window (gtk_style_attach), detached when it goes.
using AttachedStylePtr = std::unique_ptr<GtkStyle, FreeWith<gtk_style_detach>>;

using PangoAttrListPtr = std::unique_ptr<PangoAttrList, FreeWith<pango_attr_list_unref>>;
using PangoLayoutIterPtr = std::unique_ptr<PangoLayoutIter, FreeWith<pango_layout_iter_free>>;
