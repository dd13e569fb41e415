/*
 * Parses an .ico file held in memory and turns its images into GdkPixbufs. Loading checks the
 * directory and the structure of each image, decodes no pixels, and records an offset, a size and
 * a width per image beside a reference to the bytes. Decoding waits until an image is first asked
 * for, and the pixbuf is then kept with its entry. The PNG signature decides which of two paths,
 * PNG or bitmap, both checking and decoding take. Malformed input raises EInvalidGraphic; its
 * messages number images from 1, so the helpers' image parameter is that number, not an index.
 */
#include "widgets/icon.h"

#include "widgets/icofile.h"

#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace {

using ico::Bytes;

// A GdkPixbuf's rows hold straight RGBA bytes, top row first.
GObjectPtr<GdkPixbuf> NewPixbuf(int width, int height, std::size_t image)
{
    // Alpha is requested even for opaque pictures, so both decoders can write four bytes per
    // pixel. The new pixels are uninitialised, which obliges the caller to fill every one.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
    if (!pixbuf)
        throw EInvalidGraphic(Format("Icon image %zu: cannot hold %dx%d pixels", image, width, height));
    return pixbuf;
}

unsigned char* PixbufRow(GdkPixbuf* pixbuf, int y)
{
    // Rows may be padded, so the step is the rowstride and not 4 * width. Widening y first keeps
    // the product from overflowing int on large pictures.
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
    // The closure is the caller's span of unread bytes. Each successful read shortens it from the
    // front, so it doubles as the stream position.
    auto* rest = static_cast<Bytes*>(closure);
    if (length > rest->size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, rest->data(), length);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

unsigned char Unpremultiply(std::uint32_t channel, std::uint32_t alpha)
{
    // Adding alpha / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // The cap catches a channel larger than its alpha. Alpha must not be 0 here, since it is the
    // divisor.
    return static_cast<unsigned char>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

// cairo's pixels are native-endian 0xAARRGGBB words, premultiplied by alpha.
void StraightRgba(std::uint32_t word, bool hasAlpha, unsigned char* out)
{
    // In an RGB24 surface the top byte is undefined, so it must not be read as alpha; such pixels
    // count as opaque.
    const std::uint32_t alpha = hasAlpha ? word >> 24 : 255;
    // A fully transparent pixel has no colour to recover, and going on would divide by zero.
    if (alpha == 0) {
        std::fill_n(out, 4, 0);
        return;
    }
    out[0] = Unpremultiply((word >> 16) & 0xff, alpha);
    out[1] = Unpremultiply((word >> 8) & 0xff, alpha);
    out[2] = Unpremultiply(word & 0xff, alpha);
    out[3] = static_cast<unsigned char>(alpha);
}

GObjectPtr<GdkPixbuf> PixbufFromSurface(cairo_surface_t* surface, std::size_t image)
{
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // StraightRgba understands only these two layouts, one 32-bit word per pixel with 8 bits per
    // channel.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        throw EInvalidGraphic(Format("Icon image %zu: PNG pixel format is not supported", image));
    // cairo requires a flush before the pixel memory is read directly, so that pending drawing has
    // landed there.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    GObjectPtr<GdkPixbuf> pixbuf = NewPixbuf(width, height, image);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        unsigned char* out = PixbufRow(pixbuf.get(), y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            // Copying the word avoids alignment and aliasing trouble, and keeps the native byte
            // order that the shifts in StraightRgba rely on.
            std::memcpy(&word, in + 4 * x, sizeof word);
            StraightRgba(word, format == CAIRO_FORMAT_ARGB32, out + 4 * x);
        }
    }
    return pixbuf;
}

GObjectPtr<GdkPixbuf> DecodePng(Bytes bytes, std::size_t image)
{
    // ReadPng consumes this copy through the pointer, so it has to live until the call below
    // returns.
    Bytes rest = bytes;
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPng, &rest));
    // On failure cairo returns a surface in an error state rather than null, so the status is what
    // tells.
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(
            Format("Icon image %zu: PNG does not decode (%s)", image, cairo_status_to_string(status)));
    return PixbufFromSurface(surface.get(), image);
}

std::uint32_t BigEndian32(Bytes bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8)
           | bytes[at + 3];
}

bool ChunkIs(Bytes type, const char (&name)[5])
{
    return std::equal(type.begin(), type.end(), name);
}

