// Driving the real player from outside.
#include "player_driver.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "local_helpers.h"
#include "standin_client.h"
#include "test_files.h"
#include "ui_controls.h"
#include "win_owners.h"
#include "vela_main_form.h"

namespace e2e {

namespace {

// The player's layouts: the main window and the close-behaviour dialog.
const WORD kMainLayoutId = 205;
const WORD kCloseSetLayoutId = 202;

// Filter and results for MatchWindow: a processId of 0 accepts windows of any process, and a null
// cls or title accepts any class or title. Matches are kept in the order EnumWindows reports them.
struct WindowSearch {
    DWORD processId;
    const wchar_t* cls;
    const wchar_t* title;
    std::vector<HWND> found;
};

// EnumWindows callback. It always returns TRUE, so the enumeration covers every top-level window
// and the match is chosen afterwards by the caller.
BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hWnd, &owner);
    // Any process id other than 0 limits matches to windows of that process.
    if (search->processId != 0 && owner != search->processId) return TRUE;
    // Class and title are read into 128-character buffers, so longer names are truncated to 127
    // characters and can never equal a longer search string.
    wchar_t cls[128] = {};
    wchar_t title[128] = {};
    ::GetClassNameW(hWnd, cls, 128);
    ::GetWindowTextW(hWnd, title, 128);
    // A class filter also requires the window to be visible. A search by title alone accepts
    // hidden windows too.
    if (search->cls != nullptr && (!::IsWindowVisible(hWnd) || std::wstring(cls) != search->cls)) return TRUE;
    if (search->title != nullptr && std::wstring(title) != search->title) return TRUE;
    search->found.push_back(hWnd);
    return TRUE;
}

// A hidden framework window that only holds a laid-out control tree.
class LayoutProbe : public UIToolkit::CWindowWnd {
public:
    // Window manager that receives the laid-out control tree. WithLayout initialises it on the
    // probe's HWND and reaches it directly.
    UIToolkit::CWindowManagerUI pm;

protected:
    const wchar_t* GetWindowClassName() const override { return L"VelaE2ELayoutProbe"; }
    // WM_PAINT bypasses the manager and goes to the base handler, which leaves the probe's control
    // positions to the explicit SetPos calls in the looks.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (message != WM_PAINT && pm.HandleMessage(message, wParam, lParam, result)) return result;
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
};

// Declared ahead because CountWindowTree passes it to EnumChildWindows before its definition.
BOOL CALLBACK CountProcessWindow(HWND hWnd, LPARAM data);

// Running total for one process, shared by reference through the three counting callbacks.
struct WindowCount {
    DWORD processId;
    long long count;
};

// Counts the process's windows, children included (EnumWindows does not give children).
void CountWindowTree(HWND hWnd, WindowCount& count) {
    // The top-level window is counted here and its descendants by CountProcessWindow.
    // EnumChildWindows already walks grandchildren, so neither function recurses.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hWnd, &owner);
    if (owner == count.processId) ++count.count;
    ::EnumChildWindows(hWnd, CountProcessWindow, reinterpret_cast<LPARAM>(&count));
}

// It is called for every descendant of a top-level window and counts only those owned by the
// process. It never stops the walk.
BOOL CALLBACK CountProcessWindow(HWND hWnd, LPARAM data) {
    auto* count = reinterpret_cast<WindowCount*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hWnd, &owner);
    if (owner == count->processId) ++count->count;
    return TRUE;
}

// It visits every top-level window of every process, because another process's top-level window
// can hold children of this one.
BOOL CALLBACK CountTopLevelWindow(HWND hWnd, LPARAM data) {
    CountWindowTree(hWnd, *reinterpret_cast<WindowCount*>(data));
    return TRUE;
}

