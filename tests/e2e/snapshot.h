#pragma once
// The pixels of a window's area, read back from the X server.

#include "tests/e2e/stored_form.h"
#include "tests/e2e/xserver.h"

#include <string>

// Xlib's own type, declared here so that its macros stay out of the tests.
struct _XImage;

namespace e2e {

class Snapshot {
public:
    Snapshot(Window window, int x, int y, int width, int height);
    Snapshot(Window window, const Bounds& area);
    explicit Snapshot(Window window);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    int Width() const { return width_; }
    int Height() const { return height_; }
    unsigned long Pixel(int x, int y) const; // 0xRRGGBB
    bool operator==(const Snapshot& other) const;
    // Writes a PNG-free portable pixmap, for looking at a failure.
    void SavePpm(const std::string& path) const;

private:
    ::_XImage* image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace e2e