// Walks the PNG's chunks without decoding them, so that a cut-short or
// garbled PNG is found at loading: each chunk lies inside the data, IHDR comes
// first and IEND last. Gives the width that IHDR states.
int CheckPng(Bytes bytes, std::size_t image)
{
    constexpr std::size_t kChunkFrame = 12; // length, type and CRC around the data
    constexpr std::size_t kHeaderLength = 13;
    int width = 0;
    std::size_t at = sizeof ico::kPngSignature;
    for (bool first = true;; first = false) {
        // The first test guards the subtraction in the second. Comparing against what remains,
        // instead of adding the length to at, means a huge stated length cannot wrap, and at never
        // passes the end of the data.
        if (bytes.size() - at < kChunkFrame || BigEndian32(bytes, at) > bytes.size() - at - kChunkFrame)
            throw EInvalidGraphic(Format("Icon image %zu: PNG does not decode (its chunks are cut short)", image));
        const std::size_t length = BigEndian32(bytes, at);
        const Bytes type = bytes.subspan(at + 4, 4);
        if (first) {
            if (!ChunkIs(type, "IHDR") || length != kHeaderLength)
                throw EInvalidGraphic(Format("Icon image %zu: PNG does not decode (no IHDR chunk first)", image));
            // The chunk's data starts after 4 bytes of length and 4 of type, and IHDR's data opens
            // with the width.
            const std::uint32_t stated = BigEndian32(bytes, at + 8);
            if (stated == 0 || stated > INT32_MAX)
                throw EInvalidGraphic(Format("Icon image %zu: PNG does not decode (width %u)", image, stated));
            width = static_cast<int>(stated);
        }
        // An IHDR at 8 with 13 data bytes puts the next chunk at 8 + 12 + 13 = 33. Each step is at
        // least 12 bytes, so the walk must end, at IEND or by throwing.
        at += kChunkFrame + length;
        if (ChunkIs(type, "IEND"))
            return width;
    }
}

// --- The classic icon bitmap: 32-bit BGRA rows bottom-up, then the mask.

struct BitmapLayout {
    int width = 0;
    int height = 0; // the picture's; the header counts colour and mask rows
    // Both strides are bytes per stored row: a width of 48 gives 192 for colour and, padded to 4
    // bytes, 8 for the mask.
    std::size_t colourStride = 0;
    std::size_t maskStride = 0;
};

// Checks the header and that the rows it describes fit in the data; once
// they do, their sizes fit in a size_t.
BitmapLayout MeasureBitmap(Bytes bytes, std::size_t image)
{
    using ico::BitmapInfoHeader;
    if (bytes.size() < BitmapInfoHeader::kSize)
        throw EInvalidGraphic(Format("Icon image %zu: bitmap header is truncated", image));
    const BitmapInfoHeader header = ico::ReadBitmapInfoHeader(bytes);
    if (header.size != BitmapInfoHeader::kSize)
        throw EInvalidGraphic(Format("Icon image %zu: bitmap header has %u bytes, expected %zu", image, header.size,
                                     BitmapInfoHeader::kSize));
    // The stated height covers colour and mask rows, so it must be even: 64 means a picture 32
    // high. Negative heights, which mark top-down bitmaps, are refused as well.
    if (header.width <= 0 || header.height <= 0 || header.height % 2 != 0)
        throw EInvalidGraphic(
            Format("Icon image %zu: bitmap size %dx%d is invalid", image, header.width, header.height));
    if (header.bitCount != 32)
        throw EInvalidGraphic(Format("Icon image %zu: %u bits per pixel are not supported", image, header.bitCount));
    if (header.compression != BitmapInfoHeader::kBiRgb)
        throw EInvalidGraphic(
            Format("Icon image %zu: bitmap compression %u is not supported", image, header.compression));
    const auto width = static_cast<std::uint64_t>(header.width);
    const int height = header.height / 2;
    // A 32x32 picture needs 40 + (128 + 4) * 32 = 4264 bytes. Surplus bytes after the mask are
    // accepted.
    if (ico::BitmapBytes(width, static_cast<std::uint64_t>(height)) > bytes.size())
        throw EInvalidGraphic(Format("Icon image %zu: bitmap data is truncated", image));
    return {header.width, height, static_cast<std::size_t>(ico::ColourStride(width)),
            static_cast<std::size_t>(ico::MaskStride(width))};
}

bool AnyAlpha(Bytes colour)
{
    // Alpha is the fourth byte of each BGRA pixel, hence the start at 3.
    for (std::size_t i = 3; i < colour.size(); i += 4) {
        if (colour[i] != 0)
            return true;
    }
    return false;
}

// Alpha comes from the colour bytes; only a bitmap whose alpha is all zero
// (an old writer's) takes its transparency from the mask instead.
GObjectPtr<GdkPixbuf> DecodeBitmap(Bytes bytes, std::size_t image)
{
    const BitmapLayout layout = MeasureBitmap(bytes, image);
    const auto rows = static_cast<std::size_t>(layout.height);
    const Bytes colour = bytes.subspan(ico::BitmapInfoHeader::kSize, layout.colourStride * rows);
    const Bytes mask = bytes.subspan(ico::BitmapInfoHeader::kSize + colour.size(), layout.maskStride * rows);
    // Decided once for the whole picture: a single non-zero alpha byte makes the mask irrelevant
    // for all pixels.
    const bool useMask = !AnyAlpha(colour);
    GObjectPtr<GdkPixbuf> pixbuf = NewPixbuf(layout.width, layout.height, image);
    for (int y = 0; y < layout.height; ++y) {
        // The bottom row is stored first, so with 32 rows the picture's top row, y = 0, is stored
        // row 31. Colour and mask share this order.
        const auto stored = rows - 1 - static_cast<std::size_t>(y);
        const Bytes in = colour.subspan(stored * layout.colourStride, layout.colourStride);
        const Bytes maskRow = mask.subspan(stored * layout.maskStride, layout.maskStride);
        unsigned char* out = PixbufRow(pixbuf.get(), y);
        for (int x = 0; x < layout.width; ++x) {
            const Bytes bgra = in.subspan(4 * static_cast<std::size_t>(x), 4);
            out[4 * x + 0] = bgra[2];
            out[4 * x + 1] = bgra[1];
            out[4 * x + 2] = bgra[0];
            out[4 * x + 3] = useMask ? (ico::Masked(maskRow, static_cast<std::size_t>(x)) ? 0 : 255) : bgra[3];
        }
    }
    return pixbuf;
}

