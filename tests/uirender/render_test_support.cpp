/*
 * Provides the renderer tests' fixtures: a memory DC whose 32-bit DIB pixels are read and written
 * directly, byte-level PNG and stored-zip writers built on zlib's crc32 and compress2, and a
 * window whose messages go to a CWindowManagerUI through GWLP_USERDATA. GDI is flushed before the
 * DIB memory is touched, since drawing may still be batched. The fixture points the process-wide
 * resource path at a fresh folder and its destructor undoes its setup in reverse order.
 */
#include "render_test_support.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "message_pump.h"
#include "render_engine.h"
#include "test_files.h"

namespace rendertest {

// ---- Surface ----

Surface::Surface(int width, int height, COLORREF fill)
    : m_width(width), m_height(height), m_dc(::CreateCompatibleDC(nullptr)), m_bitmap(nullptr),
      m_old(nullptr), m_bits(nullptr) {
    void* bits = nullptr;
    // The returned bits pointer addresses the DIB's memory and stays valid only while m_bitmap
    // exists.
    m_bitmap = UIToolkit::CUIRenderer::CreateDib32(m_dc, width, height, &bits);
    m_bits = static_cast<uint32_t*>(bits);
    // The DC's original bitmap is kept so the destructor can select it back; a bitmap still
    // selected into a DC cannot be deleted.
    m_old = ::SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

Surface::~Surface() {
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

void Surface::Fill(COLORREF color) {
    ::GdiFlush();
    // COLORREF is 0x00BBGGRR but the DIB holds 0x00RRGGBB, so the bytes are reordered, with alpha
    // 0: RGB(255,0,0) = 0x0000FF becomes 0x00FF0000.
    const uint32_t value = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = value;
}

uint32_t Surface::Pixel(int x, int y) const {
    ::GdiFlush();
    // x and y are not checked and must lie inside the surface; the mask drops any alpha byte a
    // draw left.
    return m_bits[y * m_width + x] & 0x00FFFFFFu;
}

// ---- PNG ----

namespace {

// PNG stores its integers big-endian, most significant byte first.
void PutBE32(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Zip fields are little-endian; bits above 16 are dropped, so callers pass values under 65536.
void PutLE16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLE32(std::string& out, uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

// A chunk is the data's length (type and CRC excluded), the 4-byte type, the data, then a CRC over
// type plus data; IEND is therefore 0, "IEND", crc.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBE32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                             static_cast<uInt>(body.size()))));
}

}  // namespace

std::string MakePng(const PngHeader& header, const std::string& imageData, const PngOptions& options) {
    // compressBound gives the worst-case size; compress2 lowers packedSize to the bytes it wrote,
    // and the buffer is trimmed to that.
    uLongf packedSize = compressBound(static_cast<uLong>(imageData.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(imageData.data()),
              static_cast<uLong>(imageData.size()), options.level);
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string fields;
    PutBE32(fields, static_cast<uint32_t>(header.width));
    PutBE32(fields, static_cast<uint32_t>(header.height));
    fields += static_cast<char>(header.bitDepth);
    fields += static_cast<char>(header.colourType);
    // Compression method 0 and filter method 0 are the only ones PNG defines.
    fields += std::string(2, '\0');  // deflate, adaptive filtering
    fields += static_cast<char>(header.interlaced ? 1 : 0);
    PutChunk(png, "IHDR", fields);
    if (!options.palette.empty()) PutChunk(png, "PLTE", options.palette);
    // With 100 compressed bytes and dataChunkBytes 40, the loop writes IDAT chunks of 40, 40 and
    // 20 bytes.
    const size_t step = options.dataChunkBytes ? options.dataChunkBytes : packed.size();
    for (size_t at = 0; at < packed.size(); at += step) PutChunk(png, "IDAT", packed.substr(at, step));
    PutChunk(png, "IEND", std::string());
    return png;
}

std::string EncodePng(int width, int height, const std::vector<uint32_t>& argb) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline starts with its filter type; 0 leaves the bytes as they are.
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            // argb must hold at least width*height values; each is written as R, G, B, A to match
            // colour type 6 at bit depth 8.
            const uint32_t p = argb[static_cast<size_t>(y) * width + x];
            raw += static_cast<char>((p >> 16) & 0xFF);
            raw += static_cast<char>((p >> 8) & 0xFF);
            raw += static_cast<char>(p & 0xFF);
            raw += static_cast<char>(p >> 24);
        }
    }
    return MakePng(PngHeader{width, height, 8, 6, false}, raw);
}

std::vector<uint32_t> SolidPixels(int width, int height, uint32_t argb) {
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, argb);
}

// ---- Zip ----

std::string MakeStoredZip(const std::vector<ZipEntry>& entries) {
    std::string out;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        const uint32_t size = static_cast<uint32_t>(entry.data.size());
        // claimedSize goes only into the uncompressed-size field, while the compressed size and
        // the bytes written stay real, so a reader sees the two disagree.
        const uint32_t claimed = entry.claimedSize ? entry.claimedSize : size;
        // The local header's offset is kept for this entry's central-directory record.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        PutLE32(out, 0x04034b50);
        PutLE16(out, 10);
        PutLE16(out, 0);
        PutLE16(out, 0);       // stored
        PutLE16(out, 0);       // time
        PutLE16(out, 0x21);    // date 1980-01-01
        PutLE32(out, crc);
        PutLE32(out, size);
        PutLE32(out, claimed);
        PutLE16(out, static_cast<uint32_t>(entry.name.size()));
        PutLE16(out, 0);
        out += entry.name;
        out += entry.data;

        // The central-directory record repeats the local header's fields and adds version-made-by
        // 20, zero comment, disk and attribute fields, and the local header's offset.
        PutLE32(directory, 0x02014b50);
        PutLE16(directory, 20);
        PutLE16(directory, 10);
        PutLE16(directory, 0);
        PutLE16(directory, 0);
        PutLE16(directory, 0);
        PutLE16(directory, 0x21);
        PutLE32(directory, crc);
        PutLE32(directory, size);
        PutLE32(directory, claimed);
        PutLE16(directory, static_cast<uint32_t>(entry.name.size()));
        PutLE16(directory, 0);
        PutLE16(directory, 0);
        PutLE16(directory, 0);
        PutLE16(directory, 0);
        PutLE32(directory, 0);
        PutLE32(directory, offset);
        directory += entry.name;
    }
    // The end record follows the directory: disk numbers 0, the entry count twice, the directory's
    // size and offset, and no comment.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    PutLE32(out, 0x06054b50);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, static_cast<uint32_t>(entries.size()));
    PutLE16(out, static_cast<uint32_t>(entries.size()));
    PutLE32(out, static_cast<uint32_t>(directory.size()));
    PutLE32(out, directoryOffset);
    PutLE16(out, 0);
    return out;
}

