// Buttons and options: attributes, state images and text colours in an off-screen DIB, clicks
// from synthesized mouse and key messages, check boxes and radio groups.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "button.h"
#include "controls_test_support.h"
#include "ui_event.h"

using namespace UIToolkit;
using namespace ctltest;

namespace {

using Texts = std::vector<std::wstring>;

// ---- Attributes and classes ----

TEST(ButtonAttributes, TextColours) {
    // focusedtextcolor is accepted with or without a leading "#": "FF123456" reads as 0xFF123456.
    CButtonUI button;
    button.SetAttribute(L"hottextcolor", L"#FF00FF00");
    button.SetAttribute(L"focusedtextcolor", L"FF123456");
    button.SetAttribute(L"textcolor", L"#FF0000FF");   // the label's
    EXPECT_EQ(button.GetHotTextColor(), 0xFF00FF00u);
    EXPECT_EQ(button.GetFocusedTextColor(), 0xFF123456u);
    EXPECT_EQ(button.GetTextColor(), 0xFF0000FFu);
}

TEST(ButtonClasses, NamesInterfacesAndFlags) {
    CButtonUI button;
    COptionUI option;
    EXPECT_STREQ(button.GetClassName(), L"ButtonUI");
    EXPECT_STREQ(option.GetClassName(), L"OptionUI");
    EXPECT_EQ(button.GetInterface(L"Button"), &button);
    // GetInterface answers the class's own name and its bases' names with the matching base
    // subobject, and null for a name outside its chain, such as "Option" on a plain button.
    EXPECT_EQ(button.GetInterface(L"Label"), static_cast<CLabelUI*>(&button));
    EXPECT_EQ(button.GetInterface(L"Option"), nullptr);
    EXPECT_EQ(option.GetInterface(L"Option"), &option);
    EXPECT_EQ(option.GetInterface(L"Button"), static_cast<CButtonUI*>(&option));
    EXPECT_EQ(option.GetInterface(L"Control"), static_cast<CControlUI*>(&option));

    EXPECT_EQ(button.GetControlFlags(), static_cast<UINT>(UIFLAG_TABSTOP | UIFLAG_SETCURSOR));
    button.SetEnabled(false);
    // Disabling takes away UIFLAG_SETCURSOR but keeps UIFLAG_TABSTOP, and Activate refuses a
    // disabled button.
    EXPECT_EQ(button.GetControlFlags(), static_cast<UINT>(UIFLAG_TABSTOP));
    EXPECT_FALSE(button.Activate());
}

TEST(OptionAttributes, GroupAndSelected) {
    rendertest::ManagerFixture fixture;
    COptionUI option;
    // The option needs a manager before "group" is set, since the groups live in the manager.
    option.SetManager(&fixture.manager(), nullptr, false);
    option.SetAttribute(L"group", L"g");
    option.SetAttribute(L"selected", L"true");
    const CUIPtrArray* group = fixture.manager().GetOptionGroup(L"g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSize(), 1);
    EXPECT_EQ(group->GetAt(0), static_cast<CControlUI*>(&option));
    EXPECT_TRUE(option.IsSelected());
    // "selected" is read as true only from "true": "yes" deselects the option.
    option.SetAttribute(L"selected", L"yes");
    EXPECT_FALSE(option.IsSelected());
}

// ---- State images and text colours ----

class ButtonPaint : public ::testing::Test {
protected:
    // Each image is a 4x4 solid colour in ARGB. Tests compare the painted pixels as 0xRRGGBB,
    // without alpha.
    void SetUp() override {
        bench.SolidImage(L"red.png", 4, 4, 0xFFFF0000);
        bench.SolidImage(L"green.png", 4, 4, 0xFF00FF00);
        bench.SolidImage(L"blue.png", 4, 4, 0xFF0000FF);
        bench.SolidImage(L"gray.png", 4, 4, 0xFF808080);
        bench.SolidImage(L"black.png", 4, 4, 0xFF000000);
    }

    // (100, 20) is the middle of the 200x40 bench, where every test places its control.
    uint32_t Centre() { return bench.Pixel(100, 20); }
    // The event goes straight to HandleEvent, with the bench centre as the default point, so no
    // manager routing or capture is involved.
    void Fire(CControlUI* control, int type, POINT pt = POINT{100, 20}) {
        UIEvent event = uitest::MakeEvent(type, nullptr, pt);
        control->HandleEvent(event);
    }

    PaintBench bench{200, 40};
};

enum class Look { Normal, Hot, HotAndPushed, Focused, Disabled };

struct StateCase {
    const char* name;
    // Every case sets a normal image (red); these flags add the other state images, so a false
    // flag tests the fallback to normal.
    bool hot, pushed, focused, disabled;   // which state images are set (normal is red)
    Look look;
    uint32_t expected;
};

class ButtonStateImage : public ButtonPaint, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonStateImage, PicksTheImageOfTheState) {
    const StateCase& c = GetParam();
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetAttribute(L"normalimage", L"red.png");
    // The corner insets of 1 px still leave the centre pixel green.
    if (c.hot) button->SetAttribute(L"hotimage", L"file='green.png' corner='1,1,1,1'");
    if (c.pushed) button->SetAttribute(L"pushedimage", L"blue.png");
    if (c.focused) button->SetAttribute(L"focusedimage", L"black.png");
    if (c.disabled) button->SetAttribute(L"disabledimage", L"gray.png");
    switch (c.look) {
        case Look::Normal: break;
        case Look::Hot: Fire(button, UIEVENT_MOUSEENTER); break;
        case Look::HotAndPushed:
            Fire(button, UIEVENT_MOUSEENTER);
            Fire(button, UIEVENT_BUTTONDOWN);
            break;
        case Look::Focused: Fire(button, UIEVENT_SETFOCUS); break;
        case Look::Disabled: button->SetEnabled(false); break;
    }
    bench.Paint();
    EXPECT_EQ(Centre(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonStateImage,
    ::testing::Values(StateCase{"normal", true, true, true, true, Look::Normal, 0xFF0000},
                      StateCase{"hot", true, true, true, true, Look::Hot, 0x00FF00},
                      StateCase{"pushed", true, true, true, true, Look::HotAndPushed, 0x0000FF},
                      // No pushed image: the empty pushed image falls through to the normal one.
                      StateCase{"pushed without image", true, false, true, true, Look::HotAndPushed, 0xFF0000},
                      StateCase{"focused", true, true, true, true, Look::Focused, 0x000000},
                      StateCase{"disabled", true, true, true, true, Look::Disabled, 0x808080},
                      StateCase{"disabled without image", true, true, true, false, Look::Disabled, 0xFF0000}));

TEST_F(ButtonPaint, SwapTwiceRestoresTheFirstLook) {
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetNormalImage(L"red.png");
    button->SetHotImage(L"green.png");
    button->SetPushedImage(L"blue.png");
    // Normal, hot and pushed looks, in this order.
    auto looks = [&]() {
        std::vector<uint32_t> seen;
        Fire(button, UIEVENT_MOUSELEAVE);
        bench.Paint();
        seen.push_back(Centre());
        Fire(button, UIEVENT_MOUSEENTER);
        bench.Paint();
        seen.push_back(Centre());
        Fire(button, UIEVENT_BUTTONDOWN);
        bench.Paint();
        seen.push_back(Centre());
        Fire(button, UIEVENT_BUTTONUP, POINT{-1, -1});   // released outside: no click
        return seen;
    };
    const std::vector<uint32_t> first = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    EXPECT_EQ(looks(), first);
    button->SwapStateImages();
    // The former pushed image is the normal one, the former normal one is pushed, no hot image.
    EXPECT_EQ(looks(), (std::vector<uint32_t>{0x0000FFu, 0x0000FFu, 0xFF0000u}));
    // A second swap brings back green for hot, so the hot image is kept aside and not lost.
    button->SwapStateImages();
    EXPECT_EQ(looks(), first);
}

TEST_F(ButtonPaint, ImageThatCannotBeDrawnIsDroppedForGood) {
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetNormalImage(L"red.png");
    button->SetHotImage(L"green.png");
    Fire(button, UIEVENT_MOUSEENTER);
    // The hot button with a null DC fails to draw, and the failure drops both images: the next
    // paint shows only the white bench background.
    button->Paint(nullptr, RECT{0, 0, 200, 40});   // no DC: drawing reports failure
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFFFFFFu) << "hot and normal images are gone";
    // A missing file only draws nothing: the button keeps the name, and the manager does not look
    // for the file again until it lets go of its images.
    button->SetNormalImage(L"late.png");
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFFFFFFu);
    bench.SolidImage(L"late.png", 4, 4, 0xFF0000FF);
    Fire(button, UIEVENT_MOUSELEAVE);
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFFFFFFu);
    // Clearing the manager's images makes it look for late.png again, which now exists, so the
    // centre turns blue.
    bench.fixture.manager().RemoveAllImages();
    bench.Paint();
    EXPECT_EQ(Centre(), 0x0000FFu);
}

