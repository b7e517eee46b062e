// Window manager services: timers, focus, capture, tooltips, notifications, option groups,
// resource parent and default colours, fonts, images, default attribute lists and the
// process-wide settings.
#include <cwchar>

#include "control.h"
#include "gdi_owners.h"
#include "render_engine.h"
#include "ui_zip.h"
#include "window_manager.h"

namespace UIToolkit {

namespace {

// Process-wide state behind the static setters and getters, shared by every manager. Hue 180 with
// saturation and lightness 100 are the values GetHSL hands out, and nothing here changes them.
struct ProcessSettings {
    HINSTANCE instance = nullptr;
    CUIString resourcePath;
    CUIString resourceZip;
    bool zipCached = false;
    ZipHandle* zipHandle = nullptr;
    short hue = 180;
    short saturation = 100;
    short lightness = 100;
    CUIPtrArray plugins;
};

// Built on first use as a function-local static, so it exists before any manager reads it,
// whatever the order of static construction across files.
ProcessSettings& Settings() {
    static ProcessSettings settings;
    return settings;
}

// State of one TabStopProc walk: focus is the marker control, last is the latest tab stop seen so
// far, and nextIsIt turns true once a forward walk has passed the marker.
struct TabStopSearch {
    CControlUI* focus;
    CControlUI* last;
    bool forward;
    bool nextIsIt;
};

// A font made from the stock GUI font's description with the given face and styles.
HFONT MakeFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    // Starts from the stock GUI font's description, so the fields not set below (quality, pitch
    // and the like) keep the system's values.
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // The face field holds LF_FACESIZE units with the terminator: longer faces are cut.
    wmemset(lf.lfFaceName, L'\0', LF_FACESIZE);
    // The wmemset leaves the last unit zero, so the face stays terminated even when face has
    // LF_FACESIZE units or more.
    if (face != nullptr) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for the character height rather than the cell height: size 12
    // gives lfHeight -12.
    lf.lfHeight = -size;
    // FW_BOLD is added to the weight read from the stock font.
    if (bold) lf.lfWeight += FW_BOLD;
    if (underline) lf.lfUnderline = TRUE;
    if (italic) lf.lfItalic = TRUE;
    return ::CreateFontIndirectW(&lf);
}

// Fills a record for a font made by MakeFont; its metrics are measured afresh.
void DescribeFont(UIFontInfo* info, HFONT font, const wchar_t* face, int size, bool bold, bool underline,
                  bool italic) {
    info->hFont = font;
    info->faceName = face;
    info->size = size;
    info->bold = bold;
    info->underline = underline;
    info->italic = italic;
    // A zeroed tmHeight tells MeasureFont that the record is unmeasured, so the next lookup
    // measures the new font.
    info->tm = TEXTMETRICW{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timers

bool CWindowManagerUI::SetTimer(CControlUI* control, UINT localId, UINT elapse) {
    // Without a window the system would make a thread timer under an id of its own choosing,
    // which this manager could neither match nor stop.
    if (m_hWndPaint == nullptr) return false;
    // A timer is matched by control, local id and window together, so one control may hold several
    // timers under different local ids.
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        UITimerEntry* entry = static_cast<UITimerEntry*>(m_timers[i]);
        if (entry->control == control && entry->hWnd == m_hWndPaint && entry->localId == localId) {
            // A running timer is not restarted with a new period: the call fails. A killed one is
            // revived under the Windows id it already holds.
            if (!entry->killed) return false;
            if (::SetTimer(m_hWndPaint, entry->winTimerId, elapse, nullptr) == 0) return false;
            entry->killed = false;
            return true;
        }
    }
    // Ids run modulo 255 per window; an id still held by an entry (running or killed and kept
    // for reuse) is skipped, so a new timer never takes over a live one.
    UINT winTimerId = 0;
    bool found = false;
    // Example: the counter is at 3, id 4 is held by an entry and 5 is free. The first attempt
    // takes 4 and finds it held, and the second takes 5 and keeps it. After 255 held ids in a row
    // the search gives up.
    for (int attempt = 0; attempt < 255 && !found; ++attempt) {
        m_timerCounter = (m_timerCounter + 1) % 255;
        found = true;
        for (int i = 0; i < m_timers.GetSize(); ++i) {
            const UITimerEntry* entry = static_cast<const UITimerEntry*>(m_timers[i]);
            if (entry->hWnd == m_hWndPaint && entry->winTimerId == m_timerCounter) {
                found = false;
                break;
            }
        }
        winTimerId = m_timerCounter;
    }
    // found is false only when all 255 values belong to entries of this window.
    if (!found) return false;
    if (::SetTimer(m_hWndPaint, winTimerId, elapse, nullptr) == 0) return false;
    UITimerEntry* entry = new UITimerEntry{control, localId, m_hWndPaint, winTimerId, false};
    // If the entry cannot be stored, the Windows timer is stopped again, so no timer runs without
    // an entry to route it.
    if (!m_timers.Add(entry)) {
        ::KillTimer(m_hWndPaint, winTimerId);
        delete entry;
        return false;
    }
    return true;
}

// Only a running timer of the current window counts. The entry stays in the list marked killed, so
// a later SetTimer with the same local id reuses its Windows id.
bool CWindowManagerUI::KillTimer(CControlUI* control, UINT localId) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        UITimerEntry* entry = static_cast<UITimerEntry*>(m_timers[i]);
        if (entry->control == control && entry->hWnd == m_hWndPaint && entry->localId == localId && !entry->killed) {
            // After the window is destroyed its timers are gone with it, so only the flag is
            // changed.
            if (::IsWindow(m_hWndPaint)) ::KillTimer(entry->hWnd, entry->winTimerId);
            entry->killed = true;
            return true;
        }
    }
    return false;
}

