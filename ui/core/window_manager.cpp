// Window manager: binding, message translation, layout and painting, pre-translation.
#include "window_manager.h"

#include <windowsx.h>

#include <vector>

#include "control.h"
#include "gdi_owners.h"

namespace UIToolkit {

namespace {

// The live managers of the process, in creation order.
CUIPtrArray& Managers() {
    // A function-local static is built on its first call, so the list exists before any manager
    // registers, whatever the order of static initialisation; every manager of the process shares
    // it.
    static CUIPtrArray managers;
    return managers;
}

// Created by the first manager that is constructed and shared by all of them; it outlines the
// update rectangle when m_showDirty is set.
HPEN g_showDirtyPen = nullptr;

// A cap on the repeated search for controls whose layout is pending: a control whose SetPos
// leaves its layout pending must not keep the paint pass spinning.
const int kMaxLayoutRounds = 4096;

// State passed through FindControl to ShortcutProc: key is the upper-cased character sought, and
// pickNext turns true once a visible control with that shortcut has been seen.
struct ShortcutSearch {
    wchar_t key;
    bool pickNext;
};

// Uses CharUpperW's single-character form: a pointer whose high word is zero is taken as a
// character value, and the upper-cased character comes back the same way, so 'a' gives 'A'.
wchar_t UpperChar(wchar_t ch) {
    return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
        ::CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<unsigned short>(ch))))));
}

// GET_X_LPARAM and GET_Y_LPARAM sign-extend each 16-bit half. Points left of or above the client
// area therefore stay negative: a low word of 0xFFFF gives x = -1 rather than 65535.
POINT PointFromLParam(LPARAM lParam) {
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return pt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and binding

CWindowManagerUI::CWindowManagerUI()
    : m_hWndPaint(nullptr), m_hDcPaint(nullptr), m_hWndTooltip(nullptr), m_toolTip(),
      m_showDirty(false), m_root(nullptr), m_focus(nullptr), m_hover(nullptr), m_click(nullptr),
      m_key(nullptr), m_lastMousePos{-1, -1}, m_minTrack{0, 0}, m_maxTrack{0, 0}, m_initSize{0, 0},
      m_sizeBox{0, 0, 0, 0}, m_roundCorner{0, 0}, m_captionRect{0, 0, 0, 0}, m_timerCounter(4096),
      m_firstLayout(true), m_layoutPending(false), m_focusNeeded(false), m_offscreenPaint(true),
      m_backgroundTransparent(false), m_mouseTracking(false), m_captured(false), m_nameMap(83),
      m_optionGroups(83), m_resourceParent(nullptr), m_defaultDisabledColor(0xFFA7A6AA),
      m_defaultFontColor(0xFF000000), m_defaultLinkFontColor(0xFF0000FF),
      m_defaultLinkHoverFontColor(0xFFD3215F), m_defaultSelectedBkColor(0xFFBAE4FF), m_images(83),
      m_failedImages(83), m_defaultAttrLists(83) {
    // One-time process setup keyed on the shared pen being null. Only the first manager creates
    // the pen, initialises the common controls and loads msimg32.dll.
    if (g_showDirtyPen == nullptr) {
        g_showDirtyPen = ::CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
        ::InitCommonControls();
        ::LoadLibraryW(L"msimg32.dll");
    }
    // The default font copies the stock GUI font's LOGFONT with the charset set to
    // DEFAULT_CHARSET. Size is the negated lfHeight, so an lfHeight of -12 is stored as 12.
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfCharSet = DEFAULT_CHARSET;
    m_defaultFont.hFont = ::CreateFontIndirectW(&lf);
    m_defaultFont.faceName = lf.lfFaceName;
    m_defaultFont.size = -lf.lfHeight;
    m_defaultFont.bold = lf.lfWeight >= FW_BOLD;
    m_defaultFont.underline = lf.lfUnderline == 1;
    m_defaultFont.italic = lf.lfItalic == 1;
}

// Controls waiting for deletion go first, while the maps they may touch still exist. m_root is
// cleared before its delete, so code reached during the tree's destruction does not find the root
// through the manager.
CWindowManagerUI::~CWindowManagerUI() {
    PurgeDelayedCleanup();
    // Each queued notification was heap-allocated as a UINotify and is deleted here; the array
    // only holds the pointers.
    for (int i = 0; i < m_asyncNotify.GetSize(); ++i) delete static_cast<UINotify*>(m_asyncNotify[i]);
    m_asyncNotify.Empty();
    // Emptying the name map before the tree is deleted means lookups made during that deletion
    // find no control.
    m_nameMap.Resize(0);
    CControlUI* root = m_root;
    m_root = nullptr;
    delete root;

    // The default font handle was created by the constructor, so the manager deletes it. Fonts,
    // images, attribute lists, groups and timers are removed after the tree is gone.
    if (m_defaultFont.hFont != nullptr) ::DeleteObject(m_defaultFont.hFont);
    m_defaultFont.hFont = nullptr;
    RemoveAllFonts();
    RemoveAllImages();
    RemoveAllDefaultAttributeLists();
    RemoveAllOptionGroups();
    RemoveAllTimers();

    if (m_hWndTooltip != nullptr) ::DestroyWindow(m_hWndTooltip);
    m_hWndTooltip = nullptr;
    m_offscreen.Release();
    m_background.Release();
    // The DC obtained by GetDC in Init is released against the same paint window.
    if (m_hDcPaint != nullptr) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
    m_hDcPaint = nullptr;

    // After this the manager is no longer asked to pre-translate messages by TranslateMessage.
    CUIPtrArray& managers = Managers();
    const int index = managers.Find(this);
    if (index >= 0) managers.Remove(index);
}

// Binds the manager to its host window and keeps the window's DC for creating off-screen surfaces.
// The manager is registered only if it is not already listed, so calling Init again never adds a
// duplicate.
void CWindowManagerUI::Init(HWND hWnd) {
    m_hWndPaint = hWnd;
    if (m_hDcPaint != nullptr) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
    m_hDcPaint = ::GetDC(hWnd);
    if (Managers().Find(this) < 0) Managers().Add(this);
}

// Counts the managers registered through Init that are not yet destroyed.
int CWindowManagerUI::GetManagerCount() {
    return Managers().GetSize();
}

// Replaces the control tree. Focus, key, hover and click references are dropped first. An old root
// other than the new one is detached and queued for deletion instead of being deleted now. The
// flags make the next paint lay out the whole tree, send windowinit and focus the first tab stop.
bool CWindowManagerUI::AttachRoot(CControlUI* control) {
    SetFocus(nullptr);
    m_key = nullptr;
    m_hover = nullptr;
    m_click = nullptr;
    if (m_root != nullptr && m_root != control) {
        m_postPaintControls.Empty();
        AddDelayedCleanup(m_root);
    }
    m_root = control;
    m_layoutPending = true;
    m_firstLayout = true;
    m_focusNeeded = true;
    return InitControls(control, nullptr);
}

// Returns false only for a null control. The subtree is given this manager, with the parent
// defaulting to the control's own parent. Every control is then walked through CollectNameProc to
// register its name.
bool CWindowManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (control == nullptr) return false;
    control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
    control->FindControl(CollectNameProc, this, UIFIND_ALL);
    return true;
}