struct ColourCase {
    const char* name;
    Look look;
    // Predicate for one ink colour; the test counts the pixels that pass it.
    bool (*ink)(uint32_t);
};

class ButtonTextColour : public ButtonPaint, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ButtonTextColour, StateColours) {
    const ColourCase& c = GetParam();
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    // Six wide letters give well over the 10 pixels of ink the check needs.
    button->SetText(L"WWWWWW");
    button->SetAttribute(L"textcolor", L"#FF000000");
    button->SetAttribute(L"hottextcolor", L"#FF00B000");
    button->SetAttribute(L"pushedtextcolor", L"FF0000FF");
    button->SetAttribute(L"disabledtextcolor", L"#FFFF0000");
    switch (c.look) {
        case Look::Normal: break;
        case Look::Hot: Fire(button, UIEVENT_MOUSEENTER); break;
        case Look::HotAndPushed:
            Fire(button, UIEVENT_MOUSEENTER);
            Fire(button, UIEVENT_BUTTONDOWN);
            break;
        case Look::Focused: Fire(button, UIEVENT_SETFOCUS); break;
        case Look::Disabled:
            // Hovering first shows that the disabled colour wins over the hot one.
            Fire(button, UIEVENT_MOUSEENTER);
            button->SetEnabled(false);
            break;
    }
    bench.Paint();
    EXPECT_GT(bench.Count(RECT{0, 0, 200, 40}, c.ink), 10) << c.name;
}

