#pragma once
// Placeholder until the icon loader lands.
#include <cstddef>
#include <gdk-pixbuf/gdk-pixbuf.h>
class TIcon {
public:
    void LoadFromBytes(const unsigned char*, std::size_t) {}
    bool Empty() const { return true; }
    GdkPixbuf* ImageOfSize(int) const { return nullptr; }
};
