// The driver of the end-to-end tests against a window of this test on a thread of its own, whose
// handlers can be held up at will: what a wait for a paint does and does not say about input
// posted just before, how a click's result is read, and where a click is delivered.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "player_driver.h"

using namespace e2e;

namespace {

const COLORREF kBackground = RGB(255, 255, 255);
const COLORREF kBar = RGB(255, 0, 0);
const RECT kBarRect = {20, 50, 180, 70};
const RECT kChildRect = {20, 120, 180, 160};

int BarPixel(BYTE r, BYTE g, BYTE b) { return r == 255 && g == 0 && b == 0 ? 1 : 0; }

// A white window that draws a red bar once a click has been taken. Its thread can be kept busy
// with a posted message (WM_APP) until a message is sent to it, and its click's handler can be
// held until released: as the player's thread is busy when input comes, and a slow handler.
class TestWindow {
public:
    TestWindow() {
        m_entered = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_release = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
        HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, created] { Run(created); });
        ::WaitForSingleObject(created, 10000);
        ::CloseHandle(created);
    }
    ~TestWindow() {
        ::SetEvent(m_release);
        if (m_window != nullptr) ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
        ::CloseHandle(m_entered);
        ::CloseHandle(m_release);
    }

    HWND Window() const { return m_window; }
    HWND Child() const { return m_child; }
    bool Clicked() const { return m_clicked; }
    bool ChildClicked() const { return m_childClicked; }

    // Keeps the window's thread busy until a message is sent to it.
    void KeepBusyUntilSentTo() {
        ::PostMessageW(m_window, WM_APP, 0, 0);
        ::WaitForSingleObject(m_entered, 10000);
    }
    void HoldClicks() { ::ResetEvent(m_release); }
    void ReleaseClicks() { ::SetEvent(m_release); }

    // Whether the screen shows the window white where the bar goes.
    bool ShowsNoBar() const {
        const std::vector<DWORD> pixels = ClientPixels(m_window, kBarRect);
        if (pixels.empty()) return false;
        for (DWORD pixel : pixels) {
            if (pixel != 0xFFFFFF) return false;
        }
        return true;
    }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            self = static_cast<TestWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (self == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);
        return self->Handle(hWnd, message, wParam, lParam);
    }

    LRESULT Handle(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_APP: {
            ::SetEvent(m_entered);
            const DWORD start = ::GetTickCount();
            while ((LOWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0 && ::GetTickCount() - start < 10000) {
                ::Sleep(1);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            ::WaitForSingleObject(m_release, 10000);
            if (hWnd == m_child) {
                m_childClicked = true;
            } else {
                m_clicked = true;
                ::InvalidateRect(hWnd, nullptr, FALSE);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps = {};
            HDC dc = ::BeginPaint(hWnd, &ps);
            RECT client = {};
            ::GetClientRect(hWnd, &client);
            HBRUSH background = ::CreateSolidBrush(kBackground);
            ::FillRect(dc, &client, background);
            ::DeleteObject(background);
            if (hWnd == m_window && m_clicked) {
                HBRUSH bar = ::CreateSolidBrush(kBar);
                ::FillRect(dc, &kBarRect, bar);
                ::DeleteObject(bar);
            }
            ::EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            ::DestroyWindow(hWnd);
            return 0;
        case WM_DESTROY:
            if (hWnd == m_window) ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hWnd, message, wParam, lParam);
        }
    }

    void Run(HANDLE created) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelaDriverTestWindow";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassW(&wc);
        m_window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 100,
                                     100, 200, 200, nullptr, nullptr, wc.hInstance, this);
        m_child = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, kChildRect.left, kChildRect.top,
                                    kChildRect.right - kChildRect.left, kChildRect.bottom - kChildRect.top, m_window,
                                    nullptr, wc.hInstance, this);
        ::SetEvent(created);
        if (m_window == nullptr) return;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::UnregisterClassW(wc.lpszClassName, wc.hInstance);
    }

    std::thread m_thread;
    HANDLE m_entered = nullptr;
    HANDLE m_release = nullptr;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
    std::atomic<bool> m_clicked{false};
    std::atomic<bool> m_childClicked{false};
};

// The race that made the account tests read 0 rows of the tree: the window's thread is busy as
// the click is posted, the wait for a paint sends its message, which is answered ahead of the
// posted click, and finds nothing to paint. The screen still shows the window as it was before
// the click. What the click brings is read by waiting until the screen shows it.
TEST(PlayerDriver, AWaitForAPaintCanEndBeforeAPostedClickIsTakenWhatTheClickBringsIsWaitedFor) {
    TestWindow test;
    ASSERT_NE(test.Window(), nullptr);
    ASSERT_TRUE(WaitUntilPainted(test.Window()));
    ASSERT_TRUE(WaitFor([&] { return test.ShowsNoBar(); }, 10000)) << "the window did not show";

    test.HoldClicks();
    test.KeepBusyUntilSentTo();
    const LPARAM at = MAKELPARAM(100, 60);
    ::PostMessageW(test.Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(test.Window(), WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(WaitUntilPainted(test.Window()));
    EXPECT_FALSE(test.Clicked()) << "the sent message was answered after the posted click";
    EXPECT_TRUE(DrawnRows(test.Window(), kBarRect, 0, 160, BarPixel).empty());

    test.ReleaseClicks();
    std::vector<int> rows;
    EXPECT_TRUE(WaitForDrawnRows(test.Window(), kBarRect, 0, 160, BarPixel,
                                 [](const std::vector<int>& now) { return now.size() == 1; }, rows))
        << Describe(rows);
    EXPECT_TRUE(test.Clicked());
}

// A click where the window shows a child window goes to that child, in its own coordinates, as
// the system delivers it; elsewhere to the window.
TEST(PlayerDriver, AClickGoesToTheShownChildWindowAtItsPoint) {
    TestWindow test;
    ASSERT_NE(test.Child(), nullptr);
    ClickAt(test.Window(), (kChildRect.left + kChildRect.right) / 2, (kChildRect.top + kChildRect.bottom) / 2);
    EXPECT_TRUE(WaitFor([&] { return test.ChildClicked(); }, 10000));
    EXPECT_FALSE(test.Clicked());
    ClickAt(test.Window(), 100, 60);
    EXPECT_TRUE(WaitFor([&] { return test.Clicked(); }, 10000));
}

}  // namespace