// Walks backwards because Remove shifts later entries down; a forward walk would skip the entry
// after each removal.
void CWindowManagerUI::KillTimers(CControlUI* control) {
    for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
        UITimerEntry* entry = static_cast<UITimerEntry*>(m_timers[i]);
        // Entries of another window handle are left in place.
        if (entry->control != control || entry->hWnd != m_hWndPaint) continue;
        if (!entry->killed && ::IsWindow(entry->hWnd)) ::KillTimer(entry->hWnd, entry->winTimerId);
        m_timers.Remove(i);
        delete entry;
    }
}

// Unlike KillTimers, this removes every entry whatever its window, and the list ends empty.
void CWindowManagerUI::RemoveAllTimers() {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        UITimerEntry* entry = static_cast<UITimerEntry*>(m_timers[i]);
        if (!entry->killed && entry->hWnd != nullptr && ::IsWindow(entry->hWnd)) {
            ::KillTimer(entry->hWnd, entry->winTimerId);
        }
        delete entry;
    }
    m_timers.Empty();
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

bool CWindowManagerUI::IsFocusable(CControlUI* control) const {
    // A control bound to another manager, or one that is hidden or disabled, cannot hold this
    // manager's focus.
    return control != nullptr && control->GetManager() == this && control->IsVisible() && control->IsEnabled();
}

// Takes the focus from the focus control; next is the control named in its kill-focus event.
void CWindowManagerUI::KillFocus(CControlUI* next) {
    // With no focus control there is no control to send the kill-focus event to.
    if (m_focus == nullptr) return;
    CControlUI* old = m_focus;
    FireEvent(old, UIEVENT_KILLFOCUS, next, POINT{0, 0});
    // The event may have destroyed the old focus control (its references are then gone).
    if (m_focus == old) SendNotify(old, L"killfocus");
    // Cleared only after the event and the notification, so GetFocus still reports the old control
    // while they run.
    m_focus = nullptr;
}