INSTANTIATE_TEST_SUITE_P(States, ButtonTextColour,
                         ::testing::Values(ColourCase{"normal", Look::Normal, IsDarkInk},
                                           ColourCase{"hot", Look::Hot, IsGreenInk},
                                           ColourCase{"pushed", Look::HotAndPushed, IsBlueInk},
                                           // No focused colour set: the text colour.
                                           ColourCase{"focused", Look::Focused, IsDarkInk},
                                           ColourCase{"disabled", Look::Disabled, IsRedInk}));

TEST_F(ButtonPaint, DisablingClearsEveryStateBit) {
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetNormalImage(L"red.png");
    button->SetHotImage(L"green.png");
    button->SetPushedImage(L"blue.png");
    Fire(button, UIEVENT_MOUSEENTER);
    Fire(button, UIEVENT_BUTTONDOWN);
    bench.Paint();
    EXPECT_EQ(Centre(), 0x0000FFu);
    // Disable then enable: hot and pushed are both cleared, so the red normal image shows again.
    button->SetEnabled(false);
    button->SetEnabled(true);
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFF0000u) << "hot or pushed survived the disabling";
    // Disabled: neither hover nor press sets anything.
    button->SetEnabled(false);
    Fire(button, UIEVENT_MOUSEENTER);
    Fire(button, UIEVENT_BUTTONDOWN);
    // The hover and press sent while disabled left no state behind after enabling.
    button->SetEnabled(true);
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFF0000u);
}

TEST_F(ButtonPaint, TextIsCentredOnOneLine) {
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetTextColor(0xFF000000);
    // The line break is not honoured: the ink is at most one font line high and centred within 3
    // px of (100, 20).
    button->SetText(L"WW\nWW");
    bench.Paint();
    const RECT ink = bench.Box(RECT{0, 0, 200, 40}, IsDarkInk);
    const int lineHeight = bench.fixture.manager().GetDefaultFontInfo()->tm.tmHeight;
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 3);
    EXPECT_LE(ink.bottom - ink.top, lineHeight);
    // "align" is the label's.
    button->SetAttribute(L"align", L"left");
    bench.Paint();
    // With left alignment the ink starts within the first 10 px.
    EXPECT_LT(bench.Box(RECT{0, 0, 200, 40}, IsDarkInk).left, 10);
}