void CWindowManagerUI::OnControlDestroyed(CControlUI* control) {
    if (control == nullptr) return;
    ForgetControl(control);
}

// The old name is removed only while it still maps to this control, so another control that took
// the same name later keeps its entry. A non-empty new name then replaces any entry under that
// name.
void CWindowManagerUI::OnControlRenamed(CControlUI* control, const wchar_t* oldName) {
    if (control == nullptr) return;
    if (oldName != nullptr && oldName[0] != L'\0' && m_nameMap.Find(oldName) == control) {
        m_nameMap.Remove(oldName);
    }
    const CUIString name = control->GetName();
    if (!name.IsEmpty()) m_nameMap.Set(name, control);
}

// Drops every reference the manager holds to one control.
void CWindowManagerUI::ForgetControl(CControlUI* control) {
    if (m_focus == control) m_focus = nullptr;
    // A control that leaves the hover role also takes its tooltip with it.
    if (m_hover == control) {
        m_hover = nullptr;
        HideTooltip();
    }
    // The pressed control holds mouse capture, so its removal also releases the capture.
    if (m_click == control) {
        m_click = nullptr;
        if (m_captured) ReleaseCapture();
    }
    if (m_key == control) m_key = nullptr;
    // Timers belonging to the control are killed so no WM_TIMER is later dispatched to it.
    KillTimers(control);
    const CUIString name = control->GetName();
    if (!name.IsEmpty() && m_nameMap.Find(name) == control) m_nameMap.Remove(name);
    // The walk goes backward so a Remove does not shift entries that are still to be checked.
    for (int i = m_postPaintControls.GetSize() - 1; i >= 0; --i) {
        if (m_postPaintControls[i] == control) m_postPaintControls.Remove(i);
    }
    // Queued notifications stay queued but lose their sender, which becomes null.
    for (int i = 0; i < m_asyncNotify.GetSize(); ++i) {
        UINotify* queued = static_cast<UINotify*>(m_asyncNotify[i]);
        if (queued->sender == control) queued->sender = nullptr;
    }
    // The walk goes backward so changes made by RemoveOptionGroup do not shift groups not yet
    // visited.
    for (int i = m_optionGroups.GetSize() - 1; i >= 0; --i) {
        const wchar_t* group = m_optionGroups.GetKeyAt(i);
        if (group == nullptr) continue;
        CUIPtrArray* members = static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
        if (members != nullptr && members->Find(control) >= 0) {
            // The group name is copied before the call, so RemoveOptionGroup never reads a key
            // owned by a map entry it is changing.
            const CUIString key(group);
            RemoveOptionGroup(key, control);
        }
    }
}

// Returns null so the walk continues through every control of the subtree.
CControlUI* CALLBACK CWindowManagerUI::ForgetProc(CControlUI* control, LPVOID data) {
    static_cast<CWindowManagerUI*>(data)->ForgetControl(control);
    return nullptr;
}

