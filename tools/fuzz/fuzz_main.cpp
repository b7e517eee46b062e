// A mutation fuzzer for the parsers of both programs, run for a bounded time under Wine
// (tools/fuzz/fuzz.sh builds it, gathers the corpus from the project's own files and runs it).
//
//   vela_fuzz <corpus folder> <output folder> <seconds> [target ...] [--seed N]
//
// Every input is handed over at the very end of its own pages, followed by a page that cannot
// be read, and while a target runs every C++ allocation is made the same way (but for a target
// that compares results and leaves that to another): a read past the end of an input or of a
// heap buffer, and a use of freed memory, stop the program at once.
// The input that did it is then written to "<output>/crash-<target>-<seed>-<n>.bin" and the
// program ends with exit code 3. Exit code 0: no fault in the given time.
//
// The target "xmlnesting" also compares: the walk that decides whether a text nests too deeply
// for TinyXML with what TinyXML's parser really does with the text (how deep its tree of
// elements goes, where it stops). A difference is reported as a fault. Half of its inputs are
// made of pieces of XML markup rather than taken from the corpus.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "http_download_get.h"
#include "image_check.h"
#include "ini_file.h"
#include "layout_xml.h"
#include "local_helpers.h"
#include "render_engine.h"
#include "servers.h"
#include "track_info.h"
#include "ui_zip.h"
#include "update_files.h"
#include "window_manager.h"
#include "xml_depth.h"
#include "xml_text.h"

using namespace UIToolkit;

// ---------------------------------------------------------------------------------------------
// Guard-page allocations

namespace {

bool g_guarded = false;  // while a target runs
const uint64_t kGuardMagic = 0x56454C4146555A5Aull;

struct GuardHeader {
    uint64_t magic;
    void* user;
};

size_t PageSize() {
    static size_t page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<size_t>(info.dwPageSize);
    }();
    return page;
}

// Places size bytes so that they end as close to an unreadable page as their alignment allows.
void* GuardAllocate(size_t size) {
    const size_t page = PageSize();
    size_t align = 16;
    while (align > 1 && size % align != 0) align /= 2;
    const size_t data = size + sizeof(GuardHeader) + 16;
    const size_t pages = (data + page - 1) / page + 1;
    char* base = static_cast<char*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base) return nullptr;
    DWORD old = 0;
    VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    char* user = base + (pages - 1) * page - size;
    user -= reinterpret_cast<uintptr_t>(user) % align;
    GuardHeader* header = reinterpret_cast<GuardHeader*>(base);
    header->magic = kGuardMagic;
    header->user = user;
    return user;
}

bool GuardFree(void* pointer) {
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(pointer, &info, sizeof info) || !info.AllocationBase) return false;
    const GuardHeader* header = static_cast<const GuardHeader*>(info.AllocationBase);
    MEMORY_BASIC_INFORMATION first;
    if (!VirtualQuery(header, &first, sizeof first) || first.State != MEM_COMMIT || first.Protect != PAGE_READWRITE)
        return false;
    if (header->magic != kGuardMagic || header->user != pointer) return false;
    // Released, not reused: a later use of the block faults.
    VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
    return true;
}