TEST_F(ButtonPaint, EstimateSizeFromDefaultFont) {
    CButtonUI* button = bench.Take(new CButtonUI, RECT{0, 0, 200, 40});
    button->SetFixedWidth(50);
    const int fontHeight = bench.fixture.manager().GetDefaultFontInfo()->tm.tmHeight;
    // Without a fixed height the height is the default font's height plus 8: a 16 px font gives
    // 24. The width is the fixed width.
    EXPECT_EQ(button->EstimateSize(SIZE{300, 300}).cy, fontHeight + 8);
    EXPECT_EQ(button->EstimateSize(SIZE{300, 300}).cx, 50);
    button->SetFixedHeight(24);
    EXPECT_EQ(button->EstimateSize(SIZE{300, 300}).cy, 24);
}

// ---- Option painting ----

TEST_F(ButtonPaint, OptionSelectedImageAndForeImage) {
    COptionUI* option = bench.Take(new COptionUI, RECT{0, 0, 200, 40});
    option->SetNormalImage(L"red.png");
    option->SetPushedImage(L"blue.png");
    option->SetSelectedImage(L"green.png");
    // The fore image covers only (0,0)-(10,10), so (5,5) is black in both the unselected and the
    // selected look.
    option->SetForeImage(L"file='black.png' dest='0,0,10,10'");
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFF0000u);
    EXPECT_EQ(bench.Pixel(5, 5), 0x000000u);
    option->SetSelected(true);
    bench.Paint();
    EXPECT_EQ(Centre(), 0x00FF00u);
    EXPECT_EQ(bench.Pixel(5, 5), 0x000000u);
    // An option never shows as pushed.
    option->SetSelected(false);
    // A press on an unselected option leaves the red normal image, not blue.
    Fire(option, UIEVENT_BUTTONDOWN);
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFF0000u);
}

TEST_F(ButtonPaint, OptionSelectedTextColourAppliesWhileSelectedOnly) {
    COptionUI* option = bench.Take(new COptionUI, RECT{0, 0, 200, 40});
    option->SetTextColor(0xFFFF0000);
    option->SetSelectedTextColor(0xFF0000FF);
    option->SetSelected(true);
    // Paints once with empty text while selected, before the text is set.
    bench.Paint();   // empty text while selected
    option->SetText(L"WWWWWW");
    bench.Paint();
    EXPECT_GT(bench.Count(RECT{0, 0, 200, 40}, IsBlueInk), 10);
    option->SetSelected(false);
    bench.Paint();
    EXPECT_GT(bench.Count(RECT{0, 0, 200, 40}, IsRedInk), 10);
    EXPECT_EQ(bench.Count(RECT{0, 0, 200, 40}, IsBlueInk), 0);
    // Selection changes only the colour used to paint; GetTextColor still answers the normal
    // colour.
    EXPECT_EQ(option->GetTextColor(), 0xFFFF0000u);
}

TEST_F(ButtonPaint, OptionWithUnsetTextColourFallsBackToTheDefault) {
    COptionUI* option = bench.Take(new COptionUI, RECT{0, 0, 200, 40});
    option->SetText(L"WWWWWW");
    option->SetSelectedTextColor(0xFF0000FF);
    option->SetSelected(true);
    bench.Paint();
    EXPECT_GT(bench.Count(RECT{0, 0, 200, 40}, IsBlueInk), 10);
    option->SetSelected(false);
    bench.Paint();
    // With no text colour set, deselected text is drawn in the default dark colour.
    EXPECT_GT(bench.Count(RECT{0, 0, 200, 40}, IsDarkInk), 10);
    EXPECT_EQ(bench.Count(RECT{0, 0, 200, 40}, IsBlueInk), 0);
}

TEST_F(ButtonPaint, DisabledOptionKeepsOnlyItsSelection) {
    COptionUI* option = bench.Take(new COptionUI, RECT{0, 0, 200, 40});
    option->SetNormalImage(L"red.png");
    option->SetHotImage(L"green.png");
    option->SetSelected(true);
    Fire(option, UIEVENT_MOUSEENTER);
    Fire(option, UIEVENT_BUTTONDOWN);
    // Disable then enable clears hot and pushed but not the selection. With no selected image the
    // selected option shows red.
    option->SetEnabled(false);
    option->SetEnabled(true);
    bench.Paint();
    EXPECT_EQ(Centre(), 0xFF0000u) << "still hot";
    EXPECT_TRUE(option->IsSelected());
}

