// The player's list files in the data folder ("Dmanage", "PLDefault", "PLILike") and the one rule
// they share: what could not be read is never lost. A file that was not read in full at the
// start (cut short, not XML, held by another program) is copied aside before a new list takes
// its place.
#pragma once

#include <string>

namespace VelaUI {

// What the name of a set-aside copy adds to the list file's: "Dmanage.unreadable.1", then
// "Dmanage.unreadable.2" and so on; an earlier copy is never replaced.
constexpr wchar_t kUnreadableCopySuffix[] = L".unreadable.";

// To be called before a new list is written to path. When unread is set (the file there was not
// read in full), its bytes are copied to the first free "<path>.unreadable.<n>", unless one of
// those holds the same bytes already (a list whose replacement failed is read again at the next
// start: it is kept once, not once a run), and unread is cleared: from then on the file holds
// nothing that is not kept elsewhere. True when the new list may take the file's place (nothing
// to keep, or kept); false, unread left set, when the copy could not be made.
bool KeepUnreadListFile(const std::wstring& path, bool& unread);

}  // namespace VelaUI
