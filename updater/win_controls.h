// Thin wrappers over the standard controls that the updater's dialog touches. They refer to
// windows that the dialog owns; they own nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// Holds a window handle the dialog owns; Attach only copies the handle, and nothing here ever
// destroys the window.
class CWndRef {
public:
    void Attach(HWND hwnd) { hwnd_ = hwnd; }
    HWND GetSafeHwnd() const { return hwnd_; }
    void EnableWindow(bool enable) { ::EnableWindow(hwnd_, enable ? TRUE : FALSE); }

protected:
    // SendMessageW returns only after the control has handled the message, so each wrapper gets
    // its result directly.
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) const { return SendMessageW(hwnd_, message, w, l); }

private:
    HWND hwnd_ = nullptr;
};

class CButton : public CWndRef {};

class CComboBox : public CWndRef {
public:
    int AddString(const std::wstring& text) {
        // The control copies the text and returns the new item's index, or a negative error code.
        return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int DeleteString(int index) { return static_cast<int>(Send(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    void SetCurSel(int index) { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
    void SetItemDataPtr(int index, void* data) {
        Send(CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(data));
    }
    // CB_ERR is -1, so item data of -1 also comes back as null.
    void* GetItemDataPtr(int index) const {
        LRESULT r = Send(CB_GETITEMDATA, static_cast<WPARAM>(index));
        return r == CB_ERR ? nullptr : reinterpret_cast<void*>(r);
    }
};

class CListBox : public CWndRef {
public:
    int AddString(const std::wstring& text) {
        // In a sorted list box the returned index need not be the last line.
        return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void SetItemData(int index, DWORD_PTR data) {
        Send(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    }
    // In a single-selection list box, selecting a line scrolls it into view.
    void SetCurSel(int index) { Send(LB_SETCURSEL, static_cast<WPARAM>(index)); }
    // Turning redraw back on does not repaint by itself; the window must still be invalidated.
    void SetRedraw(bool redraw) { Send(WM_SETREDRAW, redraw ? TRUE : FALSE); }
};

class CProgressCtrl : public CWndRef {
public:
    // The 32-bit message, so ranges are not limited to 16 bits.
    void SetRange(int low, int high) { Send(PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high)); }
    void SetPos(int pos) { Send(PBM_SETPOS, static_cast<WPARAM>(pos)); }
};
