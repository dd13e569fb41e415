/*
 * Tests how TIcon decodes icon data, using both the committed icon file and small icons assembled
 * in memory. The helpers build bitmap and PNG images from straight-alpha pixels, and BuildIco puts
 * a matching directory in front of them; the malformed cases then spoil one part of such an icon.
 * The committed file is first checked byte by byte with the ico functions, then through TIcon, and
 * finally by looking at the picture itself. File contents and the artwork icon are loaded once and
 * shared, so tests must leave them unchanged.
 */
#include "runtime/exceptions.h"
#include "widgets/icofile.h"
#include "widgets/icon.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// In the order of the images in the committed file, so an index here is also a directory index and
// the parameter of IconArtwork.
constexpr int kSizes[] = {256, 128, 64, 48, 32, 16};

// Checks the class of what was raised and that its message says what went wrong.
#define EXPECT_THROW_MSG(statement, Class, part)                                                    \
    do {                                                                                            \
        try {                                                                                       \
            statement;                                                                              \
            ADD_FAILURE() << "no " #Class " from " #statement;                                      \
        } catch (const Class& e) {                                                                  \
            EXPECT_NE(std::string(e.Message()).find(part), std::string::npos) << e.Message();       \
        }                                                                                           \
    } while (false)

// The file is read on the first call and kept for the rest of the run. A file that cannot be
// opened yields no bytes, which the size assertion in the directory test reports.
const Bytes& IconFile()
{
    static const Bytes bytes = [] {
        std::ifstream file(TAMRISK_ICON_FILE, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }();
    return bytes;
}

// The caller has to know that the entry lies within the file, since subspan does not check its
// offset.
ico::IconDirEntry EntryOf(const Bytes& file, std::size_t index)
{
    return ico::ReadIconDirEntry(std::span(file).subspan(ico::DirEntryOffset(index)));
}

// PNG stores its numbers with the high byte first: 00 00 01 00 reads as 256. The at() calls throw
// if the four bytes run past the end.
std::uint32_t U32BigEndian(const Bytes& b, std::size_t at)
{
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
           b.at(at + 3);
}

// Writes the record over bytes[at, at + its size), laid out as a writer lays it.
template <typename Record>
void Overwrite(Bytes& bytes, std::size_t at, const Record& record)
{
    // The target does not grow, so the encoded record must fit between at and the end of bytes.
    Bytes encoded;
    ico::Append(encoded, record);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Straight colour, 0 to 255 in each channel. With int, the channels also print as numbers in
// failure messages, where unsigned char would print as characters.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p)
{
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Steps four bytes per pixel, so the image must have an alpha channel. Rows are found through the
// rowstride because a pixbuf may pad them.
Rgba PixelAt(GdkPixbuf* pixbuf, int x, int y)
{
    const unsigned char* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// --- Hand-made icons.

// A 32-bit icon bitmap of the pixels (top row first), with the mask given or,
// when empty, derived from alpha.
Bytes BitmapImage(int width, int height, const std::vector<Rgba>& pixels, const std::vector<bool>& masked = {})
{
    const auto maskStride = static_cast<std::size_t>(ico::MaskStride(static_cast<std::size_t>(width)));
    Bytes out;
    ico::BitmapInfoHeader header;
    header.width = width;
    // The height in an icon's bitmap header counts the colour rows and the mask rows together: a
    // 2x2 image says 4. The malformed cases below quote this doubled number.
    header.height = 2 * height;
    ico::Append(out, header);
    // Bitmaps store the bottom row first, while pixels has the top row first, so y runs downwards
    // here and again for the mask.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels.at(static_cast<std::size_t>(y * width + x));
            // The byte order in the file is blue, green, red, alpha.
            out.insert(out.end(), {static_cast<unsigned char>(p.b), static_cast<unsigned char>(p.g),
                                   static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.a)});
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        // A full padded row of zero bits, so pixels that are not masked and the padding need no
        // writing.
        Bytes row(maskStride, 0);
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            // Without a given mask, fully transparent pixels are masked and those with partial
            // alpha are not.
            if (masked.empty() ? pixels[i].a == 0 : masked.at(i))
                ico::SetMasked(row, static_cast<std::size_t>(x));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Cairo may deliver the file in several pieces, so each call appends to the Bytes behind closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of the straight-alpha pixels, written by cairo (which premultiplies
// on the way in), so with RGB24 an RGB file without alpha.
Bytes PngImage(int width, int height, const std::vector<Rgba>& pixels, cairo_format_t format = CAIRO_FORMAT_ARGB32)
{
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    // Cairo requires a flush before the pixels are touched directly and mark_dirty afterwards;
    // otherwise it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels.at(static_cast<std::size_t>(y * width + x));
            // Integer division after adding 127 rounds to the nearest value: 200 at alpha 128
            // gives 25727 / 255 = 100. Going back gives about 199, which is why the PNG checks
            // need some slack.
            auto pre = [&](int c) { return static_cast<std::uint32_t>((c * p.a + 127) / 255); };
            // Cairo defines a pixel as a 32-bit word in native byte order with alpha in the top
            // byte, so the whole word is copied instead of single bytes. For RGB24 the top byte is
            // unused.
            const std::uint32_t word = (std::uint32_t(p.a) << 24) | (pre(p.r) << 16) | (pre(p.g) << 8) | pre(p.b);
            std::memcpy(data + y * stride + 4 * x, &word, sizeof word);
        }
    }
    cairo_surface_mark_dirty(surface);
    Bytes out;
    cairo_surface_write_to_png_stream(surface, AppendBytes, &out);
    cairo_surface_destroy(surface);
    return out;
}

Bytes BuildIco(const std::vector<Bytes>& images)
{
    Bytes out;
    ico::IconDir dir;
    dir.count = static_cast<unsigned>(images.size());
    ico::Append(out, dir);
    // The offset just behind the last directory entry is where the first image starts; for two
    // images that is 6 + 2 * 16 = 38.
    std::size_t offset = ico::DirEntryOffset(images.size());
    for (const Bytes& image : images) {
        ico::IconDirEntry entry; // width and height 0: the sizes are in the images
        entry.bytesInRes = static_cast<std::uint32_t>(image.size());
        entry.imageOffset = static_cast<std::uint32_t>(offset);
        ico::Append(out, entry);
        offset += image.size();
    }
    // The images must follow in the order of their entries, without gaps, or the offsets written
    // above would point elsewhere.
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Straight colours that premultiplication would visibly change.
const std::vector<Rgba> kSamplePixels = {{255, 0, 0, 255}, {200, 100, 50, 128}, {0, 0, 0, 0}, {40, 200, 240, 64}};

// 40 header bytes, 16 colour bytes and two mask rows of 4 make 64 bytes. The truncation cases rely
// on the mask coming last.
Bytes SampleBitmap() { return BitmapImage(2, 2, kSamplePixels); }
Bytes SamplePng() { return PngImage(2, 2, kSamplePixels); }

Bytes Prefix(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// A failed load leaves as an exception, so the returned icon has been loaded in full. TIcon cannot
// be copied, but returning it by value works.
TIcon Load(const Bytes& bytes)
{
    TIcon icon;
    icon.LoadFromBytes(bytes.data(), bytes.size());
    return icon;
}

// --- The committed icon file, as bytes.

TEST(IconFile, DirectoryDescribesSixImagesBackToBack)
{
    const Bytes& file = IconFile();
    // Makes sure that all six entries can be read before EntryOf is used on them.
    ASSERT_GE(file.size(), ico::DirEntryOffset(6));
    const ico::IconDir dir = ico::ReadIconDir(file);
    EXPECT_EQ(dir.reserved, 0u);
    EXPECT_EQ(dir.type, 1u);
    ASSERT_EQ(dir.count, 6u);
    // Runs along with the images: each must start where the one before it ended, and the first
    // directly behind the directory.
    std::size_t expectedOffset = ico::DirEntryOffset(6);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(kSizes[i]);
        const ico::IconDirEntry entry = EntryOf(file, i);
        // The width and height fields are one byte each and cannot hold 256, which the format
        // writes as 0.
        const unsigned side = kSizes[i] == 256 ? 0 : static_cast<unsigned>(kSizes[i]);
        EXPECT_EQ(entry.width, side);
        EXPECT_EQ(entry.height, side);
        EXPECT_EQ(entry.colours, 0u);
        EXPECT_EQ(entry.reserved, 0u);
        EXPECT_EQ(entry.planes, 1u);
        EXPECT_EQ(entry.bitCount, 32u);
        EXPECT_EQ(entry.imageOffset, expectedOffset);
        expectedOffset += entry.bytesInRes;
    }
    // The last image must end with the file, so there are no stray bytes after it.
    EXPECT_EQ(expectedOffset, file.size());
}

TEST(IconFile, LargestImageIsAnRgbaPng)
{
    const Bytes& file = IconFile();
    const std::size_t at = EntryOf(file, 0).imageOffset;
    // The 26 bytes are the signature (8), the chunk length and type (4 each), width and height (4
    // each), bit depth and colour type (1 each).
    ASSERT_LE(at + 26, file.size());
    ASSERT_TRUE(std::equal(std::begin(ico::kPngSignature), std::end(ico::kPngSignature), file.begin() + at));
    // IHDR: width, height, bit depth, colour type (6 = RGBA).
    EXPECT_EQ(std::string(file.begin() + at + 12, file.begin() + at + 16), "IHDR");
    EXPECT_EQ(U32BigEndian(file, at + 16), 256u);
    EXPECT_EQ(U32BigEndian(file, at + 20), 256u);
    EXPECT_EQ(file.at(at + 24), 8u);
    EXPECT_EQ(file.at(at + 25), 6u);
}

TEST(IconFile, SmallerImagesAre32BitBitmapsWithAMatchingMask)
{
    const Bytes& file = IconFile();
    for (std::size_t i = 1; i < 6; ++i) {
        const auto s = static_cast<std::size_t>(kSizes[i]);
        SCOPED_TRACE(s);
        const ico::IconDirEntry entry = EntryOf(file, i);
        const std::size_t at = entry.imageOffset;
        const auto maskStride = static_cast<std::size_t>(ico::MaskStride(s));
        // Header, four bytes per pixel, then the padded mask rows. For 16 pixels: 40 + 1024 + 4 *
        // 16 = 1128 bytes.
        EXPECT_EQ(entry.bytesInRes, ico::BitmapInfoHeader::kSize + s * s * 4 + maskStride * s);
        ASSERT_LE(at + entry.bytesInRes, file.size());
        const ico::BitmapInfoHeader header = ico::ReadBitmapInfoHeader(std::span(file).subspan(at));
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, static_cast<std::int32_t>(s));
        EXPECT_EQ(header.height, static_cast<std::int32_t>(2 * s));
        EXPECT_EQ(header.planes, 1u);
        EXPECT_EQ(header.bitCount, 32u);
        EXPECT_EQ(header.compression, 0u);
        const std::size_t colour = at + ico::BitmapInfoHeader::kSize;
        const std::size_t mask = colour + s * s * 4;
        // Mismatches are counted so that a wrong mask gives one failure per image instead of one
        // per pixel.
        std::size_t mismatches = 0;
        // Colour and mask are both stored bottom row first, so the same row number belongs to the
        // same line in both and nothing needs flipping.
        for (std::size_t row = 0; row < s; ++row) {
            for (std::size_t x = 0; x < s; ++x) {
                const bool transparent = file.at(colour + (row * s + x) * 4 + 3) == 0;
                const bool masked = ico::Masked(std::span(file).subspan(mask + row * maskStride, maskStride), x);
                mismatches += transparent != masked;
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

// --- The committed icon, as TIcon reads it.

TEST(TIconFile, LoadsTheSixImagesInOrder)
{
    const TIcon icon = Load(IconFile());
    ASSERT_EQ(icon.Count(), 6u);
    EXPECT_FALSE(icon.Empty());
    for (std::size_t i = 0; i < 6; ++i) {
        GdkPixbuf* image = icon.Image(i);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(image), kSizes[i]);
        EXPECT_EQ(gdk_pixbuf_get_height(image), kSizes[i]);
        EXPECT_EQ(gdk_pixbuf_get_n_channels(image), 4);
    }
    // An index past the end gives nullptr and does not raise.
    EXPECT_EQ(icon.Image(6), nullptr);
}

TEST(TIconFile, FindsImagesBySize)
{
    const TIcon icon = Load(IconFile());
    // Pointers are compared: ImageOfSize has to return the very pixbuf that Image returns, not a
    // fresh decoding of the same picture.
    EXPECT_EQ(icon.ImageOfSize(16), icon.Image(5));
    EXPECT_EQ(icon.ImageOfSize(128), icon.Image(1));
    EXPECT_EQ(icon.ImageOfSize(256), icon.Image(0));
    // A size that is not in the file gives nullptr; the nearest size is no substitute.
    EXPECT_EQ(icon.ImageOfSize(24), nullptr);
}

// The two images the window shows carry real alpha: clear corners, opaque
// disc and a soft, partly transparent edge.
TEST(TIconFile, WindowImagesHaveAlpha)
{
    const TIcon icon = Load(IconFile());
    for (int size : {16, 128}) {
        SCOPED_TRACE(size);
        GdkPixbuf* image = icon.ImageOfSize(size);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(image));
        bool clear = false, opaque = false, partial = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int a = PixelAt(image, x, y).a;
                clear |= a == 0;
                opaque |= a == 255;
                partial |= a > 0 && a < 255;
            }
        }
        // All three kinds must occur. An image with hard edges would have no partial pixel, and
        // one that lost its alpha would have no clear one.
        EXPECT_TRUE(clear && opaque && partial);
    }
}

// The parameter is an index into kSizes and the images, not a size in pixels.
class IconArtwork : public ::testing::TestWithParam<std::size_t> {
protected:
    GdkPixbuf* Image() const
    {
        // One icon serves all parameters and lives to the end of the program, so the returned
        // pixbuf stays valid while a test uses it.
        static const TIcon icon = Load(IconFile());
        return icon.Image(GetParam());
    }
    int Size() const { return gdk_pixbuf_get_width(Image()); }

    // Every opaque pixel within radius of the centre that passes the test.
    int CountNearCentre(double radius, const std::function<bool(const Rgba&)>& test) const
    {
        const double c = Size() / 2.0;
        int n = 0;
        for (int y = 0; y < Size(); ++y) {
            for (int x = 0; x < Size(); ++x) {
                // Distances are taken from pixel centres. At size 16 the centre is 8, so columns 7
                // and 8 lie at -0.5 and +0.5 and the circle covers both sides equally.
                const double dx = x + 0.5 - c, dy = y + 0.5 - c;
                const Rgba p = PixelAt(Image(), x, y);
                // The whole condition adds 0 or 1. The test runs last, so it sees opaque pixels
                // inside the circle and nothing else.
                n += dx * dx + dy * dy <= radius * radius && p.a == 255 && test(p);
            }
        }
        return n;
    }
};

// The margins keep neighbouring hues out: (40,200,240) passes because 240 is above both 100 and
// 230, while cyan (0,255,255) fails against green + 30.
bool BlueDominant(const Rgba& p) { return p.b >= 120 && p.b > p.r + 60 && p.b > p.g + 30; }
bool Black(const Rgba& p) { return p.r < 40 && p.g < 40 && p.b < 40; }

TEST_P(IconArtwork, CornersAreFullyTransparent)
{
    const int last = Size() - 1;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
        EXPECT_EQ(PixelAt(Image(), x, y).a, 0) << x << "," << y;
}

TEST_P(IconArtwork, CentreShowsABlueDiscAndABlackPaw)
{
    EXPECT_GT(CountNearCentre(Size() / 3.0, BlueDominant), 0);
    EXPECT_GT(CountNearCentre(Size() / 3.0, Black), 0);
}

// The first visible pixel of the middle row, coming in from the left, is rim.
TEST_P(IconArtwork, DiscHasADarkRim)
{
    const int y = Size() / 2;
    int x = 0;
    // The bound is tested first, so that a row without any visible pixel ends the loop before
    // PixelAt would read beyond it.
    while (x < Size() && PixelAt(Image(), x, y).a == 0)
        ++x;
    // Without this, an entirely clear row would leave x at Size(), and the next line would read
    // outside the row.
    ASSERT_LT(x, Size());
    const Rgba rim = PixelAt(Image(), x, y);
    // The pixel found may be partly transparent. Its colour can still be judged, as pixbufs hold
    // straight colour; 150 is the limit for the sum of three channels, out of 765.
    EXPECT_LT(rim.r + rim.g + rim.b, 150) << rim;
}

// Gloss: the disc's blue is lighter in its upper half than in its lower half.
TEST_P(IconArtwork, DiscIsLighterAtTheTop)
{
    long upper = 0, lower = 0, upperCount = 0, lowerCount = 0;
    for (int y = 0; y < Size(); ++y) {
        for (int x = 0; x < Size(); ++x) {
            const Rgba p = PixelAt(Image(), x, y);
            // Skips the paw, the rim and the soft edge, whose dark or mixed colours would distort
            // the averages.
            if (p.a != 255 || !BlueDominant(p))
                continue;
            const int light = p.r + p.g + p.b;
            (2 * y < Size() ? upper : lower) += light;
            // At size 16, rows 0 to 7 count as upper and rows 8 to 15 as lower.
            ++(2 * y < Size() ? upperCount : lowerCount);
        }
    }
    // Both counts are divisors below, so a half without blue pixels must stop the test here.
    ASSERT_GT(upperCount, 0);
    ASSERT_GT(lowerCount, 0);
    // Averages are compared, not sums, because the halves need not hold equally many blue pixels.
    EXPECT_GT(upper / upperCount, lower / lowerCount);
}

// Range leaves out its end, so the indices are 0 to 5, and the tests are named after the sizes,
// from 256px to 16px.
INSTANTIATE_TEST_SUITE_P(EachSize, IconArtwork, ::testing::Range<std::size_t>(0, 6),
                         [](const auto& info) { return std::to_string(kSizes[info.param]) + "px"; });

// --- Decoding.

TEST(TIcon, StartsEmpty)
{
    const TIcon icon;
    EXPECT_TRUE(icon.Empty());
    EXPECT_EQ(icon.Count(), 0u);
    EXPECT_EQ(icon.Image(0), nullptr);
    EXPECT_EQ(icon.ImageOfSize(16), nullptr);
}

// Within the rounding that premultiplication costs at that alpha.
void ExpectStraight(const Rgba& got, const Rgba& want)
{
    // The lower the alpha, the more colour each premultiplied step stands for: alpha 128 allows a
    // difference of 255 / 128 + 1 = 2, alpha 64 one of 4.
    const int slack = want.a == 0 ? 0 : 255 / want.a + 1;
    EXPECT_EQ(got.a, want.a);
    // At alpha 0 premultiplying turns every colour to 0, so there is no original colour left to
    // compare.
    if (want.a == 0)
        return;
    EXPECT_NEAR(got.r, want.r, slack) << got << " vs " << want;
    EXPECT_NEAR(got.g, want.g, slack) << got << " vs " << want;
    EXPECT_NEAR(got.b, want.b, slack) << got << " vs " << want;
}

TEST(TIcon, PngAndBitmapBothGiveStraightAlphaTopRowFirst)
{
    const TIcon icon = Load(BuildIco({SamplePng(), SampleBitmap()}));
    ASSERT_EQ(icon.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "PNG" : "bitmap");
        GdkPixbuf* image = icon.Image(i);
        ASSERT_EQ(gdk_pixbuf_get_width(image), 2);
        ASSERT_EQ(gdk_pixbuf_get_height(image), 2);
        ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
        // The four sample pixels all differ, so swapped rows or columns would fail the comparison.
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x)
                ExpectStraight(PixelAt(image, x, y), kSamplePixels[static_cast<std::size_t>(y * 2 + x)]);
        }
    }
    // A bitmap stores straight colour already, so nothing may be lost.
    EXPECT_EQ(PixelAt(icon.Image(1), 1, 0), (Rgba{200, 100, 50, 128}));
}