// Descendants are forgotten through the walk and the top control by the explicit call. If the walk
// also visits the top control, the second ForgetControl is harmless, because each step clears only
// references that still match.
void CWindowManagerUI::ForgetSubtree(CControlUI* control) {
    control->FindControl(ForgetProc, this, UIFIND_ALL);
    ForgetControl(control);
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void CWindowManagerUI::Invalidate(const RECT& rc) {
    // FALSE asks for no erase; the paint pass covers the region itself and WM_ERASEBKGND is
    // swallowed.
    if (m_hWndPaint != nullptr) ::InvalidateRect(m_hWndPaint, &rc, FALSE);
}

// Post-paint controls paint over the tree in PaintOffscreen, in the order they were added.
bool CWindowManagerUI::AddPostPaint(CControlUI* control) {
    return m_postPaintControls.Add(control);
}

bool CWindowManagerUI::RemovePostPaint(CControlUI* control) {
    const int index = m_postPaintControls.Find(control);
    if (index < 0) return false;
    return m_postPaintControls.Remove(index);
}

// Ignores null. The control is detached from this manager and queued once, even if it is added
// twice.
void CWindowManagerUI::AddDelayedCleanup(CControlUI* control) {
    if (control == nullptr) return;
    // The detached subtree no longer tells this manager when it dies, so every reference to it
    // goes now.
    ForgetSubtree(control);
    control->SetManager(nullptr, nullptr, false);
    if (m_delayedCleanup.Find(control) < 0) m_delayedCleanup.Add(control);
    // The deletion is posted, so it happens after the current message is handled, when
    // WM_UI_DELAYED_CLEANUP reaches HandleMessage.
    if (m_hWndPaint != nullptr) ::PostMessageW(m_hWndPaint, WM_UI_DELAYED_CLEANUP, 0, 0);
}

void CWindowManagerUI::PurgeDelayedCleanup() {
    // Deleting a control may queue more; the loop takes those too.
    while (!m_delayedCleanup.IsEmpty()) {
        // Each control is taken from the front and removed from the list before its delete. A
        // purge re-entered during that delete therefore never deletes it again.
        CControlUI* control = static_cast<CControlUI*>(m_delayedCleanup[0]);
        m_delayedCleanup.Remove(0);
        delete control;
    }
}

// data points to a client-area POINT. The callback returns the control whose rectangle contains
// it, which stops the walk; with UIFIND_TOP_FIRST that is the topmost such control.
CControlUI* CALLBACK CWindowManagerUI::HitTestProc(CControlUI* control, LPVOID data) {
    const POINT* pt = static_cast<const POINT*>(data);
    const RECT& rc = control->GetPos();
    return ::PtInRect(&rc, *pt) ? control : nullptr;
}

// Returning the control stops the walk at the first control whose layout is pending.
CControlUI* CALLBACK CWindowManagerUI::NeedsLayoutProc(CControlUI* control, LPVOID) {
    return control->IsLayoutPending() ? control : nullptr;
}

// When two controls share a name, the later one in the walk replaces the earlier in the map.
CControlUI* CALLBACK CWindowManagerUI::CollectNameProc(CControlUI* control, LPVOID data) {
    CWindowManagerUI* manager = static_cast<CWindowManagerUI*>(data);
    const CUIString name = control->GetName();
    if (!name.IsEmpty()) manager->m_nameMap.Set(name, control);
    return nullptr;
}

// Example: for key 'S' and siblings [label with shortcut 's', edit]. The label sets pickNext but
// is skipped because its class name holds "LabelUI", so the edit after it is returned. A label's
// shortcut thus reaches the next control; invisible controls are skipped.
CControlUI* CALLBACK CWindowManagerUI::ShortcutProc(CControlUI* control, LPVOID data) {
    ShortcutSearch* search = static_cast<ShortcutSearch*>(data);
    if (!control->IsVisible()) return nullptr;
    const wchar_t shortcut = control->GetShortcut();
    if (shortcut != 0 && UpperChar(shortcut) == search->key) search->pickNext = true;
    const CUIString className(control->GetClassName());
    if (className.Find(L"LabelUI") >= 0) return nullptr;
    return search->pickNext ? control : nullptr;
}

// Each round finds the first visible control with pending layout (a parent before its children, by
// UIFIND_ME_FIRST). It re-applies the control's own position so the control lays itself out again,
// ending when none is left.
void CWindowManagerUI::LayoutPendingControls() {
    CControlUI* previous = nullptr;
    for (int round = 0; round < kMaxLayoutRounds; ++round) {
        CControlUI* control = m_root->FindControl(NeedsLayoutProc, nullptr, UIFIND_VISIBLE | UIFIND_ME_FIRST);
        if (control == nullptr) return;
        // A control that stays pending right after its own SetPos would be found for ever.
        if (control == previous) return;
        control->SetPos(control->GetPos());
        previous = control;
    }
}

// Handles WM_PAINT: pending layout first, then focus, then painting off-screen or directly.
void CWindowManagerUI::PaintPass() {
    RECT rcUpdate = {};
    // Without an update region there is nothing to validate, so BeginPaint is not called.
    if (!::GetUpdateRect(m_hWndPaint, &rcUpdate, FALSE)) return;
    // Even without a root, BeginPaint and EndPaint validate the region, so the window is not sent
    // WM_PAINT again at once.
    if (m_root == nullptr) {
        PAINTSTRUCT ps = {};
        ::BeginPaint(m_hWndPaint, &ps);
        ::EndPaint(m_hWndPaint, &ps);
        return;
    }
    // The flag is cleared before laying out. A layout requested during SetPos sets it again, and
    // the check after EndPaint then schedules another paint.
    if (m_layoutPending) {
        m_layoutPending = false;
        RECT rcClient = {};
        ::GetClientRect(m_hWndPaint, &rcClient);
        // A minimised window has an empty client rectangle; no layout is done then.
        if (!::IsRectEmpty(&rcClient)) {
            if (m_root->IsLayoutPending()) {
                m_root->SetPos(rcClient);
                // The surfaces are made again at the window's new size.
                m_offscreen.Release();
                m_background.Release();
            } else {
                LayoutPendingControls();
            }
            // windowinit is sent once, after the first layout that actually ran.
            if (m_firstLayout) {
                m_firstLayout = false;
                SendNotify(m_root, L"windowinit", 0, 0, false);
                // A windowinit handler can detach the root, and then nothing is painted.
                if (m_root == nullptr) return;
            }
        }
    }
    if (m_focusNeeded) FocusNextTabStop(true);

    RECT rcClient = {};
    ::GetClientRect(m_hWndPaint, &rcClient);
    // The surface is made lazily at client size. If creation fails, the direct-paint branch below
    // runs instead.
    if (m_offscreenPaint && !m_offscreen.IsValid()) {
        m_offscreen.Create(m_hDcPaint, rcClient.right - rcClient.left, rcClient.bottom - rcClient.top);
    }
    PAINTSTRUCT ps = {};
    ::BeginPaint(m_hWndPaint, &ps);
    if (m_offscreenPaint && m_offscreen.IsValid()) {
        PaintOffscreen(ps.hdc, ps.rcPaint, rcClient);
        if (m_showDirty) {
            // The update rectangle from GetUpdateRect is outlined in red with a hollow brush, over
            // what was just painted.
            CSelectObject pen(ps.hdc, g_showDirtyPen);
            CSelectObject brush(ps.hdc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(ps.hdc, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
        }
    } else {
        // SaveDC and RestoreDC keep GDI state changed by the controls from staying on the window
        // DC.
        const int saved = ::SaveDC(ps.hdc);
        m_root->Paint(ps.hdc, ps.rcPaint);
        ::RestoreDC(ps.hdc, saved);
    }
    ::EndPaint(m_hWndPaint, &ps);
    // A layout requested during painting leads to a full repaint.
    if (m_layoutPending) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

// Paints the controls into the off-screen surface and copies the painted part to the window.
void CWindowManagerUI::PaintOffscreen(HDC target, const RECT& rcPaint, const RECT& rcClient) {
    HDC offscreen = m_offscreen.GetDC();
    const int saved = ::SaveDC(offscreen);
    // Only the dirty part, w by h at the rcPaint origin, is filled from the background and copied
    // to the window.
    const int w = rcPaint.right - rcPaint.left;
    const int h = rcPaint.bottom - rcPaint.top;
    if (m_backgroundTransparent) {
        // What lay behind the window at its first paint is kept and shows under the controls.
        if (!m_background.IsValid() &&
            m_background.Create(m_hDcPaint, rcClient.right - rcClient.left, rcClient.bottom - rcClient.top)) {
            ::BitBlt(m_background.GetDC(), rcPaint.left, rcPaint.top, w, h, target, rcPaint.left, rcPaint.top, SRCCOPY);
        }
        ::BitBlt(offscreen, rcPaint.left, rcPaint.top, w, h, m_background.GetDC(), rcPaint.left, rcPaint.top, SRCCOPY);
    }
    // The tree is painted first, then each post-paint control on top of it.
    m_root->Paint(offscreen, rcPaint);
    for (int i = 0; i < m_postPaintControls.GetSize(); ++i) {
        static_cast<CControlUI*>(m_postPaintControls[i])->PostPaint(offscreen, rcPaint);
    }
    ::RestoreDC(offscreen, saved);
    ::BitBlt(target, rcPaint.left, rcPaint.top, w, h, offscreen, rcPaint.left, rcPaint.top, SRCCOPY);
}

// WM_PRINTCLIENT paints the whole client area into the given DC. With PRF_CHILDREN each child
// window prints itself at its own offset: a child at client (10, 20) gets window origin (-10,
// -20), so its (0, 0) lands at (10, 20).
void CWindowManagerUI::PrintClient(HDC hDC, LPARAM flags) {
    RECT rcClient = {};
    ::GetClientRect(m_hWndPaint, &rcClient);
    const int saved = ::SaveDC(hDC);
    if (m_root != nullptr) m_root->Paint(hDC, rcClient);
    if ((flags & PRF_CHILDREN) != 0) {
        for (HWND child = ::GetWindow(m_hWndPaint, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rcChild = {};
            ::GetWindowRect(child, &rcChild);
            ::MapWindowPoints(HWND_DESKTOP, m_hWndPaint, reinterpret_cast<POINT*>(&rcChild), 2);
            ::SetWindowOrgEx(hDC, -rcChild.left, -rcChild.top, nullptr);
            ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(hDC), flags | PRF_NONCLIENT);
        }
    }
    ::RestoreDC(hDC, saved);
}

CControlUI* CWindowManagerUI::FindControlAt(POINT pt) const {
    if (m_root == nullptr) return nullptr;
    // Only visible, hit-testable controls are tested, topmost first.
    return m_root->FindControl(HitTestProc, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CWindowManagerUI::FindControlByName(const wchar_t* name) const {
    // A null name returns null without touching the map.
    if (name == nullptr) return nullptr;
    return static_cast<CControlUI*>(m_nameMap.Find(name));
}

WORD CWindowManagerUI::MapKeyState() {
    WORD state = 0;
    // GetKeyState is negative when the high bit is set, which means the key or button is down now.
    if (::GetKeyState(VK_CONTROL) < 0) state |= UIKEY_CONTROL;
    if (::GetKeyState(VK_RBUTTON) < 0) state |= UIKEY_RBUTTON;
    if (::GetKeyState(VK_LBUTTON) < 0) state |= UIKEY_LBUTTON;
    if (::GetKeyState(VK_SHIFT) < 0) state |= UIKEY_SHIFT;
    if (::GetKeyState(VK_MENU) < 0) state |= UIKEY_ALT;
    return state;
}

void CWindowManagerUI::SetInitSize(int cx, int cy) {
    m_initSize.cx = cx;
    m_initSize.cy = cy;
    // The window is resized to the initial size only before any root is attached.
    if (m_root == nullptr && m_hWndPaint != nullptr) {
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CWindowManagerUI::SetWindowAlpha(int alpha) {
    if (m_hWndPaint == nullptr) return;
    typedef BOOL(WINAPI * SetLayeredProc)(HWND, COLORREF, BYTE, DWORD);
    // SetLayeredWindowAttributes is looked up at run time from User32; if it is not found, nothing
    // changes.
    HMODULE user32 = ::GetModuleHandleW(L"User32.dll");
    if (user32 == nullptr) return;
    SetLayeredProc setLayered =
        reinterpret_cast<SetLayeredProc>(reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
    if (setLayered == nullptr) return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
    // An alpha within 0..255 adds WS_EX_LAYERED and any other value removes it. The style is
    // written only when it changes.
    const LONG_PTR newStyle = (alpha >= 0 && alpha <= 255) ? (style | WS_EX_LAYERED) : (style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    if (newStyle != style) ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, newStyle);
    setLayered(m_hWndPaint, 0, static_cast<BYTE>(alpha & 0xFF), LWA_ALPHA);
}

// ---------------------------------------------------------------------------------------------
// Messages

void CWindowManagerUI::FireEvent(CControlUI* target, int type, CControlUI* sender, POINT pt, WPARAM wParam,
                                 LPARAM lParam, wchar_t key, WORD keyState) {
    // Each event is stamped with the tick count at dispatch.
    UIEvent event = {type, sender, ::GetTickCount(), pt, key, keyState, wParam, lParam};
    target->DispatchEvent(event);
}

bool CWindowManagerUI::RunFilters(CUIPtrArray& filters, UINT message, WPARAM wParam, LPARAM lParam,
                                  LRESULT& result) {
    // A filter may add or remove filters (itself too) while it runs: walk a copy of the list and
    // ask only those that are still registered, so none is skipped or asked after it left.
    std::vector<IMessageFilterUI*> snapshot;
    snapshot.reserve(static_cast<size_t>(filters.GetSize()));
    for (int i = 0; i < filters.GetSize(); ++i) snapshot.push_back(static_cast<IMessageFilterUI*>(filters[i]));
    for (IMessageFilterUI* filter : snapshot) {
        // A filter that an earlier filter removed is skipped.
        if (filters.Find(filter) < 0) continue;
        bool handled = false;
        const LRESULT value = filter->FilterMessage(message, wParam, lParam, handled);
        // The first filter that sets handled wins; result is written only then.
        if (handled) {
            result = value;
            return true;
        }
    }
    return false;
}

bool CWindowManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    return m_preMessageFilters.Add(filter);
}

bool CWindowManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    const int index = m_preMessageFilters.Find(filter);
    // Returns false when the filter is not registered.
    return index >= 0 && m_preMessageFilters.Remove(index);
}

bool CWindowManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    return m_messageFilters.Add(filter);
}

bool CWindowManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    const int index = m_messageFilters.Find(filter);
    return index >= 0 && m_messageFilters.Remove(index);
}

// A focus control that was hidden or disabled (possibly from another thread) gives up the focus.
void CWindowManagerUI::DropUnusableFocus() {
    if (m_focus != nullptr && !IsFocusable(m_focus)) SetFocus(nullptr);
}

// Asks for a WM_MOUSEHOVER after the tooltip's initial delay (400 ms without a tooltip window) and
// a WM_MOUSELEAVE. Either ends tracking, so m_mouseTracking records that OnMouseMove must arm it
// again.
void CWindowManagerUI::ArmMouseTracking() {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWndPaint;
    tme.dwHoverTime = m_hWndTooltip == nullptr
                          ? 400UL
                          : static_cast<DWORD>(::SendMessageW(m_hWndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    ::_TrackMouseEvent(&tme);
    m_mouseTracking = true;
}

// Returns false without a paint window, so unbound managers leave every message to the default
// handling. Notifications queued earlier go out before the filters run.
bool CWindowManagerUI::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (m_hWndPaint == nullptr) return false;
    DeliverQueuedNotifications();
    if (RunFilters(m_messageFilters, message, wParam, lParam, result)) return true;

    // A message that is consumed returns at once; after any other, the notifications queued
    // meanwhile go out before the form handles the message itself.
    switch (message) {
        case WM_UI_DELAYED_CLEANUP:
            PurgeDelayedCleanup();
            break;
        // Painting is always consumed, including the validation of the update region.
        case WM_PAINT:
            PaintPass();
            return true;
        case WM_PRINTCLIENT:
            PrintClient(reinterpret_cast<HDC>(wParam), lParam);
            break;
        // WM_SIZE only requests layout; the layout itself happens in the next paint pass.
        case WM_SIZE:
            OnSize();
            return true;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
            break;
        // Erasing is suppressed with result 1 because the paint pass covers the dirty area itself.
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_CLOSE:
            OnClose();
            break;
        case WM_TIMER:
            OnTimer(wParam);
            break;
        // Consumed only when a control lies under the hover point.
        case WM_MOUSEHOVER:
            if (OnMouseHover(lParam)) return true;
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(lParam);
            break;
        case WM_LBUTTONDOWN:
            OnButtonDown(UIEVENT_BUTTONDOWN, wParam, lParam);
            break;
        case WM_RBUTTONDOWN:
            OnButtonDown(UIEVENT_RBUTTONDOWN, wParam, lParam);
            break;
        case WM_LBUTTONDBLCLK:
            OnDoubleClick(wParam, lParam);
            break;
        case WM_LBUTTONUP:
            OnButtonUp(wParam, lParam);
            break;
        case WM_CONTEXTMENU:
            OnContextMenu(wParam, lParam);
            break;
        case WM_MOUSEWHEEL:
            OnMouseWheel(wParam, lParam);
            break;
        case WM_SETCURSOR:
            if (OnSetCursor(wParam, lParam)) return true;
            break;
        case WM_KEYDOWN:
            OnKeyDown(wParam);
            break;
        case WM_KEYUP:
            OnKeyUp(wParam);
            break;
        case WM_CHAR:
            OnChar(wParam);
            break;
        // Messages carrying a child window are handed to that child under a reflected message
        // number.
        case WM_COMMAND:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_NOTIFY:
            if (ReflectToChild(message, wParam, lParam, result)) return true;
            break;
        default:
            break;
    }
    DeliverQueuedNotifications();
    return false;
}

// The tree can hold controls owned by another manager; those count as no hit.
CControlUI* CWindowManagerUI::OwnControlAt(POINT pt) const {
    CControlUI* control = FindControlAt(pt);
    return control != nullptr && control->GetManager() == this ? control : nullptr;
}

// A press focuses the host window first, records the point for later events without coordinates,
// and hit-tests it.
CControlUI* CWindowManagerUI::PressedControl(LPARAM lParam, POINT& pt) {
    ::SetFocus(m_hWndPaint);
    pt = PointFromLParam(lParam);
    m_lastMousePos = pt;
    return OwnControlAt(pt);
}

// Releasing the pressed control also ends mouse capture.
CControlUI* CWindowManagerUI::TakeClick() {
    if (m_click == nullptr) return nullptr;
    ReleaseCapture();
    CControlUI* click = m_click;
    m_click = nullptr;
    return click;
}

void CWindowManagerUI::OnSize() {
    // The focused control is told of the resize before the tree is marked for layout.
    if (m_focus != nullptr) FireEvent(m_focus, UIEVENT_WINDOWSIZE, m_focus, POINT{0, 0});
    if (m_root != nullptr) m_root->RequestLayout();
}

void CWindowManagerUI::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Zero or negative limits leave the system's default track sizes.
    if (m_minTrack.cx > 0) info->ptMinTrackSize.x = m_minTrack.cx;
    if (m_minTrack.cy > 0) info->ptMinTrackSize.y = m_minTrack.cy;
    if (m_maxTrack.cx > 0) info->ptMaxTrackSize.x = m_maxTrack.cx;
    if (m_maxTrack.cy > 0) info->ptMaxTrackSize.y = m_maxTrack.cy;
}

void CWindowManagerUI::OnClose() {
    // The leave and button-up events use the last known mouse position, because WM_CLOSE carries
    // none.
    const POINT pt = m_lastMousePos;
    if (m_hover != nullptr) {
        CControlUI* hover = m_hover;
        m_hover = nullptr;
        HideTooltip();
        FireEvent(hover, UIEVENT_MOUSELEAVE, hover, pt);
    }
    if (m_click != nullptr) {
        CControlUI* click = m_click;
        m_click = nullptr;
        FireEvent(click, UIEVENT_BUTTONUP, click, pt);
    }
    if (m_captured) ReleaseCapture();
    m_key = nullptr;
    SetFocus(nullptr);
    // Focus goes back to the owner window, if there is one, as this one closes.
    HWND owner = ::GetWindow(m_hWndPaint, GW_OWNER);
    if (owner != nullptr) ::SetFocus(owner);
}

void CWindowManagerUI::OnTimer(WPARAM timerId) {
    // Linear search: only the first live entry with this window and timer id fires. Its localId
    // goes to the control as wParam.
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        const UITimerEntry* entry = static_cast<const UITimerEntry*>(m_timers[i]);
        if (entry->hWnd == m_hWndPaint && entry->winTimerId == timerId && !entry->killed) {
            FireEvent(entry->control, UIEVENT_TIMER, entry->control, POINT{0, 0}, entry->localId, 0);
            return;
        }
    }
}

bool CWindowManagerUI::OnMouseHover(LPARAM lParam) {
    // The hover message ends tracking, so the next mouse move arms it again.
    m_mouseTracking = false;
    const POINT pt = PointFromLParam(lParam);
    CControlUI* control = FindControlAt(pt);
    if (control == nullptr) return false;
    if (m_hover != nullptr) FireEvent(m_hover, UIEVENT_MOUSEHOVER, m_hover, pt);
    ShowTooltip(control);
    return true;
}

void CWindowManagerUI::OnMouseLeave() {
    HideTooltip();
    // A hover control is made to leave even when hover tracking already ended; the synthetic
    // move must not arm tracking again while the mouse is outside.
    if (m_mouseTracking || m_hover != nullptr) {
        // Marking tracking as on stops OnMouseMove from arming it. The lParam of -1 decodes to
        // (-1, -1), a point outside every control, so the hover control gets its leave event.
        m_mouseTracking = true;
        ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
    }
    m_mouseTracking = false;
}

void CWindowManagerUI::OnMouseMove(LPARAM lParam) {
    if (!m_mouseTracking) ArmMouseTracking();
    const POINT pt = PointFromLParam(lParam);
    m_lastMousePos = pt;
    CControlUI* control = FindControlAt(pt);
    // A point over a control of another manager leaves hover and click state unchanged.
    if (control != nullptr && control->GetManager() != this) return;
    // The old hover control leaves before the new one enters.
    if (control != m_hover && m_hover != nullptr) {
        CControlUI* oldHover = m_hover;
        m_hover = nullptr;
        FireEvent(oldHover, UIEVENT_MOUSELEAVE, oldHover, pt);
        HideTooltip();
    }
    if (control != m_hover && control != nullptr) {
        m_hover = control;
        FireEvent(control, UIEVENT_MOUSEENTER, control, pt);
    }
    // While a button is held, moves go to the pressed control even outside its rectangle.
    if (m_click != nullptr) {
        FireEvent(m_click, UIEVENT_MOUSEMOVE, m_click, pt);
    } else if (control != nullptr && control == m_hover) {
        FireEvent(control, UIEVENT_MOUSEMOVE, control, pt);
    }
}

void CWindowManagerUI::OnButtonDown(int eventType, WPARAM wParam, LPARAM lParam) {
    POINT pt;
    CControlUI* control = PressedControl(lParam, pt);
    if (control == nullptr) return;
    m_click = control;
    control->SetFocus();
    // Capture keeps button-up and move messages coming to this window when the mouse leaves it.
    SetCapture();
    if (m_click != control) return;  // the focus change removed it
    FireEvent(control, eventType, control, pt, wParam, lParam, 0, LOWORD(wParam));
}

// A double-click does not move the focus. It becomes the pressed control, so the following
// button-up reaches it.
void CWindowManagerUI::OnDoubleClick(WPARAM wParam, LPARAM lParam) {
    POINT pt;
    CControlUI* control = PressedControl(lParam, pt);
    if (control == nullptr) return;
    SetCapture();
    m_click = control;
    FireEvent(control, UIEVENT_DBLCLICK, control, pt, 0, 0, 0, LOWORD(wParam));
}

void CWindowManagerUI::OnButtonUp(WPARAM wParam, LPARAM lParam) {
    const POINT pt = PointFromLParam(lParam);
    m_lastMousePos = pt;
    CControlUI* click = TakeClick();
    if (click != nullptr) FireEvent(click, UIEVENT_BUTTONUP, click, pt, wParam, lParam, 0, LOWORD(wParam));
}

// WM_CONTEXTMENU carries screen coordinates. The event goes only to the pressed control, with the
// control pointer in lParam.
void CWindowManagerUI::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    POINT pt = PointFromLParam(lParam);
    ::ScreenToClient(m_hWndPaint, &pt);
    m_lastMousePos = pt;
    CControlUI* click = TakeClick();
    if (click == nullptr) return;
    FireEvent(click, UIEVENT_CONTEXTMENU, click, pt, 0, reinterpret_cast<LPARAM>(click), 0, LOWORD(wParam));
}

void CWindowManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    POINT pt = PointFromLParam(lParam);
    ::ScreenToClient(m_hWndPaint, &pt);
    m_lastMousePos = pt;
    CControlUI* control = OwnControlAt(pt);
    if (control == nullptr) return;
    // wParam 1 means scrolling down: a delta of -120 gives 1 and +120 gives 0.
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    FireEvent(control, UIEVENT_SCROLLWHEEL, control, POINT{0, 0}, delta < 0 ? 1 : 0, lParam, 0, MapKeyState());
    ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(m_lastMousePos.x, m_lastMousePos.y));
}

bool CWindowManagerUI::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    // Only the client area is handled. While the mouse is captured, the cursor is left as it is.
    if (LOWORD(lParam) != HTCLIENT) return false;
    if (m_captured) return true;
    POINT pt = {};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWndPaint, &pt);
    CControlUI* control = FindControlAt(pt);
    // Only controls flagged UIFLAG_SETCURSOR choose their cursor; otherwise default handling sets
    // it.
    if (control == nullptr || (control->GetControlFlags() & UIFLAG_SETCURSOR) == 0) return false;
    FireEvent(control, UIEVENT_SETCURSOR, nullptr, pt, wParam, lParam, 0, MapKeyState());
    return true;
}

