// Draws the application icon and writes it as Tamrisk.ico: a glossy blue disc
// with a dark rim and a black paw print, rendered afresh at every size so that
// the small images stay crisp instead of being shrunk from the large one.
//
// Usage: mkicon <output.ico>

#include "widgets/icofile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The stored order: the large PNG first, then the bitmaps from large to small.
constexpr int kPngSize = 256;
constexpr int kBitmapSizes[] = {128, 64, 48, 32, 16};

struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternDestroy {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using Context = std::unique_ptr<cairo_t, ContextDestroy>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDestroy>;

// --- The artwork, in disc units: the disc is centred on 0,0 with radius 1, y down.

constexpr double kTurn = 2 * std::numbers::pi;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kRimColour{0.02, 0.07, 0.20};
constexpr Rgb kHighlight{0.62, 0.84, 1.00};
constexpr Rgb kBody{0.10, 0.42, 0.88};
constexpr Rgb kShade{0.03, 0.18, 0.52};

void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// The disc body: lit from the upper left, darker towards the lower right.
void DrawBody(cairo_t* cr)
{
    Pattern body(cairo_pattern_create_radial(-0.35, -0.45, 0.0, 0.0, 0.0, 1.0));
    AddStop(body.get(), 0.0, kHighlight);
    AddStop(body.get(), 0.55, kBody);
    AddStop(body.get(), 1.0, kShade);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, kTurn);
    cairo_set_source(cr, body.get());
    cairo_fill(cr);
}

// The rim is at least one device pixel wide, so it survives at 16 pixels.
void DrawRim(cairo_t* cr, double pixel)
{
    const double width = std::max(0.07, pixel);
    cairo_arc(cr, 0.0, 0.0, 1.0 - width / 2, 0.0, kTurn);
    cairo_set_line_width(cr, width);
    cairo_set_source_rgb(cr, kRimColour.r, kRimColour.g, kRimColour.b);
    cairo_stroke(cr);
}

// The gloss: a soft white band over the upper half, kept inside the rim.
void DrawGloss(cairo_t* cr, double pixel, double strength)
{
    const double inner = 1.0 - std::max(0.07, pixel);
    cairo_save(cr);
    cairo_arc(cr, 0.0, 0.0, inner, 0.0, kTurn);
    cairo_clip(cr);
    Pattern shine(cairo_pattern_create_linear(0.0, -inner, 0.0, -0.05));
    AddStop(shine.get(), 0.0, {1, 1, 1}, strength);
    AddStop(shine.get(), 1.0, {1, 1, 1}, 0.0);
    cairo_save(cr);
    cairo_translate(cr, 0.0, -0.42);
    cairo_scale(cr, 0.80, 0.52);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, kTurn);
    cairo_restore(cr);
    cairo_set_source(cr, shine.get());
    cairo_fill(cr);
    cairo_restore(cr);
}

void Ellipse(cairo_t* cr, double x, double y, double rx, double ry, double tilt)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, tilt);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, kTurn);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The main pad: a rounded triangle, wider at the heel, with a shallow dip there.
void MainPad(cairo_t* cr)
{
    cairo_move_to(cr, 0.0, 0.04);
    cairo_curve_to(cr, 0.22, 0.04, 0.44, 0.20, 0.44, 0.38);
    cairo_curve_to(cr, 0.44, 0.55, 0.29, 0.61, 0.15, 0.57);
    cairo_curve_to(cr, 0.07, 0.55, -0.07, 0.55, -0.15, 0.57);
    cairo_curve_to(cr, -0.29, 0.61, -0.44, 0.55, -0.44, 0.38);
    cairo_curve_to(cr, -0.44, 0.20, -0.22, 0.04, 0.0, 0.04);
    cairo_close_path(cr);
}

struct Toe {
    double x, y, rx, ry, tilt;
};

// Four toes in an arc above the pad, the outer pair lower and turned outwards.
constexpr Toe kToes[] = {
    {-0.18, -0.36, 0.135, 0.185, -0.15},
    {0.18, -0.36, 0.135, 0.185, 0.15},
    {-0.47, -0.10, 0.125, 0.165, -0.55},
    {0.47, -0.10, 0.125, 0.165, 0.55},
};