// --- The directory.

std::size_t ReadImageCount(Bytes file)
{
    if (file.size() < ico::IconDir::kSize)
        throw EInvalidGraphic(Format("Icon header is truncated: %zu bytes", file.size()));
    const ico::IconDir dir = ico::ReadIconDir(file);
    if (dir.reserved != 0 || dir.type != ico::IconDir::kIconType)
        throw EInvalidGraphic(Format("Not an icon: reserved %u, type %u", dir.reserved, dir.type));
    if (dir.count == 0)
        throw EInvalidGraphic("Icon holds no images");
    // Two entries need 6 + 2 * 16 = 38 bytes. Passing this test is what lets ImageBytes read any
    // entry below the count unchecked.
    if (file.size() < ico::DirEntryOffset(dir.count))
        throw EInvalidGraphic(Format("Icon directory of %u entries is truncated", dir.count));
    return dir.count;
}

Bytes ImageBytes(Bytes file, std::size_t index)
{
    const ico::IconDirEntry entry = ico::ReadIconDirEntry(file.subspan(ico::DirEntryOffset(index)));
    const std::uint64_t size = entry.bytesInRes;
    const std::uint64_t offset = entry.imageOffset;
    // Both values come from 32-bit fields, so their 64-bit sum cannot wrap, even where size_t has
    // 32 bits.
    if (offset + size > file.size())
        throw EInvalidGraphic(Format("Icon image %zu lies outside the data (offset %llu, %llu bytes, file %zu bytes)",
                                     index + 1, static_cast<unsigned long long>(offset),
                                     static_cast<unsigned long long>(size), file.size()));
    return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// What can be known of an image without decoding its pixels: it is sound
// so far, and this wide.
int CheckImage(Bytes bytes, std::size_t image)
{
    // The width comes from the image itself, not from the directory, whose single byte cannot
    // express 256 or more.
    return ico::IsPng(bytes) ? CheckPng(bytes, image) : MeasureBitmap(bytes, image).width;
}

GObjectPtr<GdkPixbuf> DecodeImage(Bytes bytes, std::size_t image)
{
    return ico::IsPng(bytes) ? DecodePng(bytes, image) : DecodeBitmap(bytes, image);
}

Bytes BytesOf(GBytes* bytes)
{
    gsize size = 0;
    const auto* data = bytes ? static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    return {data, data ? size : 0};
}

} // namespace

void TIcon::LoadFromBytes(const unsigned char* data, std::size_t size)
{
    // The bytes are copied, so the caller may free data afterwards. Null data becomes an empty
    // block, which the load then rejects as a truncated header.
    const GBytesPtr copy(g_bytes_new(data, data ? size : 0));
    LoadFromBytes(copy.get());
}

void TIcon::LoadFromBytes(GBytes* file)
{
    const Bytes bytes = BytesOf(file);
    const std::size_t count = ReadImageCount(bytes);
    // Entries are built aside; if any image is rejected, the exception leaves the icon as it was.
    std::vector<Entry> images(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes image = ImageBytes(bytes, i);
        images[i].offset = static_cast<std::size_t>(image.data() - bytes.data());
        images[i].size = image.size();
        images[i].width = CheckImage(image, i + 1);
    }
    // The new reference is taken before the old one is dropped, so reloading from the block
    // already held works.
    file_.reset(g_bytes_ref(file));
    images_ = std::move(images);
}

// Returns a borrowed pointer that the entry owns; a later load replaces the entries, so a caller
// keeping the pixbuf longer needs its own reference. Null means the index is out of range. The
// first request can still throw, because loading did not examine the pixel data.
GdkPixbuf* TIcon::Image(std::size_t index) const
{
    if (index >= images_.size())
        return nullptr;
    const Entry& entry = images_[index];
    if (!entry.pixbuf)
        entry.pixbuf = DecodeImage(BytesOf(file_.get()).subspan(entry.offset, entry.size), index + 1);
    return entry.pixbuf.get();
}

GdkPixbuf* TIcon::ImageOfSize(int size) const
{
    // Directory order decides between images of equal width, and the height is not compared. Only
    // the match gets decoded.
    for (std::size_t i = 0; i < images_.size(); ++i) {
        if (images_[i].width == size)
            return Image(i);
    }
    return nullptr;
}
