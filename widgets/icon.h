#pragma once
// An icon: one picture stored at several sizes, read from the bytes of an
// .ico file. Each image is a GdkPixbuf with straight (not premultiplied) RGBA,
// ready for gtk_window_set_icon_list.
//
// Loading reads the directory and checks every image's header and extent;
// an image's pixels are decoded when it is first asked for, since a window
// shows only two of the sizes.

#include "widgets/gtkutil.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <vector>

class TIcon {
public:
    TIcon() = default;
    // The images are shared GObjects; a copy would alias them, so there is none.
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    TIcon(TIcon&&) noexcept = default;
    TIcon& operator=(TIcon&&) noexcept = default;

    // Replaces the images with those of the icon file in data[0, size),
    // which is copied.
    // Raises EInvalidGraphic when the bytes are not a well-formed icon; the
    // earlier images are then kept.
    void LoadFromBytes(const unsigned char* data, std::size_t size);
    // The same for an icon file that the icon keeps a reference to instead
    // of a copy, such as a resource's.
    void LoadFromBytes(GBytes* file);

    bool Empty() const noexcept { return images_.empty(); }
    std::size_t Count() const noexcept { return images_.size(); }
    // The image at index in the file's order; nullptr when there is none.
    // The icon keeps ownership. Raises EInvalidGraphic when a PNG whose
    // chunks looked sound at loading does not decode.
    GdkPixbuf* Image(std::size_t index) const;
    // The first image that is size pixels wide, or nullptr.
    GdkPixbuf* ImageOfSize(int size) const;

private:
    struct Entry {
        std::size_t offset = 0;
        std::size_t size = 0;
        int width = 0;
        mutable GObjectPtr<GdkPixbuf> pixbuf; // decoded on first use
    };

    GBytesPtr file_;
    std::vector<Entry> images_;
};