TEST(TIcon, PngWithoutAlphaIsOpaque)
{
    // The file holds three channels, and the fourth byte read by PixelAt must have been filled in
    // with 255.
    const TIcon icon = Load(BuildIco({PngImage(1, 1, {{10, 20, 30, 255}}, CAIRO_FORMAT_RGB24)}));
    EXPECT_EQ(PixelAt(icon.Image(0), 0, 0), (Rgba{10, 20, 30, 255}));
}

// 33 pixels wide, so that each mask row takes two padded 32-bit words.
TEST(TIcon, BitmapWithoutAlphaTakesTransparencyFromTheMask)
{
    // 33 mask bits round up to 8 bytes. A reader that took the unpadded 5 bytes as the row length
    // would find the next row in the wrong place.
    constexpr int kWidth = 33;
    std::vector<Rgba> pixels;
    std::vector<bool> masked;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Alpha is 0 throughout, which is what makes the mask count. The colour spells out the
            // position, so a misplaced pixel can be recognised.
            pixels.push_back({x, y, 7, 0});
            // The pattern shifts by one between the rows, so a mask read upside down would show.
            // Pixel 32 of row 1 is masked (33 % 3 is 0), which brings the second mask word into
            // play.
            masked.push_back((x + y) % 3 == 0);
        }
    }
    const TIcon icon = Load(BuildIco({BitmapImage(kWidth, 2, pixels, masked)}));
    GdkPixbuf* image = icon.Image(0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(PixelAt(image, x, y), (Rgba{x, y, 7, (x + y) % 3 == 0 ? 0 : 255})) << x << "," << y;
    }
}