// At small sizes a toe is only two or three pixels across: a round blob laid on
// whole pixels reads as a toe, an antialiased ellipse reads as a grey smudge.
void SnappedToe(cairo_t* cr, const Toe& toe)
{
    double x = toe.x, y = toe.y, r = toe.rx, unused = 0;
    cairo_user_to_device(cr, &x, &y);
    cairo_user_to_device_distance(cr, &r, &unused);
    const double diameter = std::max(2.0, std::round(2 * r));
    // An even diameter centres on a pixel corner, an odd one on a pixel centre.
    const double offset = std::fmod(diameter, 2.0) / 2;
    x = std::round(x - offset) + offset;
    y = std::round(y - offset) + offset;
    cairo_device_to_user(cr, &x, &y);
    double radius = diameter / 2 + 0.2;
    cairo_device_to_user_distance(cr, &radius, &unused);
    Ellipse(cr, x, y, radius, radius, 0.0);
}

void DrawPaw(cairo_t* cr, double scale, bool snap)
{
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    MainPad(cr);
    for (const Toe& toe : kToes) {
        if (snap)
            SnappedToe(cr, toe);
        else
            Ellipse(cr, toe.x, toe.y, toe.rx, toe.ry, toe.tilt);
    }
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_fill(cr);
}

void DrawIcon(cairo_t* cr, int size)
{
    const double half = size / 2.0;
    const double radius = half - std::max(0.5, size / 64.0);
    const double pixel = 1.0 / radius;
    // Small sizes get a slightly larger paw, or the toes melt into the disc.
    const bool small = size <= 32;
    cairo_translate(cr, half, half);
    cairo_scale(cr, radius, radius);
    DrawBody(cr);
    DrawGloss(cr, pixel, small ? 0.45 : 0.70);
    DrawRim(cr, pixel);
    DrawPaw(cr, small ? 1.12 : 1.0, small);
}

Surface Render(int size)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    Context cr(cairo_create(surface.get()));
    DrawIcon(cr.get(), size);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(cairo_status_to_string(cairo_status(cr.get())));
    cairo_surface_flush(surface.get());
    return surface;
}

// --- Encoding.

cairo_status_t AppendToBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// cairo writes ARGB32 surfaces as 8-bit RGBA PNGs, undoing the premultiplication.
Bytes EncodePng(cairo_surface_t* surface)
{
    Bytes out;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendToBytes, &out);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(cairo_status_to_string(status));
    return out;
}

struct Bgra {
    unsigned char b, g, r, a;
};

unsigned char Unpremultiply(std::uint32_t c, std::uint32_t a)
{
    return static_cast<unsigned char>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
}

// cairo keeps premultiplied native-endian ARGB words; icons want straight BGRA.
Bgra PixelAt(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t word;
    std::memcpy(&word, row + 4 * x, sizeof word);
    const std::uint32_t a = word >> 24;
    if (a == 0)
        return {0, 0, 0, 0};
    return {Unpremultiply(word & 0xff, a), Unpremultiply((word >> 8) & 0xff, a),
            Unpremultiply((word >> 16) & 0xff, a), static_cast<unsigned char>(a)};
}

// The classic icon bitmap: colour rows bottom-up, then the mask, whose set
// bits mark the fully transparent pixels.
Bytes EncodeBitmap(cairo_surface_t* surface, int size)
{
    const auto side = static_cast<std::size_t>(size);
    const auto maskStride = static_cast<std::size_t>(ico::MaskStride(side));
    Bytes out;
    ico::BitmapInfoHeader header;
    header.width = size;
    header.height = 2 * size;
    header.sizeImage = static_cast<std::uint32_t>(ico::BitmapBytes(side, side) - ico::BitmapInfoHeader::kSize);
    ico::Append(out, header);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Bgra p = PixelAt(surface, x, y);
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            if (PixelAt(surface, x, y).a == 0)
                ico::SetMasked(row, static_cast<std::size_t>(x));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct Image {
    int size;
    Bytes data;
};

Bytes AssembleIco(const std::vector<Image>& images)
{
    Bytes out;
    ico::Append(out, ico::IconDir{.count = static_cast<unsigned>(images.size())});
    std::size_t offset = ico::DirEntryOffset(images.size());
    for (const Image& image : images) {
        ico::Append(out, ico::IconDirEntry{.width = ico::EntrySide(image.size),
                                           .height = ico::EntrySide(image.size),
                                           .bytesInRes = static_cast<std::uint32_t>(image.data.size()),
                                           .imageOffset = static_cast<std::uint32_t>(offset)});
        offset += image.data.size();
    }
    for (const Image& image : images)
        out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

std::vector<Image> RenderAll()
{
    std::vector<Image> images;
    images.push_back({kPngSize, EncodePng(Render(kPngSize).get())});
    for (int size : kBitmapSizes)
        images.push_back({size, EncodeBitmap(Render(size).get(), size)});
    return images;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
        return 2;
    }
    try {
        WriteFile(argv[1], AssembleIco(RenderAll()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkicon: %s\n", e.what());
        return 1;
    }
    return 0;
}