// The system keyboard focus is settled first; then the old control loses the focus, and then the
// new one gains it. Passing a control that IsFocusable rejects still drops the current focus.
void CWindowManagerUI::SetFocus(CControlUI* control) {
    HWND focusWnd = ::GetFocus();
    if (m_hWndPaint != nullptr && focusWnd != m_hWndPaint && control != m_focus) {
        // A control that takes the focus brings the keyboard to this window. Dropping the focus
        // (no control) only takes the keyboard back from a child window of this one (such as
        // an edit's native box, which closes when it loses it): the system's focus in another
        // window, and with it the activation, is left alone.
        if (control != nullptr || (focusWnd != nullptr && ::IsChild(m_hWndPaint, focusWnd)))
            ::SetFocus(m_hWndPaint);
    }
    // Asking for the control that already has the focus sends no events.
    if (control == m_focus) return;
    KillFocus(control);
    if (IsFocusable(control)) {
        m_focus = control;
        FireEvent(control, UIEVENT_SETFOCUS, control, POINT{0, 0});
        // If a set-focus handler moves the focus elsewhere, this notification is not sent for the
        // control that lost it again.
        if (m_focus == control) SendNotify(control, L"setfocus");
    }
}

// FindControl hands back a control this returns. Forward example with tab stops A, B (the focus),
// C: A only becomes last, B sets nextIsIt, and C is returned. Backward in the same tree, A becomes
// last and B returns A.
CControlUI* CALLBACK CWindowManagerUI::TabStopProc(CControlUI* control, LPVOID data) {
    TabStopSearch* search = static_cast<TabStopSearch*>(data);
    // The marker is checked before the tab-stop flag, so the focus control marks the place even
    // when it is not a tab stop itself.
    if (control == search->focus) {
        if (search->forward) {
            search->nextIsIt = true;
            return nullptr;
        }
        return search->last;
    }
    if ((control->GetControlFlags() & UIFLAG_TABSTOP) == 0) return nullptr;
    search->last = control;
    // With no focus control, the first tab stop met is the answer.
    if (search->nextIsIt || search->focus == nullptr) return control;
    return nullptr;
}

bool CWindowManagerUI::FocusNextTabStop(bool forward) {
    // While a layout is pending, a forward move is deferred: m_focusNeeded is raised and a repaint
    // requested, and the call still reports success.
    if (m_layoutPending && forward) {
        m_focusNeeded = true;
        if (m_hWndPaint != nullptr) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
        return true;
    }
    CControlUI* found = nullptr;
    if (m_root != nullptr) {
        const UINT flags = UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST;
        TabStopSearch search = {m_focus, nullptr, forward, false};
        found = m_root->FindControl(TabStopProc, &search, flags);
        // A forward walk finds nothing when the focus was the last tab stop; a backward walk finds
        // nothing when it was the first.
        if (found == nullptr) {
            if (!forward) {
                // Backward from the first tab stop wraps round: search.last then holds the final
                // tab stop that the walk passed.
                found = search.last;
            } else {
                // Forward wrap: a fresh walk without a marker returns the first tab stop of the
                // tree.
                TabStopSearch wrap = {nullptr, nullptr, true, false};
                found = m_root->FindControl(TabStopProc, &wrap, flags);
            }
        }
    }
    // When no tab stop exists the focus stays as it was, yet the deferred request is still
    // cleared.
    if (found != nullptr) SetFocus(found);
    m_focusNeeded = false;
    return true;
}