TEST(TIcon, BitmapWithAlphaIgnoresTheMask)
{
    // The single pixel is masked and yet has alpha 90; if the mask were applied, it would come out
    // clear.
    const TIcon icon = Load(BuildIco({BitmapImage(1, 1, {{1, 2, 3, 90}}, {true})}));
    EXPECT_EQ(PixelAt(icon.Image(0), 0, 0), (Rgba{1, 2, 3, 90}));
}

// Loading checks a PNG's chunks but leaves its pixels for later: a spoilt
// byte inside the compressed data shows when the image is asked for.
TEST(TIcon, PngWithSpoiltDataFailsWhenItsImageIsAskedFor)
{
    Bytes png = SamplePng();
    const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, png.end());
    // The iterator points at the chunk type. Four type bytes and the two-byte zlib header come
    // before offset 6, so the change hits the first byte of the compressed stream.
    idat[6] ^= 0xff;
    // The sound bitmap comes first to show that it stays usable beside a broken image. The message
    // counts from 1, so index 1 is "Icon image 2".
    const TIcon icon = Load(BuildIco({SampleBitmap(), png}));
    ASSERT_EQ(icon.Count(), 2u);
    EXPECT_EQ(PixelAt(icon.Image(0), 0, 0), kSamplePixels[0]);
    EXPECT_THROW_MSG(icon.Image(1), EInvalidGraphic, "Icon image 2: PNG does not decode");
    // A failed decoding must leave nothing behind that would make the second request succeed or
    // return nullptr.
    EXPECT_THROW_MSG(icon.Image(1), EInvalidGraphic, "Icon image 2: PNG does not decode"); // and again
}