// GetProcessHandleCount answers 0 under Wine; the system's handle list has an entry per handle,
// with the owner's process id.
long long HandlesOfSystemList(DWORD processId) {
    // Looked up once from ntdll at first use. A null lookup makes every call answer -1.
    typedef LONG(WINAPI * QueryProc)(int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryProc>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    // One handle record, with a single owner pid field. Its size follows pointer width:
    // 4+1+1+2+4+4 = 16 bytes in a 32-bit build, and 24 in a 64-bit one once the trailing ULONG is
    // padded.
    struct Entry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        void* object;
        ULONG access;
    };
    const LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    // It starts at 1 MiB. On kLengthMismatch it grows to the larger of double the size or the
    // reported need plus 4096 bytes, and stops growing at 64 MiB: 1, 2, 4, ..., 32, then 64, after
    // which a further mismatch falls through to the -1 below.
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        const LONG status =
            query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kLengthMismatch && buffer.size() < (64u << 20)) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        // Any other failing status, or a mismatch at the cap, answers -1 rather than a partial
        // count.
        if (status != 0) return -1;
        break;
    }
    ULONG count = 0;
    // The count is copied out with memcpy, so the buffer's alignment does not matter.
    std::memcpy(&count, buffer.data(), sizeof count);
    // The count, then the entries at their own alignment.
    const size_t first = std::max(sizeof count, alignof(Entry));
    // It refuses a count whose entries would run past the data actually returned. For example,
    // with first 8 and 24-byte entries, 50,000 entries need 1,200,008 bytes.
    if (first + static_cast<size_t>(count) * sizeof(Entry) > buffer.size()) return -1;
    long long owned = 0;
    for (ULONG i = 0; i < count; ++i) {
        Entry entry;
        // Each entry is copied out too, rather than read in place through a cast pointer.
        std::memcpy(&entry, buffer.data() + first + i * sizeof(Entry), sizeof entry);
        owned += entry.ownerPid == processId ? 1 : 0;
    }
    return owned;
}

// GetGuiResources answers 0 under Wine. There the GDI objects of a process are the used entries
// of the handle table that its PEB points to (GdiSharedHandleTable): 0x10000 entries of 24
// bytes, whose byte 14 is the object's type (0: a free entry).
long long GdiObjectsOfHandleTable(HANDLE process) {
    // Looked up once from ntdll. It is called below with information class 0, whose answer fills
    // the struct that follows.
    typedef LONG(WINAPI * QueryProc)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryProc>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (query == nullptr) return -1;
    // Only pebBaseAddress is used. The other members give the struct the size and order the query
    // fills.
    struct {
        void* reserved1;
        void* pebBaseAddress;
        void* reserved2[2];
        ULONG_PTR uniqueProcessId;
        void* reserved3;
    } basic = {};
    if (query(process, 0 /* ProcessBasicInformation */, &basic, sizeof basic, nullptr) != 0) return -1;
    // The offset is chosen by this build's pointer width, so the target's PEB is read as if it had
    // the same width as this program.
    const size_t tableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;
    void* table = nullptr;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(process, static_cast<const char*>(basic.pebBaseAddress) + tableOffset, &table,
                             sizeof table, &read) ||
        table == nullptr)
        return -1;
    const size_t kEntries = 0x10000, kEntrySize = 24, kTypeOffset = 14;
    // 0x10000 entries of 24 bytes make 1,572,864 bytes, read in one go. A short read answers -1,
    // as do all the earlier failures.
    std::vector<unsigned char> entries(kEntries * kEntrySize);
    if (!::ReadProcessMemory(process, table, entries.data(), entries.size(), &read) || read != entries.size())
        return -1;
    long long used = 0;
    for (size_t i = 0; i < kEntries; ++i) used += entries[i * kEntrySize + kTypeOffset] != 0 ? 1 : 0;
    return used;
}

}  // namespace

// It polls every 50 ms and checks the condition before the clock, so even a timeout of 0 evaluates
// it once. Unsigned subtraction of tick counts keeps the elapsed time right across a GetTickCount
// wrap.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(50);
    }
}

// The binary folder comes in Unix form and is converted before the name is appended with a
// backslash.
std::wstring BuiltProgram(const wchar_t* name) { return testfiles::FromUnixPath(VELA_BIN_DIR) + L"\\" + name; }

std::wstring BuiltTestProgram(const wchar_t* name) { return testfiles::FromUnixPath(VELA_TEST_BIN_DIR) + L"\\" + name; }