// Unlike SetFocus, this gives the window the keyboard focus whenever there is a window. m_focus is
// assigned directly, with no set-focus event or notification.
void CWindowManagerUI::RefocusAfterLayout(CControlUI* control) {
    if (m_hWndPaint != nullptr) ::SetFocus(m_hWndPaint);
    if (control == nullptr) return;
    KillFocus(control);
    if (m_root != nullptr) {
        // forward is false, so the walk stops at the marker and yields the tab stop met just
        // before it, or null when control comes first.
        TabStopSearch search = {control, nullptr, false, false};
        m_focus = m_root->FindControl(TabStopProc, &search, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    }
    // Stays raised, with a layout requested from the root, until FocusNextTabStop clears it.
    m_focusNeeded = true;
    if (m_root != nullptr) m_root->RequestLayout();
}

void CWindowManagerUI::SetCapture() {
    ::SetCapture(m_hWndPaint);
    // Keeps the flag in step with the system capture, so IsCaptured needs no system query.
    m_captured = true;
}

void CWindowManagerUI::ReleaseCapture() {
    ::ReleaseCapture();
    // ::ReleaseCapture frees the thread's capture, whichever of its windows holds it.
    m_captured = false;
}

// ---------------------------------------------------------------------------------------------
// Tooltip

void CWindowManagerUI::ShowTooltip(CControlUI* control) {
    if (control == nullptr) return;
    // The text lives in the manager for as long as the record points at it.
    m_toolTipText = control->GetToolTip();
    // An empty tooltip shows nothing and leaves any tooltip already shown as it is.
    if (m_toolTipText.IsEmpty()) return;
    // The record is rebuilt on each call. With TTF_IDISHWND, uId is the window handle, so the one
    // tool covers the whole window and only its text and rect change.
    memset(&m_toolTip, 0, sizeof(m_toolTip));
    m_toolTip.cbSize = TTTOOLINFOW_V2_SIZE;   // without the trailing reserved pointer
    m_toolTip.uFlags = TTF_IDISHWND;
    m_toolTip.hwnd = m_hWndPaint;
    m_toolTip.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
    m_toolTip.hinst = GetInstance();
    m_toolTip.lpszText = const_cast<LPWSTR>(m_toolTipText.GetData());
    m_toolTip.rect = control->GetPos();
    // The tooltip window is made once, owned by the paint window, and the tool is added only then.
    // Later calls just update it through TTM_SETTOOLINFOW.
    if (m_hWndTooltip == nullptr) {
        m_hWndTooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndPaint,
                                          nullptr, GetInstance(), nullptr);
        // If creation fails, nothing is shown, and the next call tries again because the handle
        // stays null.
        if (m_hWndTooltip == nullptr) return;
        ::SendMessageW(m_hWndTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    }
    ::SendMessageW(m_hWndTooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    ::SendMessageW(m_hWndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolTip));
}

void CWindowManagerUI::HideTooltip() {
    // The tooltip window and its tool are kept for the next ShowTooltip; only tracking is switched
    // off.
    if (m_hWndTooltip != nullptr) {
        ::SendMessageW(m_hWndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolTip));
    }
}

// ---------------------------------------------------------------------------------------------
// Notifications

bool CWindowManagerUI::AddNotifier(INotifyUI* notifier) {
    // There is no duplicate check, so a notifier added twice is called twice for each
    // notification.
    return m_notifiers.Add(notifier);
}

void CWindowManagerUI::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam,
                                  bool async) {
    UINotify msg;
    msg.type = type;
    msg.sender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotifyRecord(msg, async);
}

void CWindowManagerUI::SendNotifyRecord(UINotify& msg, bool async) {
    // The mouse position and time are stamped at send time, so a queued notification reports when
    // it was raised, not when it is delivered.
    msg.ptMouse = m_lastMousePos;
    msg.timestamp = ::GetTickCount();
    if (async) {
        // Queued records are copies the manager owns. If the queue cannot take one, the
        // notification is dropped.
        UINotify* copy = new UINotify(msg);
        if (!m_asyncNotify.Add(copy)) delete copy;
        return;
    }
    DeliverNotify(msg);
}

void CWindowManagerUI::DeliverNotify(UINotify& msg) {
    // The sender's own handlers hear it first, then each form notifier in the order they were
    // added.
    if (msg.sender != nullptr && msg.sender->OnNotifyEvents.HasHandlers()) msg.sender->OnNotifyEvents.Fire(&msg);
    for (int i = 0; i < m_notifiers.GetSize(); ++i) static_cast<INotifyUI*>(m_notifiers[i])->Notify(msg);
}