TEST(TIcon, LoadReplacesTheEarlierImages)
{
    TIcon icon = Load(IconFile());
    const Bytes one = BuildIco({SampleBitmap()});
    icon.LoadFromBytes(one.data(), one.size());
    ASSERT_EQ(icon.Count(), 1u);
    EXPECT_EQ(gdk_pixbuf_get_width(icon.Image(0)), 2);
}

TEST(TIcon, FailedLoadKeepsTheEarlierImages)
{
    TIcon icon = Load(BuildIco({SampleBitmap()}));
    Bytes broken = BuildIco({SampleBitmap(), SamplePng()});
    // The second entry now ends one byte past the data. The load has to fail as a whole, and the
    // icon must still hold its single earlier image.
    broken.resize(broken.size() - 1);
    EXPECT_THROW(icon.LoadFromBytes(broken.data(), broken.size()), EInvalidGraphic);
    ASSERT_EQ(icon.Count(), 1u);
    EXPECT_EQ(PixelAt(icon.Image(0), 0, 0), kSamplePixels[0]);
}

TEST(TIcon, MovesItsImagesAndCannotBeCopied)
{
    static_assert(!std::is_copy_constructible_v<TIcon> && !std::is_copy_assignable_v<TIcon>);
    TIcon source = Load(IconFile());
    GdkPixbuf* first = source.Image(0);
    TIcon moved(std::move(source));
    EXPECT_TRUE(source.Empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // The same pointer shows that the move hands over the pixbuf itself, so pointers obtained
    // before a move stay usable as long as the new owner keeps the image.
    EXPECT_EQ(moved.Image(0), first);
    TIcon assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Count(), 6u);
    EXPECT_EQ(assigned.Image(0), first);
}

