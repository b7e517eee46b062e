/*
 * Tests the process-wide services of CWindowManagerUI: indexed fonts that fall back to the default
 * font, colours, fonts and attribute lists inherited from a resource parent, image loading keyed
 * by name with failures cached, resource path handling, timers, option groups and the kept-open
 * resource archive. Resource path and archive are static, so each test that sets them resets them
 * at its end. Those tests also clear the archive before setting the path, so images are read from
 * the folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render_engine.h"
#include "test_files.h"
#include "ui_zip.h"
#include "uicore_test_util.h"

using namespace uitest;

namespace {

// Index 0 with no font added, and any index past the list (-1, 1, 5), give the default font. The
// first AddFont takes index 0. FindFont matches the style flags too, so Tahoma 13 without bold is
// not found.
TEST(ManagerFonts, IndexesFallBackToTheDefaultFont) {
    CWindowManagerUI pm;
    HFONT defaultFont = pm.GetDefaultFontInfo()->hFont;
    ASSERT_NE(nullptr, defaultFont);
    EXPECT_EQ(defaultFont, pm.GetFont(-1));
    EXPECT_EQ(defaultFont, pm.GetFont(0));
    HFONT added = pm.AddFont(L"Tahoma", 13, true, false, false);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(added, pm.GetFont(0));
    EXPECT_EQ(defaultFont, pm.GetFont(1));
    EXPECT_EQ(added, pm.FindFont(L"Tahoma", 13, true, false, false));
    EXPECT_EQ(nullptr, pm.FindFont(L"Tahoma", 13, false, false, false));
    EXPECT_EQ(13, pm.GetFontInfo(0)->size);
    EXPECT_EQ(pm.GetDefaultFontInfo(), pm.GetFontInfo(5));
    EXPECT_EQ(pm.GetFontInfo(0), pm.GetFontInfoByHandle(added));

    // A face longer than the LOGFONT field is cut, never copied past it.
    const std::wstring longFace(200, L'F');
    // 200 characters is far past LOGFONT's 32-character face field.
    EXPECT_NE(nullptr, pm.AddFont(longFace.c_str(), 12, false, true, true));
    // SetDefaultFont makes a new handle, so the handle read at the start no longer matches.
    pm.SetDefaultFont(longFace.c_str(), 15, false, false, false);
    EXPECT_EQ(15, pm.GetDefaultFontInfo()->size);
    EXPECT_NE(defaultFont, pm.GetDefaultFontInfo()->hFont);
    pm.RemoveAllFonts();
    EXPECT_EQ(0, pm.GetFontCount());
}

TEST(ManagerResources, ResourceParentSuppliesColoursFontsAndDefaults) {
    CWindowManagerUI owner;
    CWindowManagerUI popup;
    owner.SetDefaultFontColor(0xFF112233);
    owner.AddDefaultAttributeList(L"Button", L"width=\"10\"");
    owner.AddDefaultAttributeList(L"Button", L"width=\"99\"");   // the first definition wins
    HFONT ownerFont = owner.AddFont(L"Arial", 11, false, false, false);
    ASSERT_TRUE(popup.SetResourceParent(&owner));
    EXPECT_EQ(0xFF112233u, popup.GetDefaultFontColor());
    // Neither manager set a link colour, yet the popup reports 0xFF0000FF.
    EXPECT_EQ(0xFF0000FFu, popup.GetDefaultLinkFontColor());
    EXPECT_STREQ(L"width=\"10\"", popup.GetDefaultAttributeList(L"Button"));
    EXPECT_EQ(nullptr, popup.GetDefaultAttributeList(L"Label"));
    EXPECT_EQ(ownerFont, popup.FindFont(L"Arial", 11, false, false, false));
    EXPECT_EQ(owner.GetDefaultFontInfo(), popup.GetDefaultFontInfo());
    EXPECT_EQ(owner.GetDefaultFontInfo()->hFont, popup.GetFont(0));   // the parent's list is not indexed

    // The popup already names the owner as its parent, so naming the popup as the owner's parent
    // would close a loop and is refused.
    EXPECT_FALSE(owner.SetResourceParent(&popup));   // a cycle
    EXPECT_FALSE(popup.SetResourceParent(&popup));
    // Detaching with nullptr is accepted, and the popup's font colour drops back to 0xFF000000.
    EXPECT_TRUE(popup.SetResourceParent(nullptr));
    EXPECT_EQ(0xFF000000u, popup.GetDefaultFontColor());
}

TEST(ManagerResources, ImagesNeedDigitsWithAResourceType) {
    CWindowManagerUI pm;
    // A typed resource name must be digits: "abc" fails. "9999" below has digits but names no
    // resource.
    EXPECT_EQ(nullptr, pm.AddImage(L"abc", L"png", 0));
    EXPECT_EQ(nullptr, pm.GetImageEx(L"no-such-image-file.png"));
    EXPECT_EQ(nullptr, pm.GetImageEx(L"9999", L"PNG"));
}

// A 1x1 24-bit bitmap file.
std::string OnePixelBmp() {
    const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,     // file header
                                   40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // info header
                                   0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0,
                                   0x10, 0x20, 0x30, 0};                             // one pixel, padded
    // Built with an explicit length so the zero bytes inside the table are kept.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

TEST(ManagerResources, ImagesAndTheirFailuresAreCachedByName) {
    const std::wstring folder = testfiles::FreshDir(L"uicore_images");
    // An empty archive name sends GetImageEx to the folder given by SetResourcePath.
    CWindowManagerUI::SetResourceZip(L"", false);
    CWindowManagerUI::SetResourcePath(folder.c_str());
    CWindowManagerUI pm;
    EXPECT_EQ(nullptr, pm.GetImageEx(L"dot.bmp"));   // missing
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\dot.bmp", OnePixelBmp()));
    // The failure is kept: the file that came since is not read until the images are let go.
    EXPECT_EQ(nullptr, pm.GetImageEx(L"dot.bmp"));
    EXPECT_EQ(nullptr, pm.AddImage(L"dot.bmp"));
    // Dropping the images also drops the cached failure, so the next lookup reads the file that
    // now exists.
    pm.RemoveAllImages();
    UIImageInfo* image = pm.GetImageEx(L"dot.bmp");
    ASSERT_NE(nullptr, image);
    // The name alone is the key: another mask gets the first record, and adding the name again
    // keeps the cached record.
    EXPECT_EQ(image, pm.GetImageEx(L"dot.bmp", nullptr, 0xFFFF00FF));
    // The record keeps the mask of its first load, 0, not the one asked for later.
    EXPECT_EQ(0u, image->mask);
    EXPECT_EQ(nullptr, pm.AddImage(L"dot.bmp"));
    EXPECT_EQ(image, pm.GetImageEx(L"dot.bmp"));
    // Reset so later tests do not resolve names in this folder.
    CWindowManagerUI::SetResourcePath(L"");
}

// Ten controls that name one broken image cost one attempt to load it: a good file put in its
// place after the first control painted shows in none of the others, which keep the name.
TEST(ManagerResources, ControlsNamingABrokenImageLoadItOnce) {
    const std::wstring folder = testfiles::FreshDir(L"uicore_broken_image");
    CWindowManagerUI::SetResourceZip(L"", false);
    CWindowManagerUI::SetResourcePath(folder.c_str());
    // "BM" followed by text: the file looks like a bitmap but cannot be decoded.
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\dot.bmp", "BM, and nothing that follows"));
    {
        // A white 40 x 40 target; a drawn image would change the pixel at (20, 20).
        Canvas canvas(40, 40, 0x00FFFFFF);
        CWindowManagerUI pm;
        std::vector<std::unique_ptr<CControlUI>> controls;
        for (int i = 0; i < 10; ++i) {
            controls.emplace_back(new CControlUI);
            controls.back()->SetManager(&pm, nullptr, false);
            controls.back()->SetPos(RECT{0, 0, 40, 40});
            controls.back()->SetBkImage(L"dot.bmp");
        }
        for (const auto& control : controls) {
            // After each paint a good bitmap replaces the broken one, yet every later control
            // still draws nothing. The failed load is held by the manager for all ten.
            control->Paint(canvas.dc(), RECT{0, 0, 40, 40});
            ASSERT_TRUE(testfiles::WriteAll(folder + L"\\dot.bmp", OnePixelBmp()));
            EXPECT_EQ(0xFFFFFFu, canvas.Pixel(20, 20));
            EXPECT_STREQ(L"dot.bmp", control->GetBkImage());
        }
    }
    // The manager and controls are gone by here, so the folder can be removed.
    CWindowManagerUI::SetResourcePath(L"");
    testfiles::RemoveTree(folder);
}

TEST(ManagerResources, ResourcePathGetsOneTrailingSeparator) {
    struct Case { const wchar_t* in; const wchar_t* out; };
    // A separator is appended only when the path lacks one. A trailing forward slash counts as
    // one, and an empty path stays empty.
    const Case cases[] = {{L"C:\\skin", L"C:\\skin\\"}, {L"C:\\skin\\", L"C:\\skin\\"}, {L"C:/skin/", L"C:/skin/"},
                          {L"", L""}};
    for (const Case& c : cases) {
        CWindowManagerUI::SetResourcePath(c.in);
        EXPECT_STREQ(c.out, CWindowManagerUI::GetResourcePath().GetData());
    }
    CWindowManagerUI::SetResourcePath(L"");
    // GetInstancePath reads the module set here, the running executable.
    CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    const CUIString folder = CWindowManagerUI::GetInstancePath();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(L'\\', folder.GetAt(folder.GetLength() - 1));
    short h = 0, s = 0, l = 0;
    // Reads the process-wide hue, saturation and lightness, expected here at 180, 100 and 100.
    CWindowManagerUI::GetHSL(&h, &s, &l);
    EXPECT_EQ(180, h);
    EXPECT_EQ(100, s);
    EXPECT_EQ(100, l);
}

TEST(ManagerTimers, RefusedWithoutAWindow) {
    CWindowManagerUI pm;
    CControlUI control;
    // The manager was given no window, so no timer is made or counted, and killing that id fails
    // too.
    EXPECT_FALSE(pm.SetTimer(&control, 1, 100));
    EXPECT_EQ(0, pm.GetTimerCount());
    EXPECT_FALSE(pm.KillTimer(&control, 1));
}

TEST(ManagerOptionGroups, MembersComeAndGo) {
    CWindowManagerUI pm;
    std::vector<std::wstring> log;
    // On the heap so it can be deleted while still a member.
    TestControl* one = new TestControl(L"one", &log);
    TestControl two(L"two", &log);
    one->SetManager(&pm, nullptr, false);
    two.SetManager(&pm, nullptr, false);
    EXPECT_TRUE(pm.AddOptionGroup(L"g", one));
    // The same control is not added to one group twice.
    EXPECT_FALSE(pm.AddOptionGroup(L"g", one));
    EXPECT_TRUE(pm.AddOptionGroup(L"g", &two));
    ASSERT_NE(nullptr, pm.GetOptionGroup(L"g"));
    EXPECT_EQ(2, pm.GetOptionGroup(L"g")->GetSize());
    delete one;   // a deleted member leaves its group
    EXPECT_EQ(1, pm.GetOptionGroup(L"g")->GetSize());
    // Removing the last member removes the group, so the lookup gives nullptr.
    pm.RemoveOptionGroup(L"g", &two);
    EXPECT_EQ(nullptr, pm.GetOptionGroup(L"g"));
}

}  // namespace

namespace {

TEST(ManagerResources, CachedResourceZipIsOpenedOnceAndClosedOnChange) {
    // The fixture folder comes from an environment variable.
    const std::wstring folder = testfiles::Env(L"VELA_UICORE_FIXTURES");
    CWindowManagerUI::SetResourcePath(folder.c_str());
    CWindowManagerUI::SetResourceZip(L"basic.zip", true);
    // The true flag of SetResourceZip asks for the archive to be kept open, and the handle below
    // is that open archive.
    EXPECT_TRUE(CWindowManagerUI::IsResourceZipCached());
    ZipHandle* zip = CWindowManagerUI::GetResourceZipHandle();
    ASSERT_NE(nullptr, zip);
    int index = -1;
    ZipItemInfo info = {};
    // ZipFindItem returns 0 when left.png is found in the open archive.
    EXPECT_EQ(0u, ZipFindItem(zip, L"left.png", true, &index, &info));
    CWindowManagerUI::SetResourceZip(L"basic.zip", true);   // unchanged: the same handle
    EXPECT_EQ(zip, CWindowManagerUI::GetResourceZipHandle());
    // Naming an archive that does not exist closes the old handle and leaves none.
    CWindowManagerUI::SetResourceZip(L"missing.zip", true);
    EXPECT_EQ(nullptr, CWindowManagerUI::GetResourceZipHandle());
    CWindowManagerUI::SetResourceZip(L"", false);
    CWindowManagerUI::SetResourcePath(L"");
}

}  // namespace