void CWindowManagerUI::DeliverQueuedNotifications() {
    // Each record leaves the queue before delivery, so notifications queued by a notifier go
    // behind it and are delivered in this same loop, oldest first.
    while (!m_asyncNotify.IsEmpty()) {
        UINotify* msg = static_cast<UINotify*>(m_asyncNotify[0]);
        m_asyncNotify.Remove(0);
        DeliverNotify(*msg);
        delete msg;
    }
}

// ---------------------------------------------------------------------------------------------
// Option groups

bool CWindowManagerUI::AddOptionGroup(const wchar_t* group, CControlUI* control) {
    // A group's member array is created with its first member and is then owned by the map.
    CUIPtrArray* members = static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
    if (members != nullptr) {
        // A control already in the group is not added twice, and the call reports false.
        if (members->Find(control) >= 0) return false;
        members->Add(control);
        return true;
    }
    members = new CUIPtrArray(6);
    members->Add(control);
    // If the map refuses the new group, the array is deleted and nothing is stored.
    if (!m_optionGroups.Insert(group, members)) {
        delete members;
        return false;
    }
    return true;
}

CUIPtrArray* CWindowManagerUI::GetOptionGroup(const wchar_t* group) const {
    return static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
}

void CWindowManagerUI::RemoveOptionGroup(const wchar_t* group, CControlUI* control) {
    CUIPtrArray* members = static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
    if (members == nullptr) return;
    const int index = members->Find(control);
    if (index >= 0) members->Remove(index);
    // A group is removed and its array deleted when its last member leaves, so GetOptionGroup then
    // gives null.
    if (members->IsEmpty()) {
        m_optionGroups.Remove(group);
        delete members;
    }
}

void CWindowManagerUI::RemoveAllOptionGroups() {
    for (int i = 0; i < m_optionGroups.GetSize(); ++i) {
        const wchar_t* key = m_optionGroups.GetKeyAt(i);
        // The arrays were created with new in AddOptionGroup, so each is deleted before the map is
        // resized.
        if (key != nullptr) delete static_cast<CUIPtrArray*>(m_optionGroups.Find(key));
    }
    m_optionGroups.Resize(83);
}

// ---------------------------------------------------------------------------------------------
// Resource parent and default colours

bool CWindowManagerUI::SetResourceParent(CWindowManagerUI* parent) {
    // Walks up from the proposed parent, since meeting this manager would close a loop. Example: B
    // already has parent A, and A.SetResourceParent(B) walks B, then A, finds itself and fails. A
    // null parent detaches.
    for (CWindowManagerUI* p = parent; p != nullptr; p = p->m_resourceParent) {
        if (p == this) return false;
    }
    m_resourceParent = parent;
    return true;
}

DWORD CWindowManagerUI::GetDefaultDisabledColor() const {
    // With a parent, the manager's own colour is ignored and the value comes from the top of the
    // parent chain.
    return m_resourceParent != nullptr ? m_resourceParent->GetDefaultDisabledColor() : m_defaultDisabledColor;
}

DWORD CWindowManagerUI::GetDefaultFontColor() const {
    return m_resourceParent != nullptr ? m_resourceParent->GetDefaultFontColor() : m_defaultFontColor;
}

DWORD CWindowManagerUI::GetDefaultLinkFontColor() const {
    return m_resourceParent != nullptr ? m_resourceParent->GetDefaultLinkFontColor() : m_defaultLinkFontColor;
}

DWORD CWindowManagerUI::GetDefaultLinkHoverFontColor() const {
    return m_resourceParent != nullptr ? m_resourceParent->GetDefaultLinkHoverFontColor()
                                       : m_defaultLinkHoverFontColor;
}