// Every prefix of a well-formed icon is rejected, without reading past it:
// the prefix is copied into a buffer of exactly its length.
TEST(TIcon, RejectsEveryTruncationOfAnIcon)
{
    const Bytes whole = BuildIco({SamplePng(), SampleBitmap()});
    // Stops short of the full length, which would load. Length 0 is included, and even one missing
    // byte matters because the last image ends with the data.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Bytes prefix = Prefix(whole, length);
        TIcon icon;
        EXPECT_THROW(icon.LoadFromBytes(prefix.data(), prefix.size()), EInvalidGraphic) << "length " << length;
    }
}

// The same with the directory kept consistent, so that the image decoders
// themselves meet the short data.
TEST(TIcon, RejectsEveryTruncationOfAnImage)
{
    for (const Bytes& image : {SamplePng(), SampleBitmap()}) {
        for (std::size_t length = 0; length < image.size(); ++length) {
            // BuildIco takes the entry's size from the shortened image, so the entry stays within
            // the data and the range check cannot catch the fault first.
            const Bytes icon = BuildIco({Prefix(image, length)});
            TIcon loaded;
            EXPECT_THROW(loaded.LoadFromBytes(icon.data(), icon.size()), EInvalidGraphic) << "length " << length;
        }
    }
}

TEST(TIcon, RejectsTheIconFileCutInsideAnyImage)
{
    const Bytes& file = IconFile();
    for (std::size_t i = 0; i < 6; ++i) {
        const ico::IconDirEntry entry = EntryOf(file, i);
        // Half-way into image i, the directory and all earlier images are complete, so the error
        // must come from the range check of this entry.
        const std::size_t cut = entry.imageOffset + entry.bytesInRes / 2;
        const Bytes prefix = Prefix(file, cut);
        TIcon icon;
        EXPECT_THROW_MSG(icon.LoadFromBytes(prefix.data(), prefix.size()), EInvalidGraphic, "outside the data");
    }
}

