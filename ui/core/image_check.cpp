#include "image_check.h"

#include <zlib.h>

#include <cstdint>

namespace UIToolkit {

namespace {

// ---- JPEG ----

const unsigned char kMarkerStart = 0xFF;
const unsigned char kStartOfImage = 0xD8;
const unsigned char kEndOfImage = 0xD9;
const unsigned char kDefineHuffman = 0xC4;
const unsigned char kStartOfScan = 0xDA;
const int kHuffmanSlots = 4;
const size_t kMostHuffmanSymbols = 256;

// Every scan makes the decoder go over all blocks of the components it names once more, whether
// or not its data is there (missing data decodes as zero bits). In a sequential frame each
// component is coded in exactly one scan. libjpeg's progressive script codes a component in 4 to
// 6 scans and tuned scripts add a few refinement steps; 16 leaves room for those while a file of
// the largest size we accept still decodes within a few times its ordinary cost.
const int kMaxSequentialScansPerComponent = 1;
const int kMaxProgressiveScansPerComponent = 16;

// The decoder takes a file for a JPEG when it begins with 0xFF, any fill bytes, then SOI.
bool LooksLikeJpeg(const unsigned char* data, size_t size) {
    if (size < 2 || data[0] != kMarkerStart) return false;
    size_t at = 1;
    while (at < size && data[at] == kMarkerStart) ++at;
    return at < size && data[at] == kStartOfImage;
}

bool IsRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Frame headers: SOF0 to SOF15 but DHT, JPG and DAC.
bool IsFrameHeader(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != kDefineHuffman && marker != 0xC8 && marker != 0xCC;
}

bool IsProgressiveFrame(unsigned char marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

struct HuffmanTables {
    bool dc[kHuffmanSlots] = {};
    bool ac[kHuffmanSlots] = {};
};

// The tables one DHT segment defines; false when the segment does not hold them whole.
bool ReadHuffmanTables(const unsigned char* segment, size_t length, HuffmanTables& tables) {
    size_t at = 0;
    while (at < length) {
        if (length - at < 17) return false;
        const int tableClass = segment[at] >> 4;
        const int slot = segment[at] & 15;
        if (tableClass > 1 || slot >= kHuffmanSlots) return false;
        size_t symbols = 0;
        for (size_t i = 1; i <= 16; ++i) symbols += segment[at + i];
        // A table holds at most one symbol per byte value; the decoder keeps room for no more.
        if (symbols > kMostHuffmanSymbols || length - at - 17 < symbols) return false;
        (tableClass == 0 ? tables.dc : tables.ac)[slot] = true;
        at += 17 + symbols;
    }
    return true;
}

// How many scans have coded each component so far, by component id.
struct ScanCounts {
    int perComponent[256] = {};
};

// Counts the scan's components; false when one of them is coded in more scans than a real file
// has. Called after ScanTablesDefined, which checked that the component list is whole.
bool ScanCountsStayReal(const unsigned char* segment, bool progressive, ScanCounts& counts) {
    const int limit = progressive ? kMaxProgressiveScansPerComponent : kMaxSequentialScansPerComponent;
    const size_t components = segment[0];
    for (size_t i = 0; i < components; ++i) {
        if (++counts.perComponent[segment[1 + 2 * i]] > limit) return false;
    }
    return true;
}

// Whether every table the scan decodes with was defined. A progressive DC refinement reads bits
// without a table, and a progressive scan is either DC or AC, so its other selector is unused.
bool ScanTablesDefined(const unsigned char* segment, size_t length, bool progressive, const HuffmanTables& tables) {
    if (length < 1) return false;
    const size_t components = segment[0];
    if (length < 1 + 2 * components + 3) return false;
    const unsigned char spectralStart = segment[1 + 2 * components];
    const unsigned char approximationHigh = segment[3 + 2 * components] >> 4;
    for (size_t i = 0; i < components; ++i) {
        const int dcSlot = segment[2 + 2 * i] >> 4;
        const int acSlot = segment[2 + 2 * i] & 15;
        if (dcSlot >= kHuffmanSlots || acSlot >= kHuffmanSlots) return false;
        const bool needsDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
        const bool needsAc = !progressive || spectralStart != 0;
        if ((needsDc && !tables.dc[dcSlot]) || (needsAc && !tables.ac[acSlot])) return false;
    }
    return true;
}

// The position after the entropy-coded data that starts at from: the 0xFF of the next marker
// that is not a stuffed byte or a restart, or size.
size_t SkipEntropyCodedData(const unsigned char* data, size_t size, size_t from) {
    size_t at = from;
    while (at < size) {
        if (data[at] != kMarkerStart) {
            ++at;
            continue;
        }
        size_t next = at + 1;
        while (next < size && data[next] == kMarkerStart) ++next;
        if (next >= size) return size;
        if (data[next] != 0x00 && !IsRestart(data[next])) return at;
        at = next + 1;
    }
    return size;
}

// Walks the markers as the decoder meets them: bytes between segments are passed over up to the
// next 0xFF, segments by their length, scans up to the marker that ends their data.
bool JpegIsSound(const unsigned char* data, size_t size) {
    HuffmanTables tables;
    ScanCounts scans;
    bool frame = false;
    bool progressive = false;
    size_t at = 0;
    while (at < size && data[at] == kMarkerStart) ++at;
    ++at;  // SOI
    for (;;) {
        while (at < size && data[at] != kMarkerStart) ++at;
        while (at < size && data[at] == kMarkerStart) ++at;
        if (at >= size) return true;
        const unsigned char marker = data[at++];
        if (marker == kEndOfImage) return true;
        if (marker == 0x00 || marker == 0x01 || IsRestart(marker) || marker == kStartOfImage) continue;
        if (size - at < 2) return false;
        const size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
        if (length < 2 || length > size - at) return false;
        const unsigned char* segment = data + at + 2;
        const size_t segmentLength = length - 2;
        at += length;
        if (IsFrameHeader(marker)) {
            frame = true;
            progressive = IsProgressiveFrame(marker);
        } else if (marker == kDefineHuffman) {
            if (!ReadHuffmanTables(segment, segmentLength, tables)) return false;
        } else if (marker == kStartOfScan) {
            if (!frame || !ScanTablesDefined(segment, segmentLength, progressive, tables)) return false;
            if (!ScanCountsStayReal(segment, progressive, scans)) return false;
            at = SkipEntropyCodedData(data, size, at);
        }
    }
}

// ---- PNG ----

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Longer than the decoder takes however it is built; it also keeps the sizes below within 64 bits.
const uint64_t kLongestPngSide = 1u << 24;

bool LooksLikePng(const unsigned char* data, size_t size) {
    if (size < sizeof kPngSignature) return false;
    for (size_t i = 0; i < sizeof kPngSignature; ++i) {
        if (data[i] != kPngSignature[i]) return false;
    }
    return true;
}

uint32_t BigEndian32(const unsigned char* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

const uint32_t kPngEnd = 0x49454E44;   // "IEND"
const uint32_t kPngData = 0x49444154;  // "IDAT"

// No deflate stream inflates to more than 1032 bytes for each of its bytes: a match of 258 bytes
// takes at least two bits, a one-bit length code and a one-bit distance code.
const uint64_t kMostInflatedBytesPerByte = 1032;

// Every chunk's data must lie within the file (its CRC may be cut: the decoder does not read it),
// and the image data chunks must hold enough compressed data to inflate to the image.
bool PngIsSound(const unsigned char* data, size_t size) {
    uint64_t compressedBytes = 0;
    size_t at = sizeof kPngSignature;
    while (size - at >= 8) {
        const uint32_t length = BigEndian32(data + at);
        const uint32_t type = BigEndian32(data + at + 4);
        at += 8;
        if (length > size - at) return false;
        if (type == kPngEnd) break;
        if (type == kPngData) compressedBytes += length;
        at += length;
        if (size - at < 4) break;
        at += 4;
    }
    return compressedBytes * kMostInflatedBytesPerByte >= PngImageDataSize(data, size);
}

// Bytes of one row of samples as the file packs them, without the row's filter byte.
uint64_t PackedRowBytes(uint64_t pixels, uint64_t samplesPerPixel, uint64_t bitDepth) {
    return (pixels * samplesPerPixel * bitDepth + 7) / 8;
}

// Samples per pixel of a colour type (grey, RGB, palette index, grey and alpha, RGBA); 0 for
// the types that do not exist.
uint64_t SamplesPerPixel(unsigned char colourType) {
    switch (colourType) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

// The filtered rows of an image of width x height, or of one of its seven interlace passes.
uint64_t FilteredBytes(uint64_t width, uint64_t height, uint64_t samples, uint64_t bitDepth) {
    if (width == 0 || height == 0) return 0;
    return height * (1 + PackedRowBytes(width, samples, bitDepth));
}

// Pixels of a pass along one direction: those at origin, origin + step, ... below the size.
uint64_t PassPixels(uint64_t size, uint64_t origin, uint64_t step) {
    return size > origin ? (size - origin + step - 1) / step : 0;
}

// ---- Reading as the decoder reads: past the end of the file every byte is 0 ----

class ByteReader {
public:
    ByteReader(const unsigned char* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    unsigned LittleEndian16() {
        const unsigned low = Byte();
        return low | (Byte() << 8);
    }
    uint32_t LittleEndian32() {
        const uint32_t low = LittleEndian16();
        return low | (static_cast<uint32_t>(LittleEndian16()) << 16);
    }
    // Skips n bytes; returns how many of them the file holds.
    size_t Skip(size_t n) {
        const size_t held = n < m_size - m_at ? n : m_size - m_at;
        m_at += held;
        return held;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at;
};

// ---- BMP ----

// Sides beyond the decoder's limit however it is built; they also keep the sizes below within 64 bits.
const uint64_t kLongestBmpSide = 1u << 24;

bool LooksLikeBmp(const unsigned char* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

// The decoder reads the rows of pixels from the offset that the file header gives, each row padded
// to four bytes, whatever the file holds: they must all be there, but for the last row's padding,
// which holds no pixel and which some writers leave out. Files it does not read (run lengths,
// embedded formats, unknown headers, other pixel sizes) are left to it.
bool BmpIsSound(const unsigned char* data, size_t size) {
    ByteReader reader(data, size, 10);
    const uint32_t pixelOffset = reader.LittleEndian32();
    const uint32_t headerSize = reader.LittleEndian32();
    uint64_t width = 0, height = 0;
    uint32_t compression = 0;
    if (headerSize == 12) {
        width = reader.LittleEndian16();
        height = reader.LittleEndian16();
    } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        width = reader.LittleEndian32();
        // Negative for rows stored top-down.
        const int32_t signedHeight = static_cast<int32_t>(reader.LittleEndian32());
        height = signedHeight < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(signedHeight))
                                  : static_cast<uint64_t>(signedHeight);
    } else {
        return true;
    }
    reader.LittleEndian16();  // planes
    const uint32_t bitsPerPixel = reader.LittleEndian16();
    if (headerSize != 12) compression = reader.LittleEndian32();
    const bool uncompressed = compression == 0 || compression == 3;  // plain or with colour masks
    const bool readable = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
                          bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!uncompressed || !readable || width > kLongestBmpSide || height > kLongestBmpSide) return true;
    const uint64_t pixelBytes = (width * bitsPerPixel + 7) / 8;
    const uint64_t rowBytes = (pixelBytes + 3) / 4 * 4;
    const uint64_t needed = height == 0 ? 0 : (height - 1) * rowBytes + pixelBytes;
    return pixelOffset <= size && size - pixelOffset >= needed;
}

// ---- GIF ----

// The decoder's table holds 8192 codes, so no string is longer.
const uint64_t kLongestLzwString = 8192;

bool LooksLikeGif(const unsigned char* data, size_t size) {
    return size >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
           (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

// The most pixels that LZW data of so many bytes can stand for. Every code takes at least the
// minimum code size + 1 bits; the n-th code after a clear code stands for at most n pixels (each
// new string is an older one and one pixel more), and none for more than the longest string.
uint64_t MostLzwPixels(uint64_t dataBytes, unsigned minimumCodeSize) {
    const uint64_t codes = dataBytes * 8 / (minimumCodeSize + 1);
    if (codes <= kLongestLzwString) return codes * (codes + 1) / 2;
    return kLongestLzwString * (kLongestLzwString + 1) / 2 + (codes - kLongestLzwString) * kLongestLzwString;
}

// Sub-blocks up to the empty one: the bytes that the file holds of them.
uint64_t SkipSubBlocks(ByteReader& reader) {
    uint64_t held = 0;
    for (unsigned length = reader.Byte(); length != 0; length = reader.Byte()) held += reader.Skip(length);
    return held;
}

// The decoder shows the first frame only: the LZW data of that frame must be able to cover it.
// The walk to it follows the decoder, extension by extension (a graphic control extension that
// is not 4 bytes long ends after its first block). Files it refuses are left to it.
bool GifIsSound(const unsigned char* data, size_t size) {
    ByteReader reader(data, size, 6);
    const unsigned screenWidth = reader.LittleEndian16();
    const unsigned screenHeight = reader.LittleEndian16();
    const unsigned flags = reader.Byte();
    reader.Skip(2);  // background colour, aspect ratio
    if (flags & 0x80) reader.Skip(3u << ((flags & 7) + 1));
    for (;;) {
        const unsigned tag = reader.Byte();
        if (tag == 0x2C) {  // image descriptor
            const unsigned left = reader.LittleEndian16(), top = reader.LittleEndian16();
            const uint64_t width = reader.LittleEndian16(), height = reader.LittleEndian16();
            const unsigned frameFlags = reader.Byte();
            if (frameFlags & 0x80) {
                reader.Skip(3u << ((frameFlags & 7) + 1));
            } else if (!(flags & 0x80)) {
                return true;  // no colours
            }
            if (left + width > screenWidth || top + height > screenHeight) return true;
            const unsigned minimumCodeSize = reader.Byte();
            if (minimumCodeSize > 12) return true;
            return width * height <= MostLzwPixels(SkipSubBlocks(reader), minimumCodeSize);
        }
        if (tag != 0x21) return true;  // the end without a frame, or what the decoder refuses
        if (reader.Byte() == 0xF9) {   // graphic control extension
            const unsigned length = reader.Byte();
            reader.Skip(length);
            if (length != 4) continue;
        }
        SkipSubBlocks(reader);
    }
}

}  // namespace

size_t PngImageDataSize(const unsigned char* data, size_t size) {
    if (data == nullptr || !LooksLikePng(data, size)) return 0;
    // The header is the first chunk, after any "CgBI" chunks of Apple's variant.
    size_t at = sizeof kPngSignature;
    while (size - at >= 8 && BigEndian32(data + at + 4) == 0x43674249) {  // "CgBI"
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 8 || size - at - 8 - length < 4) return 0;
        at += 8 + length + 4;
    }
    const uint32_t kHeaderType = 0x49484452;  // "IHDR"
    if (size - at < 8 + 13 || BigEndian32(data + at) != 13 || BigEndian32(data + at + 4) != kHeaderType) return 0;
    const unsigned char* header = data + at + 8;
    const uint64_t width = BigEndian32(header);
    const uint64_t height = BigEndian32(header + 4);
    const uint64_t bitDepth = header[8];
    const uint64_t samples = SamplesPerPixel(header[9]);
    const bool interlaced = header[12] == 1;
    if (samples == 0 || (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16)) return 0;
    if (width > kLongestPngSide || height > kLongestPngSide) return 0;
    uint64_t bytes = 0;
    if (!interlaced) {
        bytes = FilteredBytes(width, height, samples, bitDepth);
    } else {
        // Adam7: where each pass starts and how far apart its pixels lie, across and down.
        const uint64_t originX[7] = {0, 4, 0, 2, 0, 1, 0}, originY[7] = {0, 0, 4, 0, 2, 0, 1};
        const uint64_t stepX[7] = {8, 8, 4, 4, 2, 2, 1}, stepY[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            bytes += FilteredBytes(PassPixels(width, originX[pass], stepX[pass]),
                                   PassPixels(height, originY[pass], stepY[pass]), samples, bitDepth);
        }
    }
    return bytes > SIZE_MAX ? 0 : static_cast<size_t>(bytes);
}

bool ImageStructureIsSound(const unsigned char* data, size_t size) {
    if (data == nullptr) return false;
    if (LooksLikeJpeg(data, size)) return JpegIsSound(data, size);
    if (LooksLikePng(data, size)) return PngIsSound(data, size);
    if (LooksLikeBmp(data, size)) return BmpIsSound(data, size);
    if (LooksLikeGif(data, size)) return GifIsSound(data, size);
    return true;
}

bool PngImageDataInflatesExactly(const unsigned char* data, size_t size) {
    const size_t expected = PngImageDataSize(data, size);
    if (expected == 0) return true;
    z_stream stream = {};
    // Raw deflate: the two bytes of the zlib header are passed over (Apple's variant has none),
    // and the checksum after the data is not looked at, as the decoder does.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    size_t headerBytes = BigEndian32(data + sizeof kPngSignature + 4) == 0x43674249 ? 0 : 2;  // "CgBI"
    unsigned char out[16384];
    uint64_t produced = 0;
    bool ended = false, failed = false;
    size_t at = sizeof kPngSignature;
    while (!ended && !failed && size - at >= 8) {
        const uint32_t length = BigEndian32(data + at);
        const uint32_t type = BigEndian32(data + at + 4);
        at += 8;
        if (type == kPngEnd || length > size - at) break;
        if (type == kPngData) {
            const size_t skipped = length < headerBytes ? length : headerBytes;
            headerBytes -= skipped;
            stream.next_in = const_cast<unsigned char*>(data + at + skipped);
            stream.avail_in = static_cast<uInt>(length - skipped);
            for (;;) {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += sizeof out - stream.avail_out;
                ended = result == Z_STREAM_END;
                failed = produced > expected || (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR);
                // Z_BUF_ERROR: all input taken and nothing more to give out.
                if (ended || failed || result == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0)) break;
            }
        }
        at += length;
        if (size - at < 4) break;
        at += 4;
    }
    inflateEnd(&stream);
    return ended && !failed && produced == expected;
}

}  // namespace UIToolkit