void CWindowManagerUI::OnKeyDown(WPARAM wParam) {
    DropUnusableFocus();
    if (m_focus == nullptr) return;
    // The control becomes the key control before its key-down runs: it keeps the key-up when
    // the key-down moves the focus, and loses it only when the key-down deletes it (the manager
    // forgets a deleted control).
    CControlUI* focus = m_focus;
    m_key = focus;
    FireEvent(focus, UIEVENT_KEYDOWN, nullptr, m_lastMousePos, 0, 0, static_cast<wchar_t>(wParam), MapKeyState());
}

// The key-up goes to the control that got the key-down, not to the current focus. m_key is cleared
// before firing, so a nested key-up is not delivered twice.
void CWindowManagerUI::OnKeyUp(WPARAM wParam) {
    if (m_key == nullptr) return;
    CControlUI* key = m_key;
    m_key = nullptr;
    FireEvent(key, UIEVENT_KEYUP, nullptr, m_lastMousePos, 0, 0, static_cast<wchar_t>(wParam), MapKeyState());
}

void CWindowManagerUI::OnChar(WPARAM wParam) {
    DropUnusableFocus();
    if (m_focus == nullptr) return;
    FireEvent(m_focus, UIEVENT_CHAR, nullptr, m_lastMousePos, 0, 0, static_cast<wchar_t>(wParam), MapKeyState());
}

