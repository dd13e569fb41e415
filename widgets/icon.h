#pragma once
// An icon: one picture stored at several sizes, read from the bytes of an
// .ico file. Each image is a GdkPixbuf with straight (not premultiplied) RGBA,
// ready for gtk_window_set_icon_list.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <memory>
#include <vector>

class TIcon {
public:
    struct PixbufUnref {
        void operator()(GdkPixbuf* pixbuf) const noexcept { g_object_unref(pixbuf); }
    };
    using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

    TIcon() = default;
    // The images are shared GObjects; a copy would alias them, so there is none.
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    TIcon(TIcon&&) noexcept = default;
    TIcon& operator=(TIcon&&) noexcept = default;

    // Replaces the images with those of the icon file in data[0, size).
    // Raises EInvalidGraphic when the bytes are not a well-formed icon; the
    // earlier images are then kept.
    void LoadFromBytes(const unsigned char* data, std::size_t size);

    bool Empty() const noexcept { return images_.empty(); }
    std::size_t Count() const noexcept { return images_.size(); }
    // The image at index in the file's order; nullptr when there is none.
    // The icon keeps ownership.
    GdkPixbuf* Image(std::size_t index) const noexcept;
    // The first image that is size pixels wide, or nullptr.
    GdkPixbuf* ImageOfSize(int size) const noexcept;

private:
    std::vector<PixbufPtr> images_;
};