TEST(OptionGroups, MovingToAnotherManagerLeavesTheOldGroup) {
    rendertest::ManagerFixture first;
    rendertest::ManagerFixture second;
    COptionUI* option = new COptionUI;
    option->SetManager(&first.manager(), nullptr, false);
    option->SetGroup(L"g");
    ASSERT_NE(first.manager().GetOptionGroup(L"g"), nullptr);
    // With the third argument true the option leaves "g" of the first manager, whose empty group
    // is then gone, and joins "g" of the second.
    option->SetManager(&second.manager(), nullptr, true);
    EXPECT_EQ(first.manager().GetOptionGroup(L"g"), nullptr);
    ASSERT_NE(second.manager().GetOptionGroup(L"g"), nullptr);
    // Deleting the option takes it out of the group; the group, now empty, is gone.
    delete option;
    EXPECT_EQ(second.manager().GetOptionGroup(L"g"), nullptr);
}

TEST(OptionGroups, ChangingTheGroupMovesBetweenGroups) {
    rendertest::ManagerFixture fixture;
    COptionUI option;
    option.SetManager(&fixture.manager(), nullptr, false);
    option.SetGroup(L"a");
    option.SetGroup(L"b");
    EXPECT_EQ(fixture.manager().GetOptionGroup(L"a"), nullptr);
    ASSERT_NE(fixture.manager().GetOptionGroup(L"b"), nullptr);
    // An empty group name takes the option out of every group.
    option.SetGroup(L"");
    EXPECT_EQ(fixture.manager().GetOptionGroup(L"b"), nullptr);
}

// ---- Mouse and keys on a shown window ----

const uint32_t kNormal = 0xFF0000;   // red
const uint32_t kHot = 0x00FF00;      // green
const uint32_t kPushed = 0x0000FF;   // blue