bool CWindowManagerUI::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A null lParam consumes WM_NOTIFY and passes other messages on; the same rule applies when no
    // child window is found.
    if (lParam == 0) return message == WM_NOTIFY;
    HWND child = nullptr;
    if (message == WM_NOTIFY) {
        // Any program on the desktop can post WM_NOTIFY with any lParam: the header is copied
        // with a read that fails instead of faulting on an address that is nothing here.
        NMHDR header = {};
        SIZE_T read = 0;
        if (::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(lParam), &header, sizeof header,
                                &read) &&
            read == sizeof header) {
            child = header.hwndFrom;
        }
    } else {
        child = reinterpret_cast<HWND>(lParam);
    }
    // Only the window's own child windows get the reflected message.
    if (child == nullptr || !::IsChild(m_hWndPaint, child)) return message == WM_NOTIFY;
    // The reflected message number is WM_UI_REFLECTED_BASE plus the original one, and the child's
    // answer becomes the result.
    result = ::SendMessageW(child, WM_UI_REFLECTED_BASE + message, wParam, lParam);
    return true;
}

// Runs before dispatch, from TranslateMessage. True means the message is consumed and is neither
// translated nor dispatched.
bool CWindowManagerUI::PreHandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (RunFilters(m_preMessageFilters, message, wParam, lParam, result)) return true;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) DropUnusableFocus();
    switch (message) {
        case WM_KEYDOWN: {
            if (wParam != VK_TAB) return false;
            if (m_focus != nullptr && m_focus->IsVisible() && m_focus->IsEnabled()) {
                const CUIString className(m_focus->GetClassName());
                // A focused rich edit that wants Tab gets the key itself instead of moving the
                // focus.
                if (className.Find(L"RichEditUI") >= 0) {
                    IWantTabUI* wantTab = static_cast<IWantTabUI*>(m_focus->GetInterface(L"WantTab"));
                    if (wantTab != nullptr && wantTab->IsWantTab()) return false;
                }
            }
            // Shift held moves to the previous tab stop, otherwise to the next.
            FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        case WM_SYSKEYDOWN: {
            if (m_focus != nullptr) {
                FireEvent(m_focus, UIEVENT_SYSKEY, nullptr, m_lastMousePos, 0, 0, static_cast<wchar_t>(wParam),
                          MapKeyState());
            }
            // The system key event is fired but the message still goes on to default handling.
            return false;
        }
        case WM_SYSCHAR: {
            if (m_root == nullptr) return false;
            // The Alt+character is upper-cased the same way as each control's shortcut, so 'a' and
            // 'A' match alike.
            ShortcutSearch search = {UpperChar(static_cast<wchar_t>(wParam)), false};
            CControlUI* control =
                m_root->FindControl(ShortcutProc, &search, UIFIND_ENABLED | UIFIND_ME_FIRST | UIFIND_TOP_FIRST);
            if (control == nullptr) return false;
            control->SetFocus();
            control->Activate();
            return true;
        }
        default:
            return false;
    }
}

bool CWindowManagerUI::TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(msg->hwnd, GWL_STYLE);
    HWND parent = ::GetParent(msg->hwnd);
    CUIPtrArray& managers = Managers();
    for (int i = 0; i < managers.GetSize(); ++i) {
        CWindowManagerUI* manager = static_cast<CWindowManagerUI*>(managers[i]);
        HWND hWnd = manager->GetPaintWindow();
        // A manager sees messages for its own window and for direct child windows of it. Managers
        // are asked in creation order, and the first that consumes the message wins.
        if (hWnd == msg->hwnd || ((style & WS_CHILD) != 0 && parent == hWnd && hWnd != nullptr)) {
            LRESULT result = 0;
            if (manager->PreHandleMessage(msg->message, msg->wParam, msg->lParam, result)) return true;
        }
    }
    return false;
}

void CWindowManagerUI::MessageLoop() {
    MSG msg = {};
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!CWindowManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

}  // namespace UIToolkit
