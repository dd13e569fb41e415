/*
 * Copies a rectangle of a window from the X server once, at construction; reading, comparing and
 * saving pixels then work on that copy, so later repaints do not show in it. The shorter
 * constructors delegate to the one that fetches.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/e2e/snapshot.h"
#include "tests/e2e/windows.h"

#include <fstream>
#include <stdexcept>

namespace e2e {

Snapshot::Snapshot(Window window, int x, int y, int width, int height) : width_(width), height_(height)
{
    XSync(XServer::Get().display(), False);
    image_ = XGetImage(XServer::Get().display(), window, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image_)
        throw std::runtime_error("cannot read the window's pixels");
}

Snapshot::Snapshot(Window window, const Bounds& area)
    : Snapshot(window, area.left, area.top, area.width, area.height)
{
}

Snapshot::Snapshot(Window window)
    : Snapshot(window, 0, 0, WindowGeometry(window).width, WindowGeometry(window).height)
{
}

Snapshot::~Snapshot()
{
    if (image_)
        XDestroyImage(image_);
}

unsigned long Snapshot::Pixel(int x, int y) const
{
    // Drops what lies above the lowest 24 bits, so that padding or alpha cannot make equal colours
    // differ.
    return XGetPixel(image_, x, y) & 0xFFFFFF;
}

bool Snapshot::operator==(const Snapshot& other) const
{
    // Sizes come first: the loops below would otherwise read outside the smaller image.
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Pixel(x, y) != other.Pixel(x, y))
                return false;
    return true;
}

void Snapshot::SavePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long p = Pixel(x, y);
            // Each cast keeps the low byte: 0x12AB34 is written as 0x12, 0xAB, 0x34.
            out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
        }
}

} // namespace e2e