// Copies the player and its skin into a fresh folder of their own, so a run can write beside the
// program without touching the build output. Copy failures are not reported, and existing files
// are overwritten.
std::wstring PrepareProgramFolder(const std::wstring& tag) {
    const std::wstring folder = testfiles::FreshDir(tag) + L"\\";
    for (const wchar_t* file : {L"VelaMusic.exe", L"skin.zip"}) {
        ::CopyFileW(BuiltProgram(file).c_str(), (folder + file).c_str(), FALSE);
    }
    return folder;
}

// Returns the first match in EnumWindows order, or nullptr. A class filter applies only to visible
// windows, as in MatchWindow.
HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title) {
    WindowSearch search = {processId, className, title, {}};
    ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

std::vector<HWND> PlayerWindows() {
    // It matches by exact title in every process, visible or not, so it also counts player windows
    // left over from other runs.
    WindowSearch search = {0, nullptr, L"VelaMusic", {}};
    ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Counts processes whose executable name equals exeName, ignoring case. It answers -1 when no
// snapshot can be taken.
int RunningProcesses(const wchar_t* exeName) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (::lstrcmpiW(entry.szExeFile, exeName) == 0) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

// A player that is still running is terminated before its handle is closed, so a failing test does
// not leave it behind.
PlayerProcess::~PlayerProcess() {
    if (IsRunning()) Kill();
    if (m_process != nullptr) ::CloseHandle(m_process);
}

// CreateProcessW may write to the command line it is given, which is why the text is copied into a
// writable buffer with its terminator. The working folder defaults to the program's own folder:
// for example, "C:\t\VelaMusic.exe" runs in "C:\t".
bool PlayerProcess::Start(const std::wstring& program, const std::wstring& commandLine,
                          const std::wstring& currentFolder) {
    m_program = program;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    const std::wstring folder = currentFolder.empty() ? program.substr(0, program.rfind(L'\\')) : currentFolder;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // An empty command line passes nullptr, so the program starts with no arguments. On failure
    // m_process and m_id are left unchanged.
    if (!::CreateProcessW(program.c_str(), commandLine.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, folder.c_str(), &startup, &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
    return true;
}

// It stores each search result in m_main. After a timeout m_main is nullptr, the same as the
// return value.
HWND PlayerProcess::WaitForMainWindow(DWORD timeoutMs) {
    WaitFor([&] { return (m_main = FindProcessWindow(m_id, L"VelaUI::VelaMainForm", L"VelaMusic")) != nullptr; },
            timeoutMs);
    return m_main;
}

// It searches by class only, among the player's visible windows, and does not remember the result.
HWND PlayerProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitFor([&] { return (found = FindProcessWindow(m_id, className)) != nullptr; }, timeoutMs);
    return found;
}

bool PlayerProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    // It answers false when no process was started or it is still running after timeoutMs. The
    // exit code is written only when the process ended.
    if (m_process == nullptr || ::WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode != nullptr) ::GetExitCodeProcess(m_process, exitCode);
    return true;
}

bool PlayerProcess::IsRunning() const {
    // A zero-length wait times out only while the process is alive, so an exited process answers
    // false even though its handle is still held.
    return m_process != nullptr && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

// Terminates with exit code 1 and waits up to 5 s for the process to be gone. The handle stays
// open until destruction.
void PlayerProcess::Kill() {
    if (m_process == nullptr) return;
    ::TerminateProcess(m_process, 1);
    ::WaitForSingleObject(m_process, 5000);
}

namespace {

// Builds the layout in a hidden probe window at the window's client size, makes the changes and
// hands the laid-out manager to look; the look's answer is the result.
bool WithLayout(const std::wstring& program, WORD layoutId, HWND window, const std::vector<LayoutChange>& changes,
                const std::function<bool(UIToolkit::CWindowManagerUI& pm, UIToolkit::CControlUI* root, const RECT& client)>& look) {
    // The client size of the real window sets the probe's size and the root's position, so the
    // rectangles found are in that window's client coordinates.
    RECT client = {};
    if (!::GetClientRect(window, &client)) return false;
    // Loaded as data only, so the player's layout resources can be read without running any of its
    // code.
    HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return false;
    // Resources are then read from the player executable instead of this test program. It is
    // restored before FreeLibrary, after the probe has been destroyed inside the block, so no
    // control is left referring to the unloaded module.
    UIToolkit::CWindowManagerUI::SetInstance(reinterpret_cast<HINSTANCE>(module));
    bool found = false;
    {
        LayoutProbe probe;
        // The probe is shown nowhere: WS_POPUP without WS_VISIBLE, and a tool window so it stays
        // off the taskbar.
        if (probe.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, client.right, client.bottom) != nullptr) {
            probe.pm.Init(probe.GetHWND());
            UIToolkit::CDialogBuilder builder;
            VelaUI::CDialogBuilderCallbackEx callback;
            UIToolkit::CControlUI* root =
                builder.Create(UIToolkit::LayoutSource::Resource(layoutId), L"xml", &callback, &probe.pm);
            if (root != nullptr && probe.pm.AttachRoot(root)) {
                // Changes naming a control the layout lacks are skipped silently, so a wrong name
                // shows up only as a different result from look.
                for (const LayoutChange& change : changes) {
                    if (auto* control = probe.pm.FindControlByName(change.control.c_str())) {
                        control->SetAttribute(change.attribute.c_str(), change.value.c_str());
                    }
                }
                found = look(probe.pm, root, client);
            }
            ::DestroyWindow(probe.GetHWND());
        }
    }
    UIToolkit::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    ::FreeLibrary(module);
    return found;
}

// True only for a rectangle with positive width and height. A zero-sized or inverted rectangle
// counts as not found.
bool HasArea(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

}  // namespace

// Lays the whole tree out at the window's client rectangle and reads the named control's position.
// It fails if the layout cannot be built, the control is missing, or its rectangle is empty.
bool ControlRect(const std::wstring& program, WORD layoutId, HWND window, const wchar_t* name, RECT& rect,
                 const std::vector<LayoutChange>& changes) {
    return WithLayout(program, layoutId, window, changes,
                      [&](UIToolkit::CWindowManagerUI& pm, UIToolkit::CControlUI* root, const RECT& client) {
                          root->SetPos(client);
                          UIToolkit::CControlUI* control = pm.FindControlByName(name);
                          if (control == nullptr) return false;
                          rect = control->GetPos();
                          return HasArea(rect);
                      });
}

// It fills the named list with `rows` empty text items so that its scroll state matches a list of
// that length, then reads item `row`. The row must lie in [0, rows).
bool ListRowRect(const std::wstring& program, WORD layoutId, HWND window, const wchar_t* list, int rows, int row,
                 RECT& rect, const std::vector<LayoutChange>& changes) {
    return WithLayout(program, layoutId, window, changes,
                      [&](UIToolkit::CWindowManagerUI& pm, UIToolkit::CControlUI* root, const RECT& client) {
                          // A control that exists but is not a CListUI fails just as a missing one
                          // does.
                          auto* owner = dynamic_cast<UIToolkit::CListUI*>(pm.FindControlByName(list));
                          if (owner == nullptr || row < 0 || row >= rows) return false;
                          for (int i = 0; i < rows; ++i) owner->Add(new UIToolkit::CListTextElementUI);
                          // Twice, as the window lays out again after every change: the second
                          // pass places the rows beside the scroll bars that the first one left.
                          root->SetPos(client);
                          root->SetPos(client);
                          UIToolkit::CControlUI* item = owner->GetItemAt(row);
                          if (item == nullptr) return false;
                          rect = item->GetPos();
                          return HasArea(rect);
                      });
}

bool WaitUntilPainted(HWND window, DWORD timeoutMs) {
    // The window lays its controls out as it paints: until it has painted, a click at a control's
    // place finds nothing there (on a busy machine a dialog can be shown some time before that).
    // The update region is emptied as a paint begins, so its being empty says only that no paint
    // is due; the answer to a message sent after that comes once the thread is back at its
    // messages, after a paint that had begun. A handler that ran meanwhile may have asked for
    // another paint: the region is looked at once more.
    return WaitFor(
        [&] {
            if (::GetUpdateRect(window, nullptr, FALSE)) return false;
            DWORD_PTR answer = 0;
            // A window that does not answer within 1 s, or that is hung, makes this poll fail, and
            // WaitFor tries again 50 ms later.
            if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer) == 0) return false;
            return ::GetUpdateRect(window, nullptr, FALSE) == FALSE;
        },
        timeoutMs);
}

namespace {

// Where the system would deliver a click at a client point of the window: the shown child window
// there (an edit the window opened over a control takes its own clicks), with the point in that
// child's client coordinates.
HWND MouseTarget(HWND window, int x, int y, LPARAM& at) {
    // It descends one level per pass, mapping the point into each child's client coordinates. It
    // stops when the point lies on the current window itself or outside it.
    POINT pt = {x, y};
    HWND target = window;
    for (;;) {
        HWND child = ::ChildWindowFromPointEx(target, pt, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == target) break;
        ::MapWindowPoints(target, child, &pt, 1);
        target = child;
    }
    // The coordinates packed here are relative to the innermost target, not to the window passed
    // in.
    at = MAKELPARAM(pt.x, pt.y);
    return target;
}

}  // namespace

// The messages are posted, not sent through the input system, so the real cursor does not move and
// the click reaches the target even when the window is not in the foreground. The target handles
// them in the order they were posted.
void ClickAt(HWND window, int x, int y) {
    WaitUntilPainted(window);
    LPARAM at = 0;
    HWND target = MouseTarget(window, x, y, at);
    ::PostMessageW(target, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(target, WM_LBUTTONUP, 0, at);
}

// Follows the order the system uses for a double click: down, up, double-click, up.
void DoubleClickAt(HWND window, int x, int y) {
    WaitUntilPainted(window);
    LPARAM at = 0;
    HWND target = MouseTarget(window, x, y, at);
    ::PostMessageW(target, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(target, WM_LBUTTONUP, 0, at);
    ::PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageW(target, WM_LBUTTONUP, 0, at);
}

// WM_MOUSEWHEEL carries screen coordinates, hence the conversion. It is posted to the window
// itself, not to a child under the point.
void WheelAt(HWND window, int x, int y, int notches) {
    WaitUntilPainted(window);
    POINT at = {x, y};
    ::ClientToScreen(window, &at);
    // A negative delta is kept as the two's complement of its 16 bits, -120 becoming 0xFF88, which
    // MAKEWPARAM places in the high word. Each notch is a separate message of one WHEEL_DELTA.
    const WORD delta = static_cast<WORD>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        ::PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(at.x, at.y));
    }
}

// A repeat count of 1. The key-up lParam also sets bits 30 and 31, meaning the key was down and is
// being released.
void PressKey(HWND window, WPARAM key) {
    ::PostMessageW(window, WM_KEYDOWN, key, 1);
    ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

void PressAltF4(HWND window) {
    // Bit 29 marks ALT as held, which makes F4 arrive as a system key, the form that Alt+F4 takes.
    const LPARAM altHeld = 0x20000000;
    // The scan code goes into bits 16 to 23 of lParam.
    const LPARAM scanF4 = static_cast<LPARAM>(::MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageW(window, WM_SYSKEYDOWN, VK_F4, altHeld | scanF4 | 1);
    ::PostMessageW(window, WM_SYSKEYUP, VK_F4, static_cast<LPARAM>(0xC0000001) | altHeld | scanF4);
}

// Clicks the control's centre. For example, a rectangle {10, 20, 50, 40} gives a click at (30,
// 30). It fails without clicking when the control's rectangle cannot be found.
bool ClickControl(const std::wstring& program, WORD layoutId, HWND window, const wchar_t* name,
                  const std::vector<LayoutChange>& changes) {
    RECT rc = {};
    if (!ControlRect(program, layoutId, window, name, rc, changes)) return false;
    ClickAt(window, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return true;
}

HWND OpenCloseDialog(PlayerProcess& player) {
    // It fails if the close button cannot be located in the main layout. Otherwise it waits, with
    // WaitForWindow's default time, for the close-behaviour dialog.
    if (!ClickControl(player.Program(), kMainLayoutId, player.MainWindow(), L"BtnClose")) return nullptr;
    return player.WaitForWindow(L"VelaUI::VelaCloseSetForm");
}

bool AnswerCloseDialog(const std::wstring& program, HWND dialog, const std::vector<const wchar_t*>& clicks) {
    // Posted input is taken in order: the choices are made before OK is.
    for (const wchar_t* name : clicks) {
        // Stops at the first control that cannot be found, so OK is not pressed after a partial
        // set of answers.
        if (!ClickControl(program, kCloseSetLayoutId, dialog, name)) return false;
    }
    return ClickControl(program, kCloseSetLayoutId, dialog, L"BtnOK");
}

// Succeeds only once the file exists and two reads in a row give the same contents, at least one
// 50 ms poll apart. A file still being written therefore keeps the wait going.
bool WaitForFile(const std::wstring& path, DWORD timeoutMs, std::string* contents) {
    std::string last;
    bool seen = false;
    const bool settled = WaitFor(
        [&] {
            if (!testfiles::Exists(path)) return false;
            const std::string now = testfiles::ReadAll(path);
            const bool same = seen && now == last;
            last = now;
            seen = true;
            return same;
        },
        timeoutMs);
    // The contents from the last read are handed back even after a timeout, and stay empty if the
    // file never appeared.
    if (contents != nullptr) *contents = last;
    return settled;
}

// Each id becomes a Track record whose name is "track " followed by the id. Both strings pass
// through the wide-to-UTF-8 conversion the program uses.
bool WritePlayListFile(const std::wstring& path, const std::vector<std::string>& trackIds) {
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    for (const std::string& id : trackIds) {
        std::string encodedId, encodedName;
        WideToUtf8Fixed3(encodedId, testfiles::Widen(id));
        WideToUtf8Fixed3(encodedName, testfiles::Widen("track " + id));
        file += "<Track>\n    <TrackID>" + encodedId + "</TrackID>\n    <TrackName>" + encodedName +
                "</TrackName>\n    <IsDownloading>false</IsDownloading>\n    <IsLocalFile>false</IsLocalFile>\n</Track>\n";
    }
    return testfiles::WriteAll(path, file);
}

std::vector<std::string> PlayUrlRequests() {
    std::vector<std::string> ids;
    for (const std::string& request : standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl")) {
        const size_t at = request.find("ProductID=");
        if (at == std::string::npos) continue;
        const size_t end = request.find_first_of("& ", at);
        // The 10 is the length of "ProductID=". When no '&' or space follows, end is npos, and
        // substr clamps to the end of the string. For example, "…ProductID=123&x" yields "123".
        ids.push_back(request.substr(at + 10, end - at - 10));
    }
    return ids;
}

// Copies the area from the screen, so the window must be visible and uncovered there. It returns
// the client y of the centre of each vertical run of pixel rows that classify marks the same kind.
std::vector<int> DrawnRows(HWND window, const RECT& area, int x0, int x1, int (*classify)(BYTE r, BYTE g, BYTE b)) {
    std::vector<int> centres;
    const int width = area.right - area.left, height = area.bottom - area.top;
    POINT origin = {area.left, area.top};
    ::ClientToScreen(window, &origin);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row y starts at byte y*width*4.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        ::GdiFlush();
        const BYTE* pixels = static_cast<const BYTE*>(bits);
        int start = -1;
        int runKind = 0;
        // The extra pass at y == height scans nothing and gives kind 0, which closes a run that
        // reaches the bottom edge.
        for (int y = 0; y <= height; ++y) {
            int kind = 0;
            // Only columns x0 to x1, clipped to the area's width, are tested. The first pixel that
            // classify marks decides the row's kind.
            for (int x = x0; y < height && x < x1 && x < width && kind == 0; ++x) {
                const BYTE* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
                // Pixels are stored blue, green, red, hence the reversed order of the bytes.
                kind = classify(p[2], p[1], p[0]);
            }
            // A run ends on any change of kind, including a direct switch from 1 to 2. For
            // example, rows 10 to 13 of kind 1 followed by kind 0 at row 14 give area.top + (10 +
            // 14 - 1) / 2 = area.top + 11.
            if (kind != runKind && start >= 0) {
                centres.push_back(area.top + (start + y - 1) / 2);
                start = -1;
            }
            if (kind != 0 && start < 0) start = y;
            runKind = kind;
        }
        ::SelectObject(memory, old);
    }
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return centres;
}

bool WaitForDrawnRows(HWND window, const RECT& area, int x0, int x1, int (*classify)(BYTE r, BYTE g, BYTE b),
                      const std::function<bool(const std::vector<int>&)>& wanted, std::vector<int>& rows,
                      DWORD timeoutMs) {
    // rows is overwritten on every poll, so after a timeout it holds the last scan for the failure
    // message.
    return WaitFor([&] { return wanted(rows = DrawnRows(window, area, x0, x1, classify)); }, timeoutMs);
}

std::string Describe(const std::vector<int>& rows) {
    // For example, {10, 30} gives "2 rows at 10 30".
    std::string text = std::to_string(rows.size()) + " rows at";
    for (int row : rows) text += " " + std::to_string(row);
    return text;
}

// A pixel counts as tree text only when all three channels are below 0x90.
int TreeText(BYTE r, BYTE g, BYTE b) { return r < 0x90 && g < 0x90 && b < 0x90 ? 1 : 0; }

int TrackRow(BYTE r, BYTE g, BYTE b) {
    if (r == 0x63 && g == 0x64 && b == 0x64) return 1;  // even rows
    if (r == 0x85 && g == 0x86 && b == 0x87) return 2;  // odd rows
    return 0;
}

bool ShowMyMusic(const std::wstring& program, HWND main, size_t treeRows, RECT* tree,
                 const std::vector<LayoutChange>& changes) {
    // The tree is measured with the My Music panel forced visible, because its rectangle is wanted
    // before the tab click shows it. The click itself is located with the caller's changes only.
    std::vector<LayoutChange> shown = changes;
    shown.push_back({L"VLMyMusic", L"visible", L"true"});
    RECT area = {};
    if (!ControlRect(program, kMainLayoutId, main, L"ListPlayListManage", area, shown)) return false;
    if (tree != nullptr) *tree = area;
    if (!ClickControl(program, kMainLayoutId, main, L"BtnTabMyMusic", changes)) return false;
    std::vector<int> rows;
    // Scans columns 8 to 120 of the tree and waits, with the default time, until exactly treeRows
    // text lines are drawn.
    return WaitForDrawnRows(main, area, 8, 120, TreeText, [&](const std::vector<int>& now) { return now.size() == treeRows; },
                            rows);
}

namespace {

// Whether the screen shows the named tab of the main window chosen: the program swaps the chosen
// tab's pictures, so that it shows the darker one (skin "button.png", #2D7CC9) where the other
// tabs show the lighter one ("button_hot.png", #4A95DE). Read at its left edge, clear of its text.
bool TabChosen(const std::wstring& program, HWND main, const wchar_t* tab) {
    RECT rc = {};
    // It is located with the My Music panel visible, as in ShowMyMusic.
    if (!ControlRect(program, kMainLayoutId, main, tab, rc, {{L"VLMyMusic", L"visible", L"true"}})) return false;
    const int y = (rc.top + rc.bottom) / 2;
    // A block 3 pixels wide and 4 high, just inside the tab's left edge around its vertical
    // middle.
    const std::vector<DWORD> edge = ClientPixels(main, RECT{rc.left + 1, y - 2, rc.left + 4, y + 2});
    // ClientPixels gives 0x00RRGGBB, so 0x2D7CC9 is the colour written #2D7CC9. All 12 pixels must
    // match, and an empty read counts as not chosen.
    return !edge.empty() && std::all_of(edge.begin(), edge.end(), [](DWORD pixel) { return pixel == 0x2D7CC9; });
}

}  // namespace

bool ShowListTab(const std::wstring& program, HWND main, const wchar_t* tab) {
    if (!ClickControl(program, kMainLayoutId, main, tab, {{L"VLMyMusic", L"visible", L"true"}})) return false;
    // It waits up to 10 s for the tab's pictures to change on screen, since the click is only
    // posted.
    return WaitFor([&] { return TabChosen(program, main, tab); }, 10000);
}

int ScrollBarThumb(BYTE r, BYTE g, BYTE b) {
    // Any of these three exact colours counts as the thumb; no other colour does.
    const BYTE colours[3][3] = {{0xA6, 0xB6, 0xCA}, {0x84, 0x9B, 0xB8}, {0x5E, 0x7E, 0xA6}};
    for (const BYTE* c : colours) {
        if (r == c[0] && g == c[1] && b == c[2]) return 1;
    }
    return 0;
}

bool SaveScreenshot(const std::wstring& path) {
    // Captures the primary screen only, at the size given by the system metrics.
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ok = ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
        ::SelectObject(memory, old);
        // BMP rows are padded to multiples of 4 bytes. For example, a width of 1366 gives 4098
        // bytes, padded to 4100.
        const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
        const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        // The pixels follow the 14-byte file header and the 40-byte info header, at offset 54.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + imageBytes;
        std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
        bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        bytes.append(static_cast<const char*>(bits), imageBytes);
        // The file is written even if the blit failed, but ok then stays false.
        ok = ok && testfiles::WriteAll(path, bytes);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

// Returns the rectangle's pixels from the screen, top-down, with pixel (x, y) at index y*width +
// x. It returns an empty vector for an empty rectangle or any failure.
std::vector<DWORD> ClientPixels(HWND window, const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    POINT origin = {rect.left, rect.top};
    if (width <= 0 || height <= 0 || !::ClientToScreen(window, &origin)) return {};
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (bitmap != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        if (::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
            ::GdiFlush();
            const DWORD* first = static_cast<const DWORD*>(bits);
            pixels.assign(first, first + static_cast<size_t>(width) * static_cast<size_t>(height));
            // The top byte of each pixel is cleared so values compare as 0x00RRGGBB.
            for (DWORD& pixel : pixels) pixel &= 0x00FFFFFF;
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace e2e

namespace e2e {

// Opening the process needs query and memory-read rights. If it cannot be opened, the result is
// returned as constructed, without any counts.
ProcessResources ReadProcessResources(DWORD processId) {
    ProcessResources resources;
    CScopedHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process.IsValid()) return resources;
    DWORD handles = 0;
    // A zero count is taken as unanswered and replaced by the count from the system handle list,
    // which can be -1.
    resources.handles = ::GetProcessHandleCount(process.Get(), &handles) && handles != 0
                            ? static_cast<long long>(handles)
                            : HandlesOfSystemList(processId);
    // Wine leaves PrivateUsage 0; its PagefileUsage is the same count (as it is on Windows).
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    // If the memory query fails, privateBytes keeps its initial value.
    if (::GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        resources.privateBytes = static_cast<long long>(memory.PrivateUsage != 0 ? memory.PrivateUsage
                                                                                 : memory.PagefileUsage);
    const DWORD gdi = ::GetGuiResources(process.Get(), GR_GDIOBJECTS);
    // As with handles, a zero is taken as unanswered and the PEB handle-table count is used
    // instead. That count is -1 when it cannot be read.
    resources.gdiObjects = gdi != 0 ? static_cast<long long>(gdi) : GdiObjectsOfHandleTable(process.Get());
    WindowCount windows = {processId, 0};
    ::EnumWindows(CountTopLevelWindow, reinterpret_cast<LPARAM>(&windows));
    // Top-level windows and all their descendants owned by the process, whether visible or not.
    resources.windows = windows.count;
    return resources;
}

std::string Describe(const ProcessResources& resources) {
    char text[160] = {};
    // The 160-character buffer truncates rather than overflows. For example, 52,428,800 private
    // bytes print as "50.0 MB".
    std::snprintf(text, sizeof text, "handles %lld, windows %lld, GDI %lld, private %.1f MB", resources.handles,
                  resources.windows, resources.gdiObjects, static_cast<double>(resources.privateBytes) / (1024 * 1024));
    return text;
}

}  // namespace e2e