class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Called before any control is added.
        ParkCursor();
        window.AddImage(L"red.png", 0xFFFF0000);
        window.AddImage(L"green.png", 0xFF00FF00);
        window.AddImage(L"blue.png", 0xFF0000FF);
    }

    // The name shows in the recorder's notes as "type:name", e.g. "click:ok". Each control is
    // 80x30: one at (10, 10) covers x 10 to 90 and y 10 to 40, so (50, 25) is inside and (200,
    // 150) outside.
    template <class T>
    T* AddNamed(T* control, const wchar_t* name, int x, int y) {
        control->SetName(name);
        return window.Add(control, x, y, 80, 30);
    }

    // A button whose look tells its state: red normal, green hot, blue pushed.
    CButtonUI* AddLooking(const wchar_t* name, int x, int y) {
        CButtonUI* button = AddNamed(new CButtonUI, name, x, y);
        button->SetNormalImage(L"red.png");
        button->SetHotImage(L"green.png");
        button->SetPushedImage(L"blue.png");
        return button;
    }
    // Paints the window and reads the pixel at the control's centre.
    uint32_t Look(CControlUI* control) {
        const RECT& rc = control->GetPos();
        return window.PaintedPixel(control, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    ControlWindow window{400, 200};
};

TEST_F(ButtonWindow, ClickOnlyWhenReleasedInside) {
    CButtonUI* button = AddLooking(L"ok", 10, 10);
    window.Click(50, 25);
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:ok"}));
    window.recorder.Clear();

    // Press inside, out, release outside: nothing.
    window.Move(50, 25);
    window.Down(50, 25);
    EXPECT_EQ(Look(button), kPushed);
    // While pressed, moving out shows the normal look; moving back in (below) shows pushed again.
    window.Move(200, 150);
    EXPECT_EQ(Look(button), kNormal);
    window.Up(200, 150);
    EXPECT_TRUE(window.recorder.notes.empty());

    // Press inside, out and back, release inside: one click.
    window.Move(50, 25);
    window.Down(50, 25);
    window.Move(200, 150);
    window.Move(60, 20);
    EXPECT_EQ(Look(button), kPushed);
    window.Up(60, 20);
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:ok"}));
    // After the release inside, the cursor is still over the button, so it shows hot.
    EXPECT_EQ(Look(button), kHot);
    window.recorder.Clear();

    // Pressed elsewhere and released on the button: nothing.
    window.Move(200, 150);
    window.Down(200, 150);
    window.Move(50, 25);
    window.Up(50, 25);
    EXPECT_TRUE(window.recorder.notes.empty());

    // A double click is one more press.
    window.DoubleClick(50, 25);
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:ok", L"click:ok"}));
}

TEST_F(ButtonWindow, HoverFollowsEnterAndLeave) {
    CButtonUI* button = AddLooking(L"ok", 10, 10);
    window.Move(50, 25);
    EXPECT_EQ(Look(button), kHot);
    window.Move(200, 150);
    EXPECT_EQ(Look(button), kNormal);
    window.Move(50, 25);
    window.Leave();
    EXPECT_EQ(Look(button), kNormal);
}

TEST_F(ButtonWindow, SpaceAndReturnClickTheFocusedButton) {
    CButtonUI* button = AddNamed(new CButtonUI, L"ok", 10, 10);
    button->SetFocus();
    ASSERT_EQ(window.manager().GetFocus(), button);
    window.Key(VK_SPACE);
    window.Key(VK_RETURN);
    // 'A' sends nothing: only space and return click.
    window.Key('A');
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:ok", L"click:ok"}));
    window.recorder.Clear();
    button->SetEnabled(false);
    window.Key(VK_SPACE);
    EXPECT_TRUE(window.recorder.notes.empty());
    // Activate on a hidden button sends nothing either.
    button->SetEnabled(true);
    button->SetVisible(false);
    EXPECT_FALSE(button->Activate());
    EXPECT_TRUE(window.recorder.notes.empty());
}

TEST_F(ButtonWindow, DisabledOrMouseDisabledButtonSendsNoClick) {
    CButtonUI* disabled = AddNamed(new CButtonUI, L"off", 10, 10);
    CButtonUI* deaf = AddNamed(new CButtonUI, L"deaf", 10, 60);
    disabled->SetEnabled(false);
    // A button with mouse input disabled at (10, 60) takes the click at (50, 75) and, like the
    // disabled one, reports nothing.
    deaf->SetMouseEnabled(false);
    window.Click(50, 25);
    window.Click(50, 75);
    EXPECT_TRUE(window.recorder.notes.empty());
}

TEST_F(ButtonWindow, ContextMenuOnlyWithTheMenuFlag) {
    CButtonUI* button = AddNamed(new CButtonUI, L"ok", 10, 10);
    window.RightClick(50, 25);
    EXPECT_TRUE(window.recorder.notes.empty());
    // A right click sends "menu" only after the context menu is enabled; a right click never
    // reports "click".
    button->SetContextMenuEnabled(true);
    window.RightClick(50, 25);
    ASSERT_EQ(window.recorder.Texts(), (Texts{L"menu:ok"}));
}

TEST_F(ButtonWindow, PressEndsWhenTheManagerDropsTheClick) {
    CButtonUI* first = AddLooking(L"first", 10, 10);
    AddNamed(new CButtonUI, L"second", 10, 60);
    // Left press on the first, then a right click on the second takes the click away: the
    // first never sees its release.
    window.Move(50, 25);
    window.Down(50, 25);
    window.Move(50, 75);
    // The right click on the second button ends the first button's press, so the later release
    // reports no click.
    window.RightClick(50, 75);
    window.Up(50, 75);
    window.Move(50, 25);
    // The failure message names what went wrong: a press that is still drawn.
    EXPECT_EQ(Look(first), kHot) << "still drawn pushed";
    window.Move(200, 150);
    window.Up(200, 150);
    EXPECT_TRUE(window.recorder.notes.empty());

    // A right click on the pressed button itself ends the press too.
    window.Move(50, 25);
    window.Down(50, 25);
    EXPECT_EQ(Look(first), kPushed);
    // A right click on the pressed button itself also ends the press and leaves it hot.
    window.RightClick(50, 25);
    EXPECT_EQ(Look(first), kHot);
    window.Up(50, 25);
    EXPECT_TRUE(window.recorder.notes.empty());
}

// A form that opens a modal loop from its click handler sees the button released already.
class LookAtClick : public INotifyUI {
public:
    // m_look is called from inside the click notification, to read the button's look at that
    // moment.
    explicit LookAtClick(std::function<uint32_t()> look) : m_look(std::move(look)) {}
    void Notify(UINotify& msg) override {
        if (msg.type == L"click") seen = m_look();
    }
    // 0xFFFFFFFF cannot be a 0xRRGGBB pixel, so this value means no click arrived.
    uint32_t seen = 0xFFFFFFFF;

private:
    std::function<uint32_t()> m_look;
};

TEST_F(ButtonWindow, ButtonIsReleasedWhenClickIsReported) {
    CButtonUI* button = AddLooking(L"ok", 10, 10);
    LookAtClick probe([&]() { return Look(button); });
    window.manager().AddNotifier(&probe);
    window.Click(50, 25);
    // The probe sees hot, not pushed: the pushed state is cleared before "click" is sent.
    EXPECT_EQ(probe.seen, kHot) << "drawn pushed while the click is handled";
}

TEST_F(ButtonWindow, UngroupedOptionToggles) {
    COptionUI* check = AddNamed(new COptionUI, L"check", 10, 10);
    window.Click(50, 25);
    EXPECT_TRUE(check->IsSelected());
    window.Click(50, 25);
    EXPECT_FALSE(check->IsSelected());
    // Each click sends "click" then "selectchanged", and an ungrouped option flips its selection
    // both ways.
    EXPECT_EQ(window.recorder.Texts(),
              (Texts{L"click:check", L"selectchanged:check", L"click:check", L"selectchanged:check"}));
    window.recorder.Clear();
    check->SetFocus();
    // Space on the focused option toggles it just as a mouse click does.
    window.Key(VK_SPACE);
    EXPECT_TRUE(check->IsSelected());
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:check", L"selectchanged:check"}));
}

TEST_F(ButtonWindow, RadioGroupReportsOnlyTheNewSelection) {
    COptionUI* a = AddNamed(new COptionUI, L"a", 10, 10);
    COptionUI* b = AddNamed(new COptionUI, L"b", 100, 10);
    COptionUI* c = AddNamed(new COptionUI, L"c", 190, 10);
    for (COptionUI* option : {a, b, c}) option->SetAttribute(L"group", L"g");
    a->SetSelected(true);
    window.recorder.Clear();

    // The options sit at x 10, 100 and 190, each 80 wide, so (140, 25) hits b.
    window.Click(140, 25);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    // a is deselected silently: only the newly selected option reports.
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:b", L"selectchanged:b"}));
    window.recorder.Clear();

    // The selected radio clicked again: a click, nothing else.
    window.Click(140, 25);
    EXPECT_TRUE(b->IsSelected());
    // Clicking the already selected radio does not deselect it, and it sends no selectchanged.
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"click:b"}));
    window.recorder.Clear();

    // Deselecting in code sends nothing.
    b->SetSelected(false);
    EXPECT_TRUE(window.recorder.notes.empty());
}