DWORD CWindowManagerUI::GetDefaultSelectedBkColor() const {
    return m_resourceParent != nullptr ? m_resourceParent->GetDefaultSelectedBkColor() : m_defaultSelectedBkColor;
}

// ---------------------------------------------------------------------------------------------
// Fonts

void CWindowManagerUI::MeasureFont(UIFontInfo* font) {
    // A nonzero tmHeight means the record is already measured. Before Init there is no paint DC,
    // so the record stays unmeasured and the next lookup tries again.
    if (font == nullptr || font->tm.tmHeight != 0 || m_hDcPaint == nullptr || font->hFont == nullptr) return;
    CSelectObject select(m_hDcPaint, font->hFont);
    ::GetTextMetricsW(m_hDcPaint, &font->tm);
}

UIFontInfo* CWindowManagerUI::GetDefaultFontInfo() {
    // With a resource parent, the whole chain shares the top manager's default font and this
    // manager's own default goes unused.
    if (m_resourceParent != nullptr) return m_resourceParent->GetDefaultFontInfo();
    MeasureFont(&m_defaultFont);
    return &m_defaultFont;
}

void CWindowManagerUI::SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    // The new font is made before the old one is deleted, so a failed creation keeps the previous
    // default.
    HFONT font = MakeFont(face, size, bold, underline, italic);
    if (font == nullptr) return;
    if (m_defaultFont.hFont != nullptr) ::DeleteObject(m_defaultFont.hFont);
    DescribeFont(&m_defaultFont, font, face, size, bold, underline, italic);
    MeasureFont(&m_defaultFont);
}

HFONT CWindowManagerUI::AddFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    HFONT font = MakeFont(face, size, bold, underline, italic);
    // Fonts are addressed by their position in m_fonts, so the first font added is index 0.
    if (font == nullptr) return nullptr;
    UIFontInfo* info = new UIFontInfo();
    DescribeFont(info, font, face, size, bold, underline, italic);
    MeasureFont(info);
    // If the list refuses the record, the GDI font is deleted too, so the caller never gets a
    // handle without an owner.
    if (!m_fonts.Add(info)) {
        ::DeleteObject(font);
        delete info;
        return nullptr;
    }
    return font;
}

HFONT CWindowManagerUI::GetFont(int index) {
    // An index out of range, such as -1, gives the default font instead of failing.
    if (index < 0 || index >= m_fonts.GetSize()) return GetDefaultFontInfo()->hFont;
    return static_cast<UIFontInfo*>(m_fonts[index])->hFont;
}

HFONT CWindowManagerUI::FindFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) const {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        const UIFontInfo* info = static_cast<const UIFontInfo*>(m_fonts[i]);
        // Only added fonts are compared, first this manager's and then the parent chain's. The
        // default font is not considered, so a miss gives null.
        if (info->faceName == face && info->size == size && info->bold == bold && info->underline == underline &&
            info->italic == italic) {
            return info->hFont;
        }
    }
    if (m_resourceParent != nullptr) return m_resourceParent->FindFont(face, size, bold, underline, italic);
    return nullptr;
}

UIFontInfo* CWindowManagerUI::GetFontInfo(int index) {
    // Like GetFont, an index out of range falls back to the default font's record.
    if (index < 0 || index >= m_fonts.GetSize()) return GetDefaultFontInfo();
    UIFontInfo* info = static_cast<UIFontInfo*>(m_fonts[index]);
    MeasureFont(info);
    return info;
}

UIFontInfo* CWindowManagerUI::GetFontInfoByHandle(HFONT hFont) {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        UIFontInfo* info = static_cast<UIFontInfo*>(m_fonts[i]);
        if (info->hFont == hFont) {
            MeasureFont(info);
            return info;
        }
    }
    // A handle that no manager in the chain added resolves to the default font's record, so the
    // result is never null.
    if (m_resourceParent != nullptr) return m_resourceParent->GetFontInfoByHandle(hFont);
    return GetDefaultFontInfo();
}

