/*
 * Reads, writes and replaces whole files and keeps numbered copies of them, with every kernel
 * handle owned by a CScopedHandle. Transfers larger than kMaxStepBytes go to ReadFile and
 * WriteFile in steps of that size. ReplaceWholeFile writes a sibling ".tmp" file through
 * WriteWholeFile, then hands it to MoveFileIntoPlace, which flushes it before renaming.
 * KeepCopyUnderFreeName first looks for a numbered copy with the same bytes (NumberedCopies,
 * SameFileBytes with ReadExactly) and calls CopyToFreeName only when none matches.
 */
#include "win_files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "win_owners.h"

namespace {

// ReadFile and WriteFile take 32-bit counts: larger buffers go in steps of this size.
const DWORD kMaxStepBytes = 1u << 30;

}  // namespace

FileReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, unsigned long long maxBytes) {
    bytes.clear();
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return FileReadResult::CannotOpen;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return FileReadResult::ReadFailed;
    const unsigned long long length = static_cast<unsigned long long>(size.QuadPart);
    // The max_size test also keeps the size_t cast below from truncating a length that size_t
    // cannot hold.
    if (length > maxBytes || length > bytes.max_size()) return FileReadResult::TooLarge;
    try {
        bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return FileReadResult::OutOfMemory;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A 3 GiB file, for example, is read in three steps of 1 GiB each.
        const DWORD step = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kMaxStepBytes));
        DWORD got = 0;
        // A read of zero bytes means the file ended before its size was reached, for instance
        // because it shrank meanwhile; without this test the loop would never end.
        if (!ReadFile(file.Get(), &bytes[done], step, &got, nullptr) || got == 0) {
            bytes.clear();
            return FileReadResult::ReadFailed;
        }
        done += got;
    }
    return FileReadResult::Ok;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    // No length exceeds ~0ull, so only the max_size test can refuse a file here.
    return ReadWholeFile(path, bytes, ~0ull) == FileReadResult::Ok;
}

bool WriteAllBytes(HANDLE file, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD step = static_cast<DWORD>(std::min<size_t>(size, kMaxStepBytes));
        DWORD written = 0;
        // A write of zero bytes counts as failure; otherwise the loop would spin without progress.
        if (!WriteFile(file, next, step, &written, nullptr) || written == 0) return false;
        next += written;
        size -= written;
    }
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    CScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    const bool written = WriteAllBytes(file.Get(), bytes.data(), bytes.size());
    // Close is evaluated first and so always runs; its result counts because closing a file can
    // report the failure of its last write.
    return file.Close() && written;
}

bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes) {
    const std::wstring temporary = path + L".tmp";
    // When either step fails, the temporary file is deleted so nothing is left behind.
    if (!WriteWholeFile(temporary, bytes) || !MoveFileIntoPlace(temporary, path)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool MoveFileIntoPlace(const std::wstring& source, const std::wstring& target, bool acrossVolumes) {
    {
        // A rename reaches the disk before the data it names unless the data is flushed first.
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // The handle lives only in this block, so it is closed before MoveFileExW renames the
        // file. GENERIC_WRITE is needed for FlushFileBuffers.
        CScopedHandle file(
            CreateFileW(source.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid() || !FlushFileBuffers(file.Get())) return false;
    }
    DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (acrossVolumes) flags |= MOVEFILE_COPY_ALLOWED;
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move itself is on the disk.
    return MoveFileExW(source.c_str(), target.c_str(), flags) != FALSE;
}

bool FolderExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CopyToFreeName(const std::wstring& path, const std::wstring& suffix, std::wstring* copy) {
    const unsigned kMostCopies = 100000;
    for (unsigned n = 1; n <= kMostCopies; ++n) {
        const std::wstring candidate = path + suffix + std::to_wstring(n);
        // Taken names are skipped without a copy attempt. With TRUE, CopyFileW never overwrites a
        // name taken between this test and the copy.
        if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        if (CopyFileW(path.c_str(), candidate.c_str(), TRUE)) {
            if (copy != nullptr) *copy = candidate;
            return true;
        }
        // Another file may have taken the name meanwhile; any other failure ends the search.
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    }
    return false;
}

std::wstring ModuleFilePath(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A path that does not fit fills the buffer and returns its size. The buffer then doubles
        // (260, 520, ...) until the length comes back smaller than the buffer.
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The names "<path><suffix><n>" (n: digits) that name files, as full paths.
std::vector<std::wstring> NumberedCopies(const std::wstring& path, const std::wstring& suffix) {
    std::vector<std::wstring> copies;
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    // For example, with path "C:\d\a.xml" and suffix ".bak", folder is 5 characters and
    // prefixLength is 10 - 5 + 4 = 9. In "a.xml.bak12", the part from index 9 is "12", which
    // passes.
    const size_t prefixLength = path.size() - folder.size() + suffix.size();
    WIN32_FIND_DATAW found;
    // The wildcard also matches names with non-digits after the suffix; these are filtered below.
    // cFileName holds only the name, so folder is put in front of it.
    CScopedFind search(FindFirstFileW((path + suffix + L"*").c_str(), &found));
    if (!search.IsValid()) return copies;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name.size() <= prefixLength) continue;
        if (name.find_first_not_of(L"0123456789", prefixLength) != std::wstring::npos) continue;
        copies.push_back(folder + name);
    } while (FindNextFileW(search.Get(), &found));
    return copies;
}

// Reads size bytes from the file's position on; false when they cannot all be read.
bool ReadExactly(HANDLE file, char* buffer, DWORD size) {
    for (DWORD done = 0; done < size;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, size - done, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace

bool SameFileBytes(const std::wstring& first, const std::wstring& second) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    CScopedHandle a(
        CreateFileW(first.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    CScopedHandle b(
        CreateFileW(second.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER sizeA = {}, sizeB = {};
    // Files of different sizes are judged different without reading a byte.
    if (!a.IsValid() || !b.IsValid() || !GetFileSizeEx(a.Get(), &sizeA) || !GetFileSizeEx(b.Get(), &sizeB) ||
        sizeA.QuadPart != sizeB.QuadPart) {
        return false;
    }
    const DWORD kStep = 64 * 1024;
    std::vector<char> bufferA(kStep), bufferB(kStep);
    // The last step holds what remains: 150 KiB reads as 64, 64 and 22 KiB.
    for (long long left = sizeA.QuadPart; left > 0; left -= kStep) {
        const DWORD step = static_cast<DWORD>(std::min<long long>(left, kStep));
        if (!ReadExactly(a.Get(), bufferA.data(), step) || !ReadExactly(b.Get(), bufferB.data(), step) ||
            std::memcmp(bufferA.data(), bufferB.data(), step) != 0) {
            return false;
        }
    }
    return true;
}

bool KeepCopyUnderFreeName(const std::wstring& path, const std::wstring& suffix, std::wstring* copy) {
    // Earlier copies are tried in the order the search returns them; the first one with the same
    // bytes is reported.
    for (const std::wstring& earlier : NumberedCopies(path, suffix)) {
        if (SameFileBytes(path, earlier)) {
            if (copy != nullptr) *copy = earlier;
            return true;
        }
    }
    return CopyToFreeName(path, suffix, copy);
}
