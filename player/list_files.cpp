/*
 * Copies an unread list file aside before a new list replaces it, then clears the caller's flag.
 */
#include "list_files.h"

#include <windows.h>

#include "win_files.h"

namespace VelaUI {

bool KeepUnreadListFile(const std::wstring& path, bool& unread) {
    if (!unread) return true;
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !KeepCopyUnderFreeName(path, kUnreadableCopySuffix)) {
        return false;
    }
    unread = false;
    return true;
}

}  // namespace VelaUI
