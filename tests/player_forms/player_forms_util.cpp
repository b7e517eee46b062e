// Helpers for the player's form tests.
#include "player_forms_util.h"

namespace formtest {

using UIToolkit::CControlUI;
using UIToolkit::CWindowManagerUI;

void UseOwnResources() { CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)); }

HWND MakeOwnerWindow() {
    // STATIC is a predefined class, so nothing needs registering; without WS_VISIBLE the popup is
    // never shown.
    return ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

namespace {

bool IsDialogWindow(HWND hWnd) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hWnd, cls, 64);
    // Tests the first eight characters as a prefix; GetClassNameW truncates at 63 characters,
    // which leaves the prefix intact.
    return std::wstring(cls).compare(0, 8, L"VelaUI::") == 0;
}

BOOL CALLBACK DestroyDialog(HWND hWnd, LPARAM) {
    if (IsDialogWindow(hWnd)) ::DestroyWindow(hWnd);
    return TRUE;
}

}  // namespace

void DestroyDialogWindows() { ::EnumThreadWindows(::GetCurrentThreadId(), DestroyDialog, 0); }

void ParkPointer() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

std::string ResourceBytes(UINT id, const wchar_t* type) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (info == nullptr) return std::string();
    HGLOBAL data = ::LoadResource(module, info);
    const void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
    if (bytes == nullptr) return std::string();
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, info));
}

void PostClick(HWND hWnd, CControlUI* control) {
    const RECT& rc = control->GetPos();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::PostMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hWnd, WM_LBUTTONUP, 0, at);
}

void PostKey(HWND hWnd, WPARAM key) {
    ::PostMessageW(hWnd, WM_KEYDOWN, key, 1);
    ::PostMessageW(hWnd, WM_KEYUP, key, 0xC0000001);
}

LPARAM ScreenPoint(HWND hWnd, int x, int y) {
    POINT pt = {x, y};
    ::ClientToScreen(hWnd, &pt);
    // Each coordinate goes through short, so a position left of or above the primary screen keeps
    // its sign when unpacked.
    return MAKELPARAM(static_cast<short>(pt.x), static_cast<short>(pt.y));
}

namespace {
// The running script. Tick is a windowless thread-timer callback with no context argument, so this
// is the only way it reaches its script.
DialogScript* g_script = nullptr;
}

DialogScript::DialogScript() {}

DialogScript::~DialogScript() {
    if (m_timer != 0) ::KillTimer(nullptr, m_timer);
    // The pointer is cleared only when it points to this script, so destroying a script that was
    // never started leaves a running one in place.
    if (g_script == this) g_script = nullptr;
}

DialogScript& DialogScript::Then(const wchar_t* windowClass, Action action) {
    m_steps.push_back(Step{windowClass, action, false});
    return *this;
}

DialogScript& DialogScript::ThenAgain(const wchar_t* windowClass, Action action) {
    m_steps.push_back(Step{windowClass, action, true});
    return *this;
}

void DialogScript::Start() {
    g_script = this;
    m_started = ::GetTickCount();
    // A windowless 20 ms timer. Tick runs only while this thread dispatches messages, for example
    // from a modal dialog's loop.
    m_timer = ::SetTimer(nullptr, 0, 20, Tick);
}

BOOL CALLBACK DialogScript::FindActive(HWND hWnd, LPARAM param) {
    DialogScript* script = reinterpret_cast<DialogScript*>(param);
    wchar_t cls[64] = {};
    ::GetClassNameW(hWnd, cls, 64);
    const Step& step = script->m_steps[script->m_next];
    if (step.windowClass != cls) return TRUE;
    // A dialog with a modal dialog over it is disabled, so only the topmost one qualifies.
    if (!::IsWindowVisible(hWnd) || !::IsWindowEnabled(hWnd)) return TRUE;
    // An again step skips only the window the last step met. With A met, then B opened over A and
    // closed, A qualifies again.
    if (step.again) {
        if (!script->m_met.empty() && script->m_met.back() == hWnd) return TRUE;
    } else {
        for (HWND met : script->m_met) {
            if (met == hWnd) return TRUE;
        }
    }
    script->m_found = hWnd;
    return FALSE;
}

BOOL CALLBACK DialogScript::CloseDialog(HWND hWnd, LPARAM) {
    if (IsDialogWindow(hWnd)) ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript* script = g_script;
    if (script == nullptr || script->Finished()) return;
    // Unsigned subtraction stays correct across a GetTickCount wrap. Past 30 s, every later tick
    // posts WM_CLOSE again, because the script never finishes.
    if (::GetTickCount() - script->m_started > 30000) {
        ::EnumThreadWindows(::GetCurrentThreadId(), CloseDialog, 0);
        return;
    }
    script->m_found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindActive, reinterpret_cast<LPARAM>(script));
    const HWND hWnd = script->m_found;
    if (hWnd == nullptr) return;
    auto* form = dynamic_cast<VelaUI::VelaDialogForm*>(
        reinterpret_cast<UIToolkit::CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA)));
    // A window whose object is not a VelaDialogForm is not recorded, so the same step tries again
    // on the next tick.
    if (form == nullptr) return;
    ::UpdateWindow(hWnd);  // lays the controls out before anything is clicked
    SeenDialog seen;
    seen.windowClass = script->m_steps[script->m_next].windowClass;
    seen.owner = ::GetWindow(hWnd, GW_OWNER);
    if (CControlUI* line = form->GetManager().FindControlByName(L"Lable1")) seen.firstLine = line->GetText().GetData();
    for (const wchar_t* name : {L"Lable1", L"Lable2", L"Lable3", L"Lable4"}) {
        if (CControlUI* line = form->GetManager().FindControlByName(name)) seen.text += line->GetText().GetData();
    }
    if (CControlUI* pic = form->GetManager().FindControlByName(L"LablePic")) seen.picture = pic->GetBkImage();
    script->m_seen.push_back(seen);
    // The window is marked as met and the step advanced before the action runs, so a tick during
    // the action already looks for the next step.
    script->m_met.push_back(hWnd);
    const Action action = script->m_steps[script->m_next++].action;
    // An empty action still records the dialog and moves on without touching it.
    if (action) action(*form, hWnd);
}

DialogScript::Action DialogScript::PressEscape() {
    return [](VelaUI::VelaDialogForm&, HWND hWnd) { PostKey(hWnd, VK_ESCAPE); };
}

DialogScript::Action DialogScript::Click(const wchar_t* control) {
    const std::wstring name = control;
    return [name](VelaUI::VelaDialogForm& form, HWND hWnd) {
        CControlUI* target = form.GetManager().FindControlByName(name.c_str());
        // With no such control nothing is posted, yet the script has already moved past this step.
        if (target != nullptr) PostClick(hWnd, target);
    };
}

DialogScript::Action DialogScript::SetTextAndClick(const wchar_t* edit, const wchar_t* text, const wchar_t* control) {
    const std::wstring editName = edit, value = text;
    const Action click = Click(control);
    return [editName, value, click](VelaUI::VelaDialogForm& form, HWND hWnd) {
        CControlUI* field = form.GetManager().FindControlByName(editName.c_str());
        if (field != nullptr) field->SetText(value.c_str());
        click(form, hWnd);
    };
}

}  // namespace formtest