void* Allocate(size_t size) {
    void* p = g_guarded ? GuardAllocate(size) : std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void Release(void* pointer) {
    if (!pointer) return;
    if (!GuardFree(pointer)) std::free(pointer);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// ---------------------------------------------------------------------------------------------
// Inputs and mutations

namespace {

// One input at the end of its own pages.
class GuardedInput {
public:
    explicit GuardedInput(const std::string& bytes) : m_size(bytes.size()) {
        const size_t page = PageSize();
        m_pages = (m_size + page - 1) / page + 1;
        m_base = static_cast<char*>(VirtualAlloc(nullptr, m_pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(m_base + (m_pages - 1) * page, page, PAGE_NOACCESS, &old);
        m_data = m_base + (m_pages - 1) * page - m_size;
        if (m_size) std::memcpy(m_data, bytes.data(), m_size);
    }
    ~GuardedInput() { VirtualFree(m_base, 0, MEM_RELEASE); }
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(m_data); }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    size_t m_pages = 0;
    char* m_base = nullptr;
    char* m_data = nullptr;
};

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }

private:
    uint64_t m_state;
};

// Pieces that the parsers give meaning to.
const char* const kTokens[] = {
    "<", ">", "</", "/>", "<?xml version=\"1.0\"?>", "&amp;", "&#", "&#x", ";", "\"", "'", "=", "\r\n", "\n",
    "\xE6\x92\xAD", "\xE6", "\xF0\x9F", "\xC4\xBF", "\xEF\xBB\xBF", "\xFF\xFE", "0", "-1", "4294967295",
    "99999999999999999999", "[", "]", "{", "}", "<b>", "</b>", "<a>", "<a ", "<c #FF0000>", "<x 5>", "<i 1>",
    "<f 1>", "<p>", "<n>", "<s>", "<u>", "<r>", "<l>", "file='", "source='", "corner='", "fade='", "dest='",
    "mask='", "res='", "restype='", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 206 Partial\r\n", "Content-Length: ",
    "Content-Range: bytes ", "Location: ", "Transfer-Encoding: chunked\r\n", "PK\x03\x04", "PK\x01\x02",
    "PK\x05\x06", "\x89PNG", "IHDR", "IDAT", "GIF89a", "BM", "\xFF\xD8\xFF", "|", ",", "%", "%s", "\t"};

std::string Mutate(std::string input, const std::vector<std::string>& corpus, Random& random) {
    const int steps = 1 + static_cast<int>(random.Below(8));
    for (int step = 0; step < steps; ++step) {
        const size_t n = input.size();
        switch (random.Below(9)) {
        case 0:  // flip a bit
            if (n) input[random.Below(n)] ^= static_cast<char>(1 << random.Below(8));
            break;
        case 1:  // any byte
            if (n) input[random.Below(n)] = static_cast<char>(random.Below(256));
            break;
        case 2:  // a few random bytes in
            input.insert(random.Below(n + 1), std::string(1 + random.Below(4), static_cast<char>(random.Below(256))));
            break;
        case 3: {  // a range out
            if (!n) break;
            size_t at = random.Below(n);
            input.erase(at, 1 + random.Below(std::min<size_t>(n - at, 64)));
            break;
        }
        case 4: {  // a range twice
            if (!n) break;
            size_t at = random.Below(n);
            size_t length = 1 + random.Below(std::min<size_t>(n - at, 256));
            input.insert(random.Below(n + 1), input.substr(at, length));
            break;
        }
        case 5:  // cut short
            input.resize(random.Below(n + 1));
            break;
        case 6: {  // a token in, or over
            const char* token = kTokens[random.Below(sizeof kTokens / sizeof kTokens[0])];
            size_t at = random.Below(n + 1);
            if (random.Below(2) && at < n)
                input.replace(at, std::min(std::strlen(token), n - at), token);
            else
                input.insert(at, token);
            break;
        }
        case 7: {  // a piece of another input
            const std::string& other = corpus[random.Below(corpus.size())];
            if (other.empty()) break;
            size_t at = random.Below(other.size());
            input.insert(random.Below(n + 1), other.substr(at, 1 + random.Below(std::min<size_t>(other.size() - at, 512))));
            break;
        }
        default: {  // a number changed
            for (size_t i = random.Below(n + 1); i < n; ++i) {
                if (input[i] >= '0' && input[i] <= '9') {
                    input[i] = static_cast<char>('0' + random.Below(10));
                    if (random.Below(2)) input.insert(i, "9999999");
                    break;
                }
            }
            break;
        }
        }
    }
    if (input.size() > 256 * 1024) input.resize(256 * 1024);
    return input;
}

// Pieces of XML whose reading a tokeniser can get wrong: markup openers and closers, '<' before
// what cannot start a name, references, UTF-8 lead bytes, quotes, declarations, zero bytes.
const char* const kXmlPieces[] = {
    "<a>", "</a>", "<b>", "</b>", "<a/>", "<_>", "< a>", "</a >", "<a b='1'>", "<a b=\"1\" c=2>", "<a b='>'>",
    "<a b='1' b='2'>", "<?", "?>", "<?x>", "<?xml version='1.0'?>", "<?xml version='1.0' encoding='GBK'?>",
    "<?XML encoding=\"utf-8\" ?>", "<?xml version ?>", "<!", "<!--", "-->", "--", "<![CDATA[", "]]>", "]]",
    "<!DOCTYPE a>", "<\">", "<'", "<\"", "<1>", "<>", "</>", "<", ">", "/>", "/", "&", "&amp;", "&#", "&#x",
    "&#65;", "&#x41;", "#;", ";", "\xC3", "\xE4", "\xF0", "\xE4\xB8\xAD", "\xEF\xBB\xBF", "\xEF\xBF\xBE",
    "\xFF", " ", "\n", "\r\n", "\t", "'", "\"", "=", "text", "a", "_"};

std::string XmlPieces(Random& random) {
    std::string text;
    const size_t count = 1 + random.Below(160);
    for (size_t i = 0; i < count; ++i) {
        if (random.Below(64) == 0) {
            text.push_back('\0');
        } else {
            text += kXmlPieces[random.Below(sizeof kXmlPieces / sizeof kXmlPieces[0])];
        }
    }
    return text;
}

// Images of the four formats that the loader decodes, as a hostile file would make them: sides
// from none to far beyond what the loader takes, and data from none to all that they declare.

void PutLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

const unsigned char* BytesOf(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

void PutBig32(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A side that matters to a check (none, one, the loader's limits and just past them, the formats'
// own limits) or any up to 2048.
uint32_t ImageSide(Random& random) {
    static const uint32_t kSides[] = {0, 1, 2, 7, 8, 9, 1023, 1024, 1025, 4096, 4097, 16384, 16385, 65535, 0x7FFFFFFF};
    return random.Below(2) ? kSides[random.Below(sizeof kSides / sizeof kSides[0])]
                           : static_cast<uint32_t>(1 + random.Below(2048));
}

// How much data an image that needs `declared` bytes gets: none, a little, all of it or a byte
// more or less, at most `most`.
uint64_t DataLength(Random& random, uint64_t declared, uint64_t most) {
    const uint64_t whole = std::min(declared, most);
    const uint64_t lengths[] = {0, random.Below(64), whole, whole + 1, whole ? whole - 1 : 0, random.Below(whole + 1)};
    return lengths[random.Below(6)];
}

// So many bytes of zeros or, up to a megabyte, of noise.
std::string DataBytes(Random& random, uint64_t length) {
    std::string data(static_cast<size_t>(length), '\0');
    if (length <= (1u << 20) && random.Below(3) == 0) {
        for (char& c : data) c = static_cast<char>(random.Below(256));
    }
    return data;
}

// So many zero bytes compressed, without holding them: the largest images the loader takes
// would otherwise cost the fuzzer more memory than the loading it watches.
std::string DeflatedZeros(uint64_t count, int level) {
    static const unsigned char kZeros[1 << 16] = {};
    unsigned char buffer[1 << 16];
    std::string out;
    z_stream stream = {};
    deflateInit(&stream, level);
    for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
        const uInt now = static_cast<uInt>(std::min<uint64_t>(count, sizeof kZeros));
        count -= now;
        flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<Bytef*>(kZeros);
        stream.avail_in = now;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

std::string CraftedPng(Random& random) {
    static const unsigned kColourTypes[] = {0, 2, 3, 4, 6}, kDepths[] = {1, 2, 4, 8, 16};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const std::string& data) {
        PutBig32(png, static_cast<uint32_t>(data.size()));
        const std::string typed = type + data;
        png += typed;
        PutBig32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
    };
    const unsigned colourType = kColourTypes[random.Below(5)], depth = kDepths[random.Below(5)];
    std::string header;
    PutBig32(header, ImageSide(random));
    PutBig32(header, ImageSide(random));
    header += static_cast<char>(depth);
    header += static_cast<char>(colourType);
    header += std::string(2, '\0');
    header += static_cast<char>(random.Below(2));  // interlaced
    chunk("IHDR", header);
    if (colourType == 3) chunk("PLTE", std::string(3u << std::min(depth, 8u), '\x7F'));
    // Up to the largest image the loader takes: a megapixel of 16-bit samples, interlaced.
    const uint64_t length = DataLength(random, PngImageDataSize(BytesOf(png), png.size()), 9u << 20);
    std::string packed;
    if (length > (1u << 20)) {
        packed = DeflatedZeros(length, 1 + static_cast<int>(random.Below(9)));
    } else {
        const std::string raw = DataBytes(random, length);
        uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
        packed.resize(packedSize);
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), static_cast<int>(random.Below(10)));
        packed.resize(packedSize);
    }
    const size_t step = random.Below(2) ? packed.size() + 1 : 1 + random.Below(4096);
    for (size_t at = 0; at < packed.size(); at += step) chunk("IDAT", packed.substr(at, step));
    chunk("IEND", std::string());
    return png;
}

std::string CraftedBmp(Random& random) {
    static const unsigned kBits[] = {1, 4, 8, 16, 24, 32, 2, 0}, kHeaderSizes[] = {40, 12, 56, 108, 124};
    const uint32_t width = ImageSide(random), rows = ImageSide(random);
    const unsigned bits = kBits[random.Below(8)], headerSize = kHeaderSizes[random.Below(5)];
    const uint32_t compression = random.Below(4) == 0 ? static_cast<uint32_t>(random.Below(6)) : 0;
    const uint32_t paletteBytes = bits < 16 ? (headerSize == 12 ? 3u : 4u) << bits : 0;
    const uint32_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    std::string header;
    PutLittle(header, headerSize, 4);
    if (headerSize == 12) {
        PutLittle(header, width, 2);
        PutLittle(header, rows, 2);
    } else {
        PutLittle(header, width, 4);
        PutLittle(header, random.Below(3) == 0 ? 0 - rows : rows, 4);  // negative: rows top-down
    }
    PutLittle(header, 1, 2);
    PutLittle(header, bits, 2);
    if (headerSize != 12) PutLittle(header, compression, 4);
    header.resize(headerSize + masks, '\0');
    if (masks || headerSize >= 108) {  // colour masks: red, green, blue (and alpha)
        header.replace(40, 12, std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12));
    }
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const std::string pixels = DataBytes(random, DataLength(random, rowBytes * rows, 4u << 20));
    std::string bmp = "BM";
    PutLittle(bmp, static_cast<uint32_t>(14 + header.size() + paletteBytes + pixels.size()), 4);
    PutLittle(bmp, 0, 4);
    PutLittle(bmp, static_cast<uint32_t>(14 + header.size() + paletteBytes), 4);
    return bmp + header + std::string(paletteBytes, '\x40') + pixels;
}

std::string CraftedGif(Random& random) {
    const uint32_t screenWidth = ImageSide(random) & 0xFFFF, screenHeight = ImageSide(random) & 0xFFFF;
    const bool wholeScreen = random.Below(2) != 0;
    const uint32_t width = wholeScreen ? screenWidth : static_cast<uint32_t>(random.Below(screenWidth + 2));
    const uint32_t height = wholeScreen ? screenHeight : static_cast<uint32_t>(random.Below(screenHeight + 2));
    const unsigned codeSize = random.Below(8) ? 2 + static_cast<unsigned>(random.Below(7))
                                              : static_cast<unsigned>(random.Below(14));
    std::string lzw = DataBytes(random, DataLength(random, static_cast<uint64_t>(width) * height / 4, 1u << 20));
    // Most data starts with a clear code, as the decoder wants.
    if (lzw.size() >= 2 && random.Below(8)) {
        const uint32_t first = (1u << codeSize) | (static_cast<uint32_t>(random.Below(1u << 16)) << (codeSize + 1));
        lzw[0] = static_cast<char>(first & 0xFF);
        lzw[1] = static_cast<char>((first >> 8) & 0xFF);
    }
    std::string gif = "GIF89a";
    PutLittle(gif, screenWidth, 2);
    PutLittle(gif, screenHeight, 2);
    gif += std::string("\x81\0\0", 3);  // a table of four colours
    gif += std::string(12, '\x40');
    if (random.Below(2)) gif += std::string("\x21\xF9\x04\x01\0\0\0\0", 8);  // graphic control, transparency
    gif += ',';
    PutLittle(gif, 0, 4);
    PutLittle(gif, width, 2);
    PutLittle(gif, height, 2);
    gif += static_cast<char>(random.Below(2) ? 0x40 : 0);  // interlaced or not
    gif += static_cast<char>(codeSize);
    for (size_t at = 0; at < lzw.size(); at += 255) {
        const std::string block = lzw.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    return gif + std::string("\0;", 2);
}

std::string CraftedJpeg(Random& random) {
    auto segment = [](std::string& out, unsigned char marker, const std::string& body) {
        out += '\xFF';
        out += static_cast<char>(marker);
        out += static_cast<char>((body.size() + 2) >> 8);
        out += static_cast<char>((body.size() + 2) & 0xFF);
        out += body;
    };
    std::string jpeg("\xFF\xD8", 2);
    segment(jpeg, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    // Tables for class and slot 0 of both classes: two 2-bit codes, or counts of any sum.
    for (char tableClass : {'\x00', '\x10'}) {
        std::string counts(16, '\0');
        if (random.Below(4)) {
            counts[1] = 2;
        } else {
            for (char& count : counts) count = static_cast<char>(random.Below(2) ? random.Below(256) : 0);
        }
        size_t symbols = 0;
        for (char count : counts) symbols += static_cast<unsigned char>(count);
        segment(jpeg, 0xC4, tableClass + counts + std::string(std::min<size_t>(symbols, 4000), '\0'));
    }
    const uint32_t height = ImageSide(random) & 0xFFFF, width = ImageSide(random) & 0xFFFF;
    const bool colour = random.Below(2) != 0;
    std::string frame(1, '\x08');
    frame += static_cast<char>(height >> 8);
    frame += static_cast<char>(height & 0xFF);
    frame += static_cast<char>(width >> 8);
    frame += static_cast<char>(width & 0xFF);
    frame += static_cast<char>(colour ? 3 : 1);
    std::string scan(1, static_cast<char>(colour ? 3 : 1));
    for (int component = 1; component <= (colour ? 3 : 1); ++component) {
        frame += static_cast<char>(component);
        frame += (component == 1 && random.Below(2)) ? '\x22' : '\x11';
        frame += '\0';
        scan += static_cast<char>(component);
        scan += '\0';
    }
    scan += std::string("\0\x3F\0", 3);
    segment(jpeg, random.Below(2) ? 0xC0 : 0xC2, frame);
    segment(jpeg, 0xDA, scan);
    std::string data = DataBytes(random, DataLength(random, static_cast<uint64_t>(width) * height / 64, 1u << 20));
    for (char& c : data) {
        if (c == '\xFF') c = '\0';
    }
    return jpeg + data + "\xFF\xD9";
}

std::string CraftedImage(Random& random) {
    switch (random.Below(4)) {
    case 0: return CraftedPng(random);
    case 1: return CraftedBmp(random);
    case 2: return CraftedGif(random);
    default: return CraftedJpeg(random);
    }
}

// ---------------------------------------------------------------------------------------------
// Targets

std::wstring g_work;       // a folder for inputs that a parser reads from a file
std::wstring g_dataFolder;  // the player's data folder (reply files are read from there)
HWND g_window = nullptr;
CWindowManagerUI* g_manager = nullptr;

std::wstring WideOf(const std::string& bytes, UINT codePage) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

void WriteFileBytes(const std::wstring& path, const GuardedInput& input) {
    WriteWholeFile(path, std::string(reinterpret_cast<const char*>(input.bytes()), input.size()));
}

void WalkLayout(CLayoutXmlNode node, int depth) {
    for (; node.IsValid() && depth < 200; node = node.GetSibling()) {
        node.GetName();
        int count = node.GetAttributeCount();
        for (int i = 0; i < count; ++i) {
            node.GetAttributeName(i);
            node.GetAttributeValue(i);
        }
        wchar_t value[16] = {};
        node.CopyAttributeValue(L"name", value, 15);
        WalkLayout(node.GetChild(), depth + 1);
    }
}

void FuzzLayout(const GuardedInput& input) {
    for (LayoutEncoding encoding : {LAYOUT_ENCODING_UTF8, LAYOUT_ENCODING_UTF16, LAYOUT_ENCODING_ANSI}) {
        CLayoutXml layout;
        if (layout.LoadFromMemory(input.bytes(), static_cast<DWORD>(input.size()), encoding))
            WalkLayout(layout.GetRoot(), 0);
    }
}

void FuzzZip(const GuardedInput& input) {
    ZipHandle* zip = ZipOpen(const_cast<unsigned char*>(input.bytes()), static_cast<DWORD>(input.size()), ZIP_MEMORY);
    if (!zip) return;
    for (int index = 0; index < 64; ++index) {
        ZipItemInfoA info = {};
        if (zip->reader->GetItem(index, &info) != ZR_OK) break;
        std::vector<char> out(std::min<DWORD>(info.unpackedSize, 1u << 20) + 1);
        DWORD written = 0;
        ZipUnzipItem(zip, index, out.data(), static_cast<DWORD>(out.size()), ZIP_MEMORY, &written);
    }
    int index = -1;
    ZipItemInfo found = {};
    ZipFindItem(zip, L"main.xml", true, &index, &found);
    ZipClose(zip);
}

void ReportFinding(const char* what);

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// The most that loading images may raise the process's peak working set by: the decoder's blocks
// and the bitmap of the largest image the loader takes (a megapixel of 16-bit samples, interlaced),
// with room to spare. Before images were held to what a skin can use, a few bytes cost hundreds
// of megabytes.
const size_t kImageMemoryBudget = 64u << 20;
size_t g_imageMemoryBase = 0;  // the peak working set before the first image

void FuzzImage(const GuardedInput& input) {
    if (g_imageMemoryBase == 0) g_imageMemoryBase = PeakWorkingSet();
    UIImageInfo* image = CUIRenderer::LoadImageFromMemory(input.bytes(), input.size(), 0xFFFF00FF);
    if (image) CUIRenderer::FreeImage(image);
    const size_t peak = PeakWorkingSet();
    if (peak > g_imageMemoryBase + kImageMemoryBudget) {
        char what[120];
        std::snprintf(what, sizeof what, "loading images raised the peak working set by %zu MiB",
                      (peak - g_imageMemoryBase) >> 20);
        ReportFinding(what);
    }
}

void FuzzImageString(const GuardedInput& input) {
    std::string text(reinterpret_cast<const char*>(input.bytes()), input.size());
    size_t bar = text.find('|');
    std::wstring image = WideOf(text.substr(0, bar), CP_UTF8);
    std::wstring modifier = bar == std::string::npos ? std::wstring() : WideOf(text.substr(bar + 1), CP_UTF8);
    RECT item = {0, 0, 120, 40};
    std::vector<UIImageAttributes> draws;
    CUIRenderer::ParseImageString(image.c_str(), modifier.empty() ? nullptr : modifier.c_str(), item, draws);
}

void FuzzTaggedText(const GuardedInput& input) {
    std::wstring text = WideOf(std::string(reinterpret_cast<const char*>(input.bytes()), input.size()), CP_UTF8);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 100);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (UINT style : {UINT(DT_CALCRECT | DT_WORDBREAK), UINT(DT_SINGLELINE | DT_END_ELLIPSIS), UINT(DT_WORDBREAK)}) {
        RECT rc = {0, 0, 150, 60};
        RECT links[8];
        CUIString linkTexts[8];
        int linkCount = 8;
        CUIRenderer::DrawTaggedText(dc, g_manager, rc, text.c_str(), 0xFF000000, links, linkTexts, linkCount, style);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void FuzzXml(const GuardedInput& input) {
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN}) {
        TiXmlDocument document;
        ParseXmlText(document, std::string(reinterpret_cast<const char*>(input.bytes()), input.size()), encoding);
    }
}

void FuzzXmlNesting(const GuardedInput& input) {
    const std::string text(reinterpret_cast<const char*>(input.bytes()), input.size());
    const std::string padded = text + std::string(kXmlTextPadding, '\0');
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN}) {
        const XmlTextWalk walk = WalkXmlText(padded.c_str(), text.size(), encoding, 1 << 30, 1 << 30);
        // The parser itself, on this program's large stack (however deep the text nests).
        TiXmlDocument document;
        const char* result = document.Parse(padded.c_str(), nullptr, encoding);
        const int depth = XmlElementDepth(document);
        const int nodes = XmlNodeCount(document);
        char what[200];
        // The walk counts every node the parser keeps, and where it gives up also what it dropped.
        if (document.Error() ? walk.nodes < nodes : walk.nodes != nodes) {
            std::snprintf(what, sizeof what, "encoding %d: the walk counts %d nodes; the parser built %d",
                          static_cast<int>(encoding), walk.nodes, nodes);
            ReportFinding(what);
        }
        if (walk.deepest != depth || walk.parseResult != result) {
            std::snprintf(what, sizeof what, "encoding %d: the walk gives depth %d, ends at %lld; the parser %d, %lld",
                          static_cast<int>(encoding), walk.deepest,
                          walk.parseResult ? static_cast<long long>(walk.parseResult - padded.c_str()) : -1LL, depth,
                          result ? static_cast<long long>(result - padded.c_str()) : -1LL);
            ReportFinding(what);
        }
        // The check that guards every parse: never "not deeper" where the parser goes deeper,
        // and never "deeper" where it does not.
        if ((depth > 0 && !XmlNestsDeeperThan(text, depth - 1, encoding)) ||
            XmlNestsDeeperThan(text, depth, encoding)) {
            std::snprintf(what, sizeof what, "encoding %d: the check is wrong about depth %d",
                          static_cast<int>(encoding), depth);
            ReportFinding(what);
        }
    }
}

void FuzzReplies(const GuardedInput& input) {
    WriteFileBytes(g_dataFolder + L"\\fuzz-reply", input);
    ParseTrackListReply(L"fuzz-reply");
    std::wstring url;
    ParsePlayUrlReply(L"fuzz-reply", url);
}

void FuzzIni(const GuardedInput& input) {
    CIni ini("");
    if (!ini.LoadText(std::string(reinterpret_cast<const char*>(input.bytes()), input.size()))) return;
    for (const char* section : {"version", "Set", "", "["})
        for (const char* key : {"ver", "url", "", "="}) ini.GetString(section, key);
}

void FuzzServerList(const GuardedInput& input) {
    std::wstring text = WideOf(std::string(reinterpret_cast<const char*>(input.bytes()), input.size()), 936);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring name, url;
        ParseServerLine(text.substr(start, end - start), name, url);
        start = end + 1;
    }
    WriteFileBytes(g_work + L"\\serverlist.txt", input);
    CServers servers;
    servers.AddFromFile(g_work + L"\\serverlist.txt");
}

