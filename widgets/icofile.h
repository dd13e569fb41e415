#pragma once
// The layout of an .ico file, for the code that reads one and the code that
// writes one: an ICONDIR, then one ICONDIRENTRY per image, then the images.
// An image is either a PNG or a classic icon bitmap: a BITMAPINFOHEADER,
// 32-bit BGRA colour rows bottom-up, then the 1-bit AND mask (a set bit marks
// a transparent pixel) in rows padded to 4 bytes. Every field is little-endian.
//
// The readers take bytes that hold the whole record; callers check that.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ico {

using Bytes = std::span<const unsigned char>;

struct IconDir {
    static constexpr std::size_t kSize = 6;
    static constexpr unsigned kIconType = 1;
    unsigned reserved = 0;
    unsigned type = kIconType;
    unsigned count = 0;
};

struct IconDirEntry {
    static constexpr std::size_t kSize = 16;
    unsigned width = 0;  // one byte: 0 stands for 256 or more
    unsigned height = 0; // likewise
    unsigned colours = 0;
    unsigned reserved = 0;
    unsigned planes = 1;
    unsigned bitCount = 32;
    std::uint32_t bytesInRes = 0; // the image's size
    std::uint32_t imageOffset = 0; // from the start of the file
};

struct BitmapInfoHeader {
    static constexpr std::size_t kSize = 40;
    static constexpr unsigned kBiRgb = 0;
    std::uint32_t size = kSize;
    std::int32_t width = 0;
    std::int32_t height = 0; // colour rows and mask rows together: twice the picture's
    unsigned planes = 1;
    unsigned bitCount = 32;
    std::uint32_t compression = kBiRgb;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Where the entry of the image at index lies.
constexpr std::size_t DirEntryOffset(std::size_t index)
{
    return IconDir::kSize + index * IconDirEntry::kSize;
}

// The directory's byte for a side of size pixels.
constexpr unsigned EntrySide(int size)
{
    return size >= 256 ? 0 : static_cast<unsigned>(size);
}

inline bool IsPng(Bytes image)
{
    return image.size() >= sizeof kPngSignature
           && std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin());
}

// --- The bitmap's rows. Sizes in 64 bits, so that a hostile header cannot
// wrap them on 32-bit hosts.

constexpr std::uint64_t ColourStride(std::uint64_t width)
{
    return width * 4;
}

constexpr std::uint64_t MaskStride(std::uint64_t width)
{
    return (width + 31) / 32 * 4;
}

// Header, colour rows and mask rows of a picture of width by height pixels.
constexpr std::uint64_t BitmapBytes(std::uint64_t width, std::uint64_t height)
{
    return BitmapInfoHeader::kSize + (ColourStride(width) + MaskStride(width)) * height;
}

// Mask bits run from the most significant bit of each byte.
inline bool Masked(Bytes maskRow, std::size_t x)
{
    return (maskRow[x / 8] & (0x80 >> (x % 8))) != 0;
}

inline void SetMasked(std::span<unsigned char> maskRow, std::size_t x)
{
    maskRow[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

// --- Reading.

inline unsigned ReadU16(Bytes bytes, std::size_t at)
{
    return bytes[at] | (unsigned{bytes[at + 1]} << 8);
}

inline std::uint32_t ReadU32(Bytes bytes, std::size_t at)
{
    return ReadU16(bytes, at) | (std::uint32_t{ReadU16(bytes, at + 2)} << 16);
}

inline std::int32_t ReadI32(Bytes bytes, std::size_t at)
{
    return static_cast<std::int32_t>(ReadU32(bytes, at));
}

inline IconDir ReadIconDir(Bytes bytes)
{
    return {ReadU16(bytes, 0), ReadU16(bytes, 2), ReadU16(bytes, 4)};
}

inline IconDirEntry ReadIconDirEntry(Bytes bytes)
{
    return {bytes[0], bytes[1], bytes[2], bytes[3], ReadU16(bytes, 4), ReadU16(bytes, 6), ReadU32(bytes, 8),
            ReadU32(bytes, 12)};
}

inline BitmapInfoHeader ReadBitmapInfoHeader(Bytes bytes)
{
    return {ReadU32(bytes, 0),  ReadI32(bytes, 4),  ReadI32(bytes, 8),  ReadU16(bytes, 12),
            ReadU16(bytes, 14), ReadU32(bytes, 16), ReadU32(bytes, 20), ReadI32(bytes, 24),
            ReadI32(bytes, 28), ReadU32(bytes, 32), ReadU32(bytes, 36)};
}

// --- Writing: appended to the end of out.

inline void AppendU8(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
}

inline void AppendU16(std::vector<unsigned char>& out, unsigned value)
{
    AppendU8(out, value & 0xff);
    AppendU8(out, (value >> 8) & 0xff);
}

inline void AppendU32(std::vector<unsigned char>& out, std::uint32_t value)
{
    AppendU16(out, value & 0xffff);
    AppendU16(out, value >> 16);
}

inline void Append(std::vector<unsigned char>& out, const IconDir& dir)
{
    AppendU16(out, dir.reserved);
    AppendU16(out, dir.type);
    AppendU16(out, dir.count);
}

inline void Append(std::vector<unsigned char>& out, const IconDirEntry& entry)
{
    AppendU8(out, entry.width);
    AppendU8(out, entry.height);
    AppendU8(out, entry.colours);
    AppendU8(out, entry.reserved);
    AppendU16(out, entry.planes);
    AppendU16(out, entry.bitCount);
    AppendU32(out, entry.bytesInRes);
    AppendU32(out, entry.imageOffset);
}

inline void Append(std::vector<unsigned char>& out, const BitmapInfoHeader& header)
{
    AppendU32(out, header.size);
    AppendU32(out, static_cast<std::uint32_t>(header.width));
    AppendU32(out, static_cast<std::uint32_t>(header.height));
    AppendU16(out, header.planes);
    AppendU16(out, header.bitCount);
    AppendU32(out, header.compression);
    AppendU32(out, header.sizeImage);
    AppendU32(out, static_cast<std::uint32_t>(header.xPelsPerMeter));
    AppendU32(out, static_cast<std::uint32_t>(header.yPelsPerMeter));
    AppendU32(out, header.clrUsed);
    AppendU32(out, header.clrImportant);
}

} // namespace ico
