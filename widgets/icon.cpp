#include "widgets/icon.h"

#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace {

using Bytes = std::span<const unsigned char>;

constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr unsigned kIconType = 1;
constexpr unsigned kBiRgb = 0;
constexpr unsigned kBitmapBpp = 32;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Little-endian fields; every caller has checked that they lie inside bytes.
unsigned U16(Bytes bytes, std::size_t at)
{
    return bytes[at] | (unsigned{bytes[at + 1]} << 8);
}

std::uint32_t U32(Bytes bytes, std::size_t at)
{
    return U16(bytes, at) | (std::uint32_t{U16(bytes, at + 2)} << 16);
}

std::int32_t I32(Bytes bytes, std::size_t at)
{
    return static_cast<std::int32_t>(U32(bytes, at));
}

// A GdkPixbuf's rows hold straight RGBA bytes, top row first.
TIcon::PixbufPtr NewPixbuf(int width, int height, std::size_t image)
{
    TIcon::PixbufPtr pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
    if (!pixbuf)
        throw EInvalidGraphic(Format("Icon image %zu: cannot hold %dx%d pixels", image, width, height));
    return pixbuf;
}

unsigned char* PixbufRow(GdkPixbuf* pixbuf, int y)
{
    return gdk_pixbuf_get_pixels(pixbuf) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf);
}

// --- PNG, through cairo so that no gdk-pixbuf loader module is needed.

struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// cairo pulls the PNG through this; a request past the end is a read error,
// which is how truncated data shows up.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* rest = static_cast<Bytes*>(closure);
    if (length > rest->size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, rest->data(), length);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

unsigned char Unpremultiply(std::uint32_t channel, std::uint32_t alpha)
{
    return static_cast<unsigned char>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

// cairo's pixels are native-endian 0xAARRGGBB words, premultiplied by alpha.
void StraightRgba(std::uint32_t word, bool hasAlpha, unsigned char* out)
{
    const std::uint32_t alpha = hasAlpha ? word >> 24 : 255;
    if (alpha == 0) {
        std::fill_n(out, 4, 0);
        return;
    }
    out[0] = Unpremultiply((word >> 16) & 0xff, alpha);
    out[1] = Unpremultiply((word >> 8) & 0xff, alpha);
    out[2] = Unpremultiply(word & 0xff, alpha);
    out[3] = static_cast<unsigned char>(alpha);
}

TIcon::PixbufPtr PixbufFromSurface(cairo_surface_t* surface, std::size_t image)
{
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        throw EInvalidGraphic(Format("Icon image %zu: PNG pixel format is not supported", image));
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    TIcon::PixbufPtr pixbuf = NewPixbuf(width, height, image);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        unsigned char* out = PixbufRow(pixbuf.get(), y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, in + 4 * x, sizeof word);
            StraightRgba(word, format == CAIRO_FORMAT_ARGB32, out + 4 * x);
        }
    }
    return pixbuf;
}

TIcon::PixbufPtr DecodePng(Bytes bytes, std::size_t image)
{
    Bytes rest = bytes;
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPng, &rest));
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(
            Format("Icon image %zu: PNG does not decode (%s)", image, cairo_status_to_string(status)));
    return PixbufFromSurface(surface.get(), image);
}

// --- The classic icon bitmap: a BITMAPINFOHEADER, 32-bit BGRA rows bottom-up,
// then the 1-bit AND mask (set bit = transparent), its rows padded to 4 bytes.

struct BitmapLayout {
    int width = 0;
    int height = 0; // the picture's; the header counts colour and mask rows
    std::size_t colourStride = 0;
    std::size_t maskStride = 0;
};

BitmapLayout ReadBitmapHeader(Bytes bytes, std::size_t image)
{
    if (bytes.size() < kBitmapHeaderSize)
        throw EInvalidGraphic(Format("Icon image %zu: bitmap header is truncated", image));
    const std::uint32_t headerSize = U32(bytes, 0);
    if (headerSize != kBitmapHeaderSize)
        throw EInvalidGraphic(
            Format("Icon image %zu: bitmap header has %u bytes, expected %zu", image, headerSize, kBitmapHeaderSize));
    const std::int32_t width = I32(bytes, 4);
    const std::int32_t rows = I32(bytes, 8);
    if (width <= 0 || rows <= 0 || rows % 2 != 0)
        throw EInvalidGraphic(Format("Icon image %zu: bitmap size %dx%d is invalid", image, width, rows));
    const unsigned bpp = U16(bytes, 14);
    if (bpp != kBitmapBpp)
        throw EInvalidGraphic(Format("Icon image %zu: %u bits per pixel are not supported", image, bpp));
    const std::uint32_t compression = U32(bytes, 16);
    if (compression != kBiRgb)
        throw EInvalidGraphic(Format("Icon image %zu: bitmap compression %u is not supported", image, compression));
    return {width, rows / 2, 0, 0};
}

