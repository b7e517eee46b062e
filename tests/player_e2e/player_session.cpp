#include "player_session.h"

#include "main_messages.h"
#include "standin_client.h"
#include "test_files.h"

namespace e2e {

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

void PlayerSessionTest::PrepareSession(const wchar_t* tag, std::initializer_list<const wchar_t*> dataFiles) {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    // Missing files are fine here: DeleteFileW just fails and its result is ignored.
    for (const wchar_t* name : dataFiles) ::DeleteFileW(DataFile(name).c_str());
    program = PrepareProgramFolder(tag) + L"VelaMusic.exe";
}

void PlayerSessionTest::TearDown() {
    if (!player.IsRunning()) return;
    ::PostMessageW(player.MainWindow(), VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    // This starts non-zero, so if the wait leaves it unset the exit-code check below fails.
    DWORD code = 1;
    EXPECT_TRUE(player.WaitForExit(kExitMs, &code));
    EXPECT_EQ(code, 0u);
}

void PlayerSessionTest::Start() {
    ASSERT_TRUE(player.Start(program, L"", testfiles::FreshDir(L"cwd")));
    main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // The tree shows the two local playlists once the view is shown (and laid out, so that the
    // clicks that follow find its controls).
    RECT tree = {};
    ASSERT_TRUE(ShowMyMusic(program, main, 2, &tree))
        << "the tree shows " << Describe(DrawnRows(main, tree, 8, 120, TreeText));
}

void PlayerSessionTest::Press(const wchar_t* button) {
    ASSERT_TRUE(ClickControl(program, kMainLayout, main, button, kMyMusicShown));
}

void PlayerSessionTest::DoubleClickRow(int rows, int row) {
    RECT rc = {};
    ASSERT_TRUE(ListRowRect(program, kMainLayout, main, L"ListPlayList", rows, row, rc, kMyMusicShown));
    DoubleClickAt(main, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void PlayerSessionTest::ClickSlider(const wchar_t* slider, double fraction) {
    RECT rc = {};
    ASSERT_TRUE(ControlRect(program, kMainLayout, main, slider, rc, kMyMusicShown));
    // Maps the fraction onto the span the thumb's centre can travel. For left 100, right 300 and a
    // 12-pixel thumb, 0.5 gives 100 + 6 + 94 = 200, 0 gives 106 and 1 gives 294.
    const int x = rc.left + kSliderThumb / 2 + static_cast<int>((rc.right - rc.left - kSliderThumb) * fraction + 0.5);
    ClickAt(main, x, (rc.top + rc.bottom) / 2);
}

}  // namespace e2e