void FuzzFileList(const GuardedInput& input) {
    WriteFileBytes(g_work + L"\\filelist.xml", input);
    InstallFolders folders;
    folders.updater = g_work;
    CUpdateFiles files(folders);
    if (!files.LoadFromXml(g_work + L"\\filelist.xml")) return;
    files.RemoveUpToDate();
    while (CUpdateFile* file = files.PopHead()) delete file;
}

void FuzzHttpReply(const GuardedInput& input) {
    std::string head(reinterpret_cast<const char*>(input.bytes()), input.size());
    HttpReplyHead reply;
    ParseHttpReplyHead(head, reply);
    // Also as a redirect seen from a download target.
    HttpTarget from, to;
    from.host = "127.0.0.1";
    from.directory = "http://127.0.0.1/a/";
    from.file = "b.mp3?x=1";
    ResolveLocation(head.substr(0, head.find('\r')), from, to);
}

struct Target {
    const char* name;
    void (*run)(const GuardedInput&);
    const char* extensions;                      // corpus files it prefers ("" = any)
    std::string (*generate)(Random&) = nullptr;  // makes half of its inputs, when set
    bool guarded = true;                         // its allocations made at the end of their pages (slow)
};

const Target kTargets[] = {
    {"layout", FuzzLayout, ".xml"},
    {"zip", FuzzZip, ".zip"},
    {"image", FuzzImage, ".png.gif.bmp.jpg", CraftedImage},
    {"imagestring", FuzzImageString, ".imgstr"},
    {"tagged", FuzzTaggedText, ".tagged"},
    {"xml", FuzzXml, ".xml.reply"},
    {"xmlnesting", FuzzXmlNesting, ".xml.reply", XmlPieces, false},  // "xml" reads the same texts guarded
    {"replies", FuzzReplies, ".reply"},
    {"ini", FuzzIni, ".ini"},
    {"servers", FuzzServerList, ".servers"},
    {"filelist", FuzzFileList, ".filelist"},
    {"http", FuzzHttpReply, ".http"},
};