// Sizes in 64 bits, so that a hostile header cannot wrap them on 32-bit
// hosts; once they fit in the data they fit in a size_t.
void MeasureBitmap(Bytes bytes, BitmapLayout& layout, std::size_t image)
{
    const auto width = static_cast<std::uint64_t>(layout.width);
    const auto rows = static_cast<std::uint64_t>(layout.height);
    const std::uint64_t colourStride = width * 4;
    const std::uint64_t maskStride = (width + 31) / 32 * 4;
    if (kBitmapHeaderSize + (colourStride + maskStride) * rows > bytes.size())
        throw EInvalidGraphic(Format("Icon image %zu: bitmap data is truncated", image));
    layout.colourStride = static_cast<std::size_t>(colourStride);
    layout.maskStride = static_cast<std::size_t>(maskStride);
}

bool AnyAlpha(Bytes colour)
{
    for (std::size_t i = 3; i < colour.size(); i += 4) {
        if (colour[i] != 0)
            return true;
    }
    return false;
}

bool MaskedOut(Bytes maskRow, int x)
{
    return (maskRow[static_cast<std::size_t>(x) / 8] & (0x80 >> (x % 8))) != 0;
}

// Alpha comes from the colour bytes; only a bitmap whose alpha is all zero
// (an old writer's) takes its transparency from the mask instead.
TIcon::PixbufPtr DecodeBitmap(Bytes bytes, std::size_t image)
{
    BitmapLayout layout = ReadBitmapHeader(bytes, image);
    MeasureBitmap(bytes, layout, image);
    const auto rows = static_cast<std::size_t>(layout.height);
    const Bytes colour = bytes.subspan(kBitmapHeaderSize, layout.colourStride * rows);
    const Bytes mask = bytes.subspan(kBitmapHeaderSize + colour.size(), layout.maskStride * rows);
    const bool useMask = !AnyAlpha(colour);
    TIcon::PixbufPtr pixbuf = NewPixbuf(layout.width, layout.height, image);
    for (int y = 0; y < layout.height; ++y) {
        const auto stored = rows - 1 - static_cast<std::size_t>(y);
        const Bytes in = colour.subspan(stored * layout.colourStride, layout.colourStride);
        const Bytes maskRow = mask.subspan(stored * layout.maskStride, layout.maskStride);
        unsigned char* out = PixbufRow(pixbuf.get(), y);
        for (int x = 0; x < layout.width; ++x) {
            const Bytes bgra = in.subspan(4 * static_cast<std::size_t>(x), 4);
            out[4 * x + 0] = bgra[2];
            out[4 * x + 1] = bgra[1];
            out[4 * x + 2] = bgra[0];
            out[4 * x + 3] = useMask ? (MaskedOut(maskRow, x) ? 0 : 255) : bgra[3];
        }
    }
    return pixbuf;
}

bool IsPng(Bytes bytes)
{
    return bytes.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

// --- The directory: ICONDIR, then one 16-byte ICONDIRENTRY per image.

std::size_t ReadImageCount(Bytes file)
{
    if (file.size() < kDirHeaderSize)
        throw EInvalidGraphic(Format("Icon header is truncated: %zu bytes", file.size()));
    if (U16(file, 0) != 0 || U16(file, 2) != kIconType)
        throw EInvalidGraphic(Format("Not an icon: reserved %u, type %u", U16(file, 0), U16(file, 2)));
    const std::size_t count = U16(file, 4);
    if (count == 0)
        throw EInvalidGraphic("Icon holds no images");
    if (file.size() < kDirHeaderSize + count * kDirEntrySize)
        throw EInvalidGraphic(Format("Icon directory of %zu entries is truncated", count));
    return count;
}

Bytes ImageBytes(Bytes file, std::size_t index)
{
    const std::size_t entry = kDirHeaderSize + index * kDirEntrySize;
    const std::uint64_t size = U32(file, entry + 8);
    const std::uint64_t offset = U32(file, entry + 12);
    if (offset + size > file.size())
        throw EInvalidGraphic(Format("Icon image %zu lies outside the data (offset %llu, %llu bytes, file %zu bytes)",
                                     index + 1, static_cast<unsigned long long>(offset),
                                     static_cast<unsigned long long>(size), file.size()));
    return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

TIcon::PixbufPtr DecodeImage(Bytes bytes, std::size_t image)
{
    return IsPng(bytes) ? DecodePng(bytes, image) : DecodeBitmap(bytes, image);
}

} // namespace

void TIcon::LoadFromBytes(const unsigned char* data, std::size_t size)
{
    const Bytes file(data, data ? size : 0);
    const std::size_t count = ReadImageCount(file);
    std::vector<PixbufPtr> images;
    images.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        images.push_back(DecodeImage(ImageBytes(file, i), i + 1));
    images_ = std::move(images);
}

GdkPixbuf* TIcon::Image(std::size_t index) const noexcept
{
    return index < images_.size() ? images_[index].get() : nullptr;
}

GdkPixbuf* TIcon::ImageOfSize(int size) const noexcept
{
    for (const PixbufPtr& image : images_) {
        if (gdk_pixbuf_get_width(image.get()) == size)
            return image.get();
    }
    return nullptr;
}