TEST_F(ButtonWindow, SelectedBeforeGroupKeepsTheOthers) {
    COptionUI* a = AddNamed(new COptionUI, L"a", 10, 10);
    a->SetAttribute(L"group", L"g");
    a->SetAttribute(L"selected", L"true");
    window.recorder.Clear();
    COptionUI* b = AddNamed(new COptionUI, L"b", 100, 10);
    b->SetAttribute(L"selected", L"true");
    b->SetAttribute(L"group", L"g");
    // b was selected before it joined "g", so joining does not deselect a. The only note is b's
    // selectchanged.
    EXPECT_EQ(window.recorder.Texts(), (Texts{L"selectchanged:b"}));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
}

TEST_F(ButtonWindow, DestroyedOptionLeavesItsGroup) {
    COptionUI* a = AddNamed(new COptionUI, L"a", 10, 10);
    a->SetGroup(L"g");
    // Joins the group through the manager without being a child in the window's tree.
    COptionUI* b = new COptionUI;   // attached to the manager outside the tree
    b->SetManager(&window.manager(), nullptr, false);
    b->SetGroup(L"g");
    ASSERT_EQ(window.manager().GetOptionGroup(L"g")->GetSize(), 2);
    delete b;
    ASSERT_NE(window.manager().GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(window.manager().GetOptionGroup(L"g")->GetSize(), 1);
    // Selecting a walks group "g", which must no longer hold the deleted b.
    window.Click(50, 25);
    EXPECT_TRUE(a->IsSelected());
}

TEST_F(ButtonWindow, DetachedOptionLeavesItsGroup) {
    COptionUI* a = AddNamed(new COptionUI, L"a", 10, 10);
    a->SetGroup(L"g");
    COptionUI* b = new COptionUI;
    b->SetManager(&window.manager(), nullptr, false);
    b->SetGroup(L"g");
    // Taken out of its manager without being destroyed (a container that does not delete its
    // removed children), then deleted by its new owner.
    b->SetManager(nullptr, nullptr, false);
    ASSERT_NE(window.manager().GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(window.manager().GetOptionGroup(L"g")->GetSize(), 1);
    delete b;
    window.Click(50, 25);   // selecting a walks the group
    EXPECT_TRUE(a->IsSelected());
}

}  // namespace