struct CorpusFile {
    std::wstring name;
    std::string bytes;
};

std::vector<CorpusFile> ReadCorpus(const std::wstring& folder) {
    std::vector<CorpusFile> files;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CorpusFile file;
        file.name = found.cFileName;
        if (ReadWholeFile(folder + L"\\" + file.name, file.bytes) && file.bytes.size() <= 4u * 1024 * 1024)
            files.push_back(std::move(file));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

bool Prefers(const Target& target, const std::wstring& name) {
    if (!*target.extensions) return true;
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    std::string extension;
    for (size_t i = dot; i < name.size(); ++i) extension += static_cast<char>(towlower(name[i]));
    std::string all = target.extensions;
    for (size_t at = all.find(extension); at != std::string::npos; at = all.find(extension, at + 1)) {
        size_t end = at + extension.size();
        if (end == all.size() || all[end] == '.') return true;
    }
    return false;
}

// What is running, for the report of a fault.
const Target* g_current = nullptr;
const std::string* g_currentInput = nullptr;
std::wstring g_output;
uint64_t g_seed = 0;
unsigned long long g_runs = 0;

// Writes the input of the run and ends the program with exit code 3.
[[noreturn]] void ReportAndExit(const std::string& what) {
    g_guarded = false;
    const std::string target = g_current ? g_current->name : "none";
    const std::string name = "crash-" + target + "-" + std::to_string(g_seed) + "-" + std::to_string(g_runs) + ".bin";
    std::wstring path = g_output + L"\\" + WideOf(name, CP_UTF8);
    if (g_currentInput) WriteWholeFile(path, *g_currentInput);
    std::fprintf(stderr, "FAULT %s in target %s after %llu runs; input: %s\n", what.c_str(), target.c_str(), g_runs,
                 name.c_str());
    std::fflush(stderr);
    ExitProcess(3);
}

LONG WINAPI ReportFault(EXCEPTION_POINTERS* pointers) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode));
    ReportAndExit(code);
}

