// The player's main window as the end-to-end tests of the music list drive it: the layout, the
// "my music" view, the data files, and a fixture that starts the player with the default playlist
// shown and ends it (as the tray menu's "exit" does) after each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "player_driver.h"

namespace e2e {

// The main window's layout resource, and the change that shows its "my music" view.
const WORD kMainLayout = 205;
const std::vector<LayoutChange> kMyMusicShown = {{L"VLMyMusic", L"visible", L"true"}};
// How long an exit may take; the width of the sliders' thumb.
const DWORD kExitMs = 30000;
const int kSliderThumb = 12;

// A file of the player's data folder.
std::wstring DataFile(const wchar_t* name);

class PlayerSessionTest : public ::testing::Test {
protected:
    // Empties the stand-in's state and the data files named, and copies the player into a program
    // folder of the tag's name.
    void PrepareSession(const wchar_t* tag, std::initializer_list<const wchar_t*> dataFiles);
    // Ends a player the test left running, as the tray menu's "exit" does: it must end in time,
    // with code 0.
    void TearDown() override;

    // Starts the player (nobody signed in) and shows the default playlist.
    void Start();
    void Press(const wchar_t* button);
    // Double-clicks a row of the playlist that shows that many rows.
    void DoubleClickRow(int rows, int row);
    // Clicks a horizontal slider where its value is the fraction of its range.
    void ClickSlider(const wchar_t* slider, double fraction);

    std::wstring program;
    PlayerProcess player;
    HWND main = nullptr;
};

}  // namespace e2e