void CWindowManagerUI::RemoveAllFonts() {
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        UIFontInfo* info = static_cast<UIFontInfo*>(m_fonts[i]);
        // The GDI fonts are deleted with their records, so handles from GetFont or AddFont are
        // invalid afterwards.
        if (info->hFont != nullptr) ::DeleteObject(info->hFont);
        delete info;
    }
    m_fonts.Empty();
}

// ---------------------------------------------------------------------------------------------
// Images

namespace {

// The failed-image map keeps names only; each entry holds this mark.
int g_loadFailed;

}  // namespace

// Looks the name up first, then makes one load attempt. For a name in the failed map, AddImage
// returns at once and this gives null.
UIImageInfo* CWindowManagerUI::GetImageEx(const wchar_t* name, const wchar_t* type, DWORD mask) {
    if (name == nullptr) return nullptr;
    UIImageInfo* image = static_cast<UIImageInfo*>(m_images.Find(name));
    if (image != nullptr) return image;
    AddImage(name, type, mask);
    return static_cast<UIImageInfo*>(m_images.Find(name));
}

UIImageInfo* CWindowManagerUI::AddImage(const wchar_t* name, const wchar_t* type, DWORD mask) {
    // A name that failed before is refused without another load attempt until RemoveAllImages.
    if (name == nullptr || name[0] == L'\0' || m_failedImages.Find(name) != nullptr) return nullptr;
    UIImageInfo* image = nullptr;
    if (type != nullptr) {
        // With a type, the name is a decimal resource id formed from its leading digits: "128"
        // gives 128 and "12x" gives 12. A name that does not start with a digit fails without
        // being marked as failed.
        if (name[0] < L'0' || name[0] > L'9') return nullptr;
        UINT id = 0;
        for (const wchar_t* p = name; *p >= L'0' && *p <= L'9'; ++p) id = id * 10 + static_cast<UINT>(*p - L'0');
        image = CUIRenderer::LoadImage(id, type, mask);
    } else {
        image = CUIRenderer::LoadImage(name, nullptr, mask);
    }
    if (image == nullptr) {
        // Only the name matters in the failed map; the pointer to g_loadFailed just makes Find
        // return non-null.
        m_failedImages.Insert(name, &g_loadFailed);
        return nullptr;
    }
    if (type != nullptr) image->resType = type;
    image->mask = mask;
    // If the map refuses the image, it is freed at once.
    if (!m_images.Insert(name, image)) {
        CUIRenderer::FreeImage(image);
        return nullptr;
    }
    return image;
}

void CWindowManagerUI::RemoveAllImages() {
    for (int i = 0; i < m_images.GetSize(); ++i) {
        const wchar_t* key = m_images.GetKeyAt(i);
        if (key != nullptr) CUIRenderer::FreeImage(static_cast<UIImageInfo*>(m_images.Find(key)));
    }
    m_images.Resize(83);
    // Clearing the failed map as well lets names that failed before be loaded again.
    m_failedImages.Resize(83);
}

// ---------------------------------------------------------------------------------------------
// Default attribute lists

void CWindowManagerUI::AddDefaultAttributeList(const wchar_t* controlName, const wchar_t* attrList) {
    if (controlName == nullptr) return;
    // The map keeps its own copy of the list. If Insert fails, the copy is deleted and the map
    // keeps whatever it held.
    CUIString* copy = new CUIString(attrList);
    if (!m_defaultAttrLists.Insert(controlName, copy)) delete copy;
}

const wchar_t* CWindowManagerUI::GetDefaultAttributeList(const wchar_t* controlName) const {
    const CUIString* list = static_cast<const CUIString*>(m_defaultAttrLists.Find(controlName));
    // A control name without a list of its own takes the list of the nearest manager up the parent
    // chain that has one.
    if (list != nullptr) return list->GetData();
    if (m_resourceParent != nullptr) return m_resourceParent->GetDefaultAttributeList(controlName);
    return nullptr;
}