// A target's report of a wrong result.
void ReportFinding(const char* what) { ReportAndExit(std::string("(") + what + ")"); }

// Faults are reported before any handler of the code under test could hide them.
LONG WINAPI CatchFault(EXCEPTION_POINTERS* pointers) {
    DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW || code == EXCEPTION_INT_DIVIDE_BY_ZERO ||
        code == EXCEPTION_ILLEGAL_INSTRUCTION)
        return ReportFault(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

LRESULT CALLBACK FuzzWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vela_fuzz <corpus> <output> <seconds> [target ...] [--seed N]\n");
        return 2;
    }
    const std::wstring corpusFolder = argv[1];
    g_output = argv[2];
    const double seconds = _wtof(argv[3]);
    g_seed = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    std::vector<const Target*> chosen;
    for (int i = 4; i < argc; ++i) {
        if (wcscmp(argv[i], L"--seed") == 0 && i + 1 < argc) {
            g_seed = _wcstoui64(argv[++i], nullptr, 10);
            continue;
        }
        for (const Target& target : kTargets) {
            if (WideOf(target.name, CP_UTF8) == argv[i]) chosen.push_back(&target);
        }
    }
    if (chosen.empty())
        for (const Target& target : kTargets) chosen.push_back(&target);

    std::vector<CorpusFile> corpus = ReadCorpus(corpusFolder);
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus files in the corpus folder\n");
        return 2;
    }
    std::vector<std::string> pool;
    for (const CorpusFile& file : corpus) pool.push_back(file.bytes);

    CreateDirectoryW(g_output.c_str(), nullptr);
    g_work = g_output + L"\\work";
    CreateDirectoryW(g_work.c_str(), nullptr);
    GetUserDataFolder(g_dataFolder);
    CreateDirectoryTree(g_dataFolder);
    CoInitialize(nullptr);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = FuzzWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VelaFuzzWindow";
    RegisterClassW(&windowClass);
    g_window = CreateWindowExW(0, L"VelaFuzzWindow", L"fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    g_manager = new CWindowManagerUI;
    g_manager->Init(g_window);
    CWindowManagerUI::SetResourcePath(g_work.c_str());
    CWindowManagerUI::SetResourceZip(L"", false);

    SetUnhandledExceptionFilter(ReportFault);
    AddVectoredExceptionHandler(1, CatchFault);

    Random random(g_seed);
    std::fprintf(stderr, "seed %llu, %zu corpus files, %zu targets, %.0f s\n", static_cast<unsigned long long>(g_seed),
                 corpus.size(), chosen.size(), seconds);
    const auto start = std::chrono::steady_clock::now();
    std::vector<unsigned long long> runsPerTarget(chosen.size(), 0);
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        const size_t which = random.Below(chosen.size());
        const Target& target = *chosen[which];
        // Mostly from the files the target reads; sometimes from any, and sometimes unchanged.
        std::vector<size_t> preferred;
        for (size_t i = 0; i < corpus.size(); ++i)
            if (Prefers(target, corpus[i].name)) preferred.push_back(i);
        size_t seed = preferred.empty() || random.Below(8) == 0 ? random.Below(corpus.size())
                                                                : preferred[random.Below(preferred.size())];
        std::string input;
        if (target.generate != nullptr && random.Below(2) == 0) {
            input = target.generate(random);
        } else {
            input = random.Below(16) == 0 ? pool[seed] : Mutate(pool[seed], pool, random);
        }
        GuardedInput guarded(input);
        g_current = &target;
        g_currentInput = &input;
        ++g_runs;
        ++runsPerTarget[which];
        g_guarded = target.guarded;
        try {
            target.run(guarded);
        } catch (const std::exception&) {
            // Refusing an input by an exception is allowed; what counts is no fault.
        }
        g_guarded = false;
        g_current = nullptr;
        g_currentInput = nullptr;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    for (size_t i = 0; i < chosen.size(); ++i)
        std::fprintf(stderr, "%-12s %llu runs\n", chosen[i]->name, runsPerTarget[i]);
    if (g_imageMemoryBase != 0)
        std::fprintf(stderr, "loading images raised the peak working set by %zu MiB (at most %zu)\n",
                     (PeakWorkingSet() - g_imageMemoryBase) >> 20, kImageMemoryBudget >> 20);
    std::fprintf(stderr, "no fault in %llu runs\n", g_runs);
    delete g_manager;
    DestroyWindow(g_window);
    CoUninitialize();
    return 0;
}
