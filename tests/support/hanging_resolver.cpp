/*
 * Replaces this program's own import-table entry for getaddrinfo, so that look-ups of kHangingHost
 * and of names under it block on a shared manual-reset event, up to a cap, and then report the
 * host not found. Every other look-up goes through the saved original function. The constructor
 * finds the slot, saves the original and sets the event, cap and counter in file-scope globals
 * that the replacement reads, and only then writes the slot. The destructor writes the original
 * back and sets the event. Because this state is global, a second live object would replace the
 * event and cap that the first one set.
 */
#include "hanging_resolver.h"

#include <ws2tcpip.h>

#include <cstring>

namespace testnet {

const char kHangingHost[] = "hang.invalid";

namespace {

using GetAddrInfoFunction = decltype(&getaddrinfo);

GetAddrInfoFunction g_original = nullptr;
HANDLE g_release = nullptr;
DWORD g_capMs = 0;
volatile LONG g_hung = 0;

// The name must end with kHangingHost, compared without case, and either be exactly it or have a
// dot before it. For example, "a.hang.invalid" (length 14, own 12) has '.' at index 1 and matches,
// while "ahang.invalid" has 'a' there and does not.
bool Hangs(PCSTR node) {
    if (node == nullptr) return false;
    const size_t length = std::strlen(node);
    const size_t own = std::strlen(kHangingHost);
    if (length < own || _stricmp(node + length - own, kHangingHost) != 0) return false;
    return length == own || node[length - own - 1] == '.';
}

INT WSAAPI HangingGetAddrInfo(PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* result) {
    // A numeric look-up asks no resolver: it answers at once, as the system's does.
    const bool numeric = hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0;
    // The counter rises before the wait, so Hung() counts look-ups that are still blocked. The
    // event is manual-reset, so once Release or the destructor sets it, every current and later
    // wait returns at once.
    if (Hangs(node) && !numeric) {
        ::InterlockedIncrement(&g_hung);
        ::WaitForSingleObject(g_release, g_capMs);
        // The caller is given no address list along with the failure code.
        if (result != nullptr) *result = nullptr;
        return EAI_NONAME;
    }
    return g_original(node, service, hints, result);
}

// The entry of this program's import table through which it calls function of dll; null when
// there is none.
void** FindImportSlot(const char* dll, const char* function) {
    // GetModuleHandleW(nullptr) is the executable itself, so only its import table is searched;
    // calls made from inside other modules are not redirected.
    auto* base = reinterpret_cast<unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        // The name table (OriginalFirstThunk) runs in parallel with the bound-address table
        // (FirstThunk), so a descriptor without names cannot be matched and is skipped.
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0) continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

bool WriteSlot(void** slot, void* value) {
    DWORD old = 0;
    // Import tables are commonly mapped read-only, so the page is made writable for the one
    // pointer and its old protection is put back. A failure to restore it is ignored.
    if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    *slot = value;
    ::VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

}  // namespace

// When the slot is not found, nothing global is touched and Installed() reports false.
HangingResolver::HangingResolver(DWORD capMs) : m_slot(FindImportSlot("ws2_32.dll", "getaddrinfo")), m_original(nullptr) {
    if (m_slot == nullptr) return;
    m_original = *m_slot;
    g_original = reinterpret_cast<GetAddrInfoFunction>(m_original);
    g_release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_capMs = capMs;
    g_hung = 0;
    // If the write fails, the slot is cleared so the destructor restores nothing, though the event
    // and globals are already set.
    if (!WriteSlot(m_slot, reinterpret_cast<void*>(&HangingGetAddrInfo))) m_slot = nullptr;
}

HangingResolver::~HangingResolver() {
    if (m_slot == nullptr) return;
    WriteSlot(m_slot, m_original);
    // The look-ups that still hang end now; the event stays, as a late one may still wait on it.
    ::SetEvent(g_release);
}

void HangingResolver::Release() { ::SetEvent(g_release); }

long HangingResolver::Hung() const { return g_hung; }

}  // namespace testnet