TEST(TIcon, RejectsNoData)
{
    TIcon icon;
    // No data has to be refused for its length, before anything is read through the null pointer.
    EXPECT_THROW_MSG(icon.LoadFromBytes(nullptr, 0), EInvalidGraphic, "truncated");
}

// --- Malformed icons: each is built from a well-formed one with one fault.

struct Malformed {
    const char* name;
    // A function, so that the bytes are made when the test runs and not while the table is being
    // set up.
    std::function<Bytes()> make;
    const char* message; // a part of the message that names the fault
};

// Lets GoogleTest print a case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Malformed& m) { return os << m.name; }

// Works on its own copy, taken by value, and returns it, so a patch may also change the length.
Bytes Patched(Bytes bytes, const std::function<void(Bytes&)>& patch)
{
    patch(bytes);
    return bytes;
}

// A one-bitmap icon with its directory or its first entry changed.
Bytes WithDir(const std::function<void(ico::IconDir&)>& patch)
{
    // The directory is read, changed and written back in place; its size is fixed, so the entry
    // and the image behind it keep their positions.
    Bytes icon = BuildIco({SampleBitmap()});
    ico::IconDir dir = ico::ReadIconDir(icon);
    patch(dir);
    Overwrite(icon, 0, dir);
    return icon;
}