void CWindowManagerUI::RemoveAllDefaultAttributeLists() {
    for (int i = 0; i < m_defaultAttrLists.GetSize(); ++i) {
        const wchar_t* key = m_defaultAttrLists.GetKeyAt(i);
        if (key != nullptr) delete static_cast<CUIString*>(m_defaultAttrLists.Find(key));
    }
    m_defaultAttrLists.Resize(83);
}

// ---------------------------------------------------------------------------------------------
// Process-wide settings

void CWindowManagerUI::SetInstance(HINSTANCE instance) {
    Settings().instance = instance;
}

HINSTANCE CWindowManagerUI::GetInstance() {
    return Settings().instance;
}

CUIString CWindowManagerUI::GetInstancePath() {
    if (Settings().instance == nullptr) return CUIString();
    wchar_t path[MAX_PATH + 1] = {};
    // The buffer is one unit longer than the length passed, and that unit is zeroed below, so the
    // string stays terminated even when the path is cut.
    const DWORD length = ::GetModuleFileNameW(Settings().instance, path, MAX_PATH);
    if (length == 0) return CUIString();
    path[MAX_PATH] = L'\0';
    // Only the directory is kept, with its trailing backslash: a module at C:\App\demo.exe gives
    // C:\App\. A name without a backslash is returned whole.
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash != nullptr) slash[1] = L'\0';
    return CUIString(path);
}

// Resources are read from the same module as the instance.
HINSTANCE CWindowManagerUI::GetResourceInstance() {
    return Settings().instance;
}

void CWindowManagerUI::SetResourcePath(const wchar_t* path) {
    CUIString& folder = Settings().resourcePath;
    folder = path;
    const int length = folder.GetLength();
    if (length > 0) {
        const wchar_t last = folder.GetAt(length - 1);
        // A separator is appended so that names can be joined straight on: "skin" becomes "skin\",
        // while "skin/" and an empty path stay as they are.
        if (last != L'\\' && last != L'/') folder += L'\\';
    }
}

const CUIString& CWindowManagerUI::GetResourcePath() {
    return Settings().resourcePath;
}

void CWindowManagerUI::SetResourceZip(const wchar_t* zip, bool cached) {
    ProcessSettings& settings = Settings();
    // Setting the same zip with the same caching does nothing, so an open handle is not closed and
    // reopened.
    if (settings.resourceZip == zip && settings.zipCached == cached) return;
    // A cached handle is closed before the settings change. An uncached zip never gets a handle
    // here.
    if (settings.zipCached && settings.zipHandle != nullptr) {
        ZipClose(settings.zipHandle);
        settings.zipHandle = nullptr;
    }
    settings.resourceZip = zip;
    settings.zipCached = cached;
    if (cached) {
        // The zip is opened from the resource path plus its name, so SetResourcePath has to come
        // first.
        CUIString file = settings.resourcePath + settings.resourceZip;
        settings.zipHandle = ZipOpen(const_cast<wchar_t*>(file.GetData()), 0, ZIP_FILENAME);
    }
}

const CUIString& CWindowManagerUI::GetResourceZip() {
    return Settings().resourceZip;
}

bool CWindowManagerUI::IsResourceZipCached() {
    return Settings().zipCached;
}

ZipHandle* CWindowManagerUI::GetResourceZipHandle() {
    return Settings().zipHandle;
}

void CWindowManagerUI::GetHSL(short* hue, short* saturation, short* lightness) {
    // Each out-parameter may be null to skip that component.
    if (hue != nullptr) *hue = Settings().hue;
    if (saturation != nullptr) *saturation = Settings().saturation;
    if (lightness != nullptr) *lightness = Settings().lightness;
}

CUIPtrArray* CWindowManagerUI::GetPlugins() {
    // The array lives in the process settings, so callers fill or read it in place and every
    // manager sees the same list.
    return &Settings().plugins;
}

}  // namespace UIToolkit