// ---- Manager fixture ----

namespace {

LRESULT CALLBACK FixtureWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // While GWLP_USERDATA is 0 (during CreateWindowExW and after the destructor clears it),
    // messages go straight to DefWindowProcW.
    auto* manager = reinterpret_cast<UIToolkit::CWindowManagerUI*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (manager) {
        LRESULT result = 0;
        if (manager->HandleMessage(message, wParam, lParam, result)) return result;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

const wchar_t* FixtureClass() {
    // The class is registered once per process and stays registered for every later fixture.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = FixtureWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelaRenderTestWindow";
        ::RegisterClassW(&wc);
        registered = true;
    }
    return L"VelaRenderTestWindow";
}

}  // namespace

GuardedText::GuardedText(const std::wstring& text)
    : m_bytes(std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t))) {}

ManagerFixture::ManagerFixture() {
    m_window = ::CreateWindowExW(0, FixtureClass(), L"render test", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    m_manager = new UIToolkit::CWindowManagerUI;
    m_manager->Init(m_window);
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_manager));
    m_folder = testfiles::FreshDir(L"uirender");
    UIToolkit::CWindowManagerUI::SetResourcePath(m_folder.c_str());
    // An empty archive name makes resources load from the folder alone.
    UIToolkit::CWindowManagerUI::SetResourceZip(L"", false);
}

ManagerFixture::~ManagerFixture() {
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    delete m_manager;
    ::DestroyWindow(m_window);
    // The archive setting is process-wide, so one a test set is cleared here as well.
    UIToolkit::CWindowManagerUI::SetResourceZip(L"", false);
    testfiles::RemoveTree(m_folder);
}

void ManagerFixture::WriteResource(const std::wstring& name, const std::string& bytes) const {
    std::wstring path = m_folder;
    // A backslash is added only when the folder does not already end in one.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    testfiles::WriteAll(path + name, bytes);
}

void ManagerFixture::PumpMessages() { testpump::DispatchWaiting(m_window); }

}  // namespace rendertest