Bytes WithEntry(const std::function<void(ico::IconDirEntry&)>& patch)
{
    Bytes icon = BuildIco({SampleBitmap()});
    ico::IconDirEntry entry = EntryOf(icon, 0);
    patch(entry);
    Overwrite(icon, ico::DirEntryOffset(0), entry);
    return icon;
}

// The sample bitmap with its header changed.
Bytes WithHeader(const std::function<void(ico::BitmapInfoHeader&)>& patch)
{
    // Returns a bare image, not an icon. BuildIco computes the entry afterwards, so the directory
    // fits and the fault is left for the bitmap decoder to find.
    Bytes bitmap = SampleBitmap();
    ico::BitmapInfoHeader header = ico::ReadBitmapInfoHeader(bitmap);
    patch(header);
    Overwrite(bitmap, 0, header);
    return bitmap;
}

Bytes BitmapIcon(const std::function<void(ico::BitmapInfoHeader&)>& patch) { return BuildIco({WithHeader(patch)}); }

// Several values are picked to reach one particular check. 200 entries would need 6 + 200 * 16 =
// 3206 bytes, while the icon has 86. The offset 0xfffffff0 plus 64 bytes wraps in 32 bits to 48,
// which would look valid, so the range must be checked without overflow. The huge height is even
// and so passes the check that refuses 3; like the huge width, it must fail on the amount of data,
// and the size calculation must not wrap on the way. Each text names its fault, so a rejection for
// another reason fails the test.
const Malformed kMalformed[] = {
    {"TruncatedHeader", [] { return Prefix(BuildIco({SampleBitmap()}), 4); }, "header is truncated"},
    {"NotAnIcon", [] { return WithDir([](ico::IconDir& d) { d.type = 2; }); }, "Not an icon"},
    {"CountZero", [] { return WithDir([](ico::IconDir& d) { d.count = 0; }); }, "no images"},
    {"DirectoryTruncated", [] { return WithDir([](ico::IconDir& d) { d.count = 200; }); },
     "directory of 200 entries is truncated"},
    {"EntryEndsPastTheData", [] { return WithEntry([](ico::IconDirEntry& e) { ++e.bytesInRes; }); },
     "outside the data"},
    {"EntryOffsetFarOutside", [] { return WithEntry([](ico::IconDirEntry& e) { e.imageOffset = 0xfffffff0u; }); },
     "outside the data"},
    {"BitmapHeaderWrongSize", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.size = 12; }); },
     "header has 12 bytes"},
    {"BitmapHeaderTruncated", [] { return BuildIco({Prefix(SampleBitmap(), 20)}); }, "bitmap header is truncated"},
    {"BitmapZeroWidth", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.width = 0; }); },
     "size 0x4 is invalid"},
    {"BitmapNegativeHeight", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.height = -4; }); }, "invalid"},
    {"BitmapOddHeight", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.height = 3; }); },
     "size 2x3 is invalid"},
    {"Bitmap8BitsPerPixel", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.bitCount = 8; }); },
     "8 bits per pixel"},
    {"Bitmap24BitsPerPixel", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.bitCount = 24; }); },
     "24 bits per pixel"},
    {"BitmapCompressed", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.compression = 3; }); },
     "compression 3"},
    {"BitmapMaskMissing", [] { return BuildIco({Patched(SampleBitmap(), [](Bytes& b) { b.resize(b.size() - 1); })}); },
     "bitmap data is truncated"},
    {"BitmapHugeWidth", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.width = 0x7fffffff; }); },
     "bitmap data is truncated"},
    {"BitmapHugeHeight", [] { return BitmapIcon([](ico::BitmapInfoHeader& h) { h.height = 0x7ffffffe; }); },
     "bitmap data is truncated"},
    {"PngGarbage",
     [] {
         Bytes png(std::begin(ico::kPngSignature), std::end(ico::kPngSignature));
         // The signature alone makes this a PNG to the loader; what follows contains no valid
         // chunk, so the failure has to come from decoding.
         png.insert(png.end(), 64, 0x5a);
         return BuildIco({png});
     },
     "PNG does not decode"},
    {"PngTruncated", [] { return BuildIco({Patched(SamplePng(), [](Bytes& b) { b.resize(b.size() / 2); })}); },
     "PNG does not decode"},
    {"SecondImageBroken",
     [] { return BuildIco({SampleBitmap(), WithHeader([](ico::BitmapInfoHeader& h) { h.bitCount = 4; })}); },
     "Icon image 2: 4 bits per pixel"},
};

class MalformedIcon : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedIcon, RaisesEInvalidGraphic)
{
    const Bytes bytes = GetParam().make();
    TIcon icon;
    EXPECT_THROW_MSG(icon.LoadFromBytes(bytes.data(), bytes.size()), EInvalidGraphic, GetParam().message);
    // The failed load must leave the new icon empty, also in SecondImageBroken, where the first
    // image is sound.
    EXPECT_TRUE(icon.Empty());
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, MalformedIcon, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
