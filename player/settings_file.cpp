// "Set.ini": its path, defaults, reader and writer.
#include "settings_file.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "local_helpers.h"
#include "win_files.h"

namespace VelaUI {

namespace {

// Every key of the file with its default, in the order of the file that EnsureSettingsFile
// writes (the remembered account is written only with a remembered password).
struct SettingDefault {
    // The order of kDefaults is the order of the default file. DefaultText writes a section header
    // each time the section differs from the entry before it. The keys of one section must
    // therefore stay next to each other, or that section's header appears twice.
    const SettingKey* key;
    const wchar_t* value;
};

const SettingDefault kDefaults[] = {
    {&kRunAtLogon, L"0"},       {&kAutoPlay, L"0"},    {&kShowAutoLogin, L"0"},
    {&kSongNameFirst, L"0"},    {&kCloseToTray, L"0"}, {&kDownloadFolder, kDefaultDownloadFolder},
    {&kDownloadLimit, L"1"},    {&kCloseAction, L"0"}, {&kDoNotAsk, L"0"},
    {&kRememberPassword, L"0"}, {&kLoginAuto, L"0"},   {&kAccountName, L""},
};

// The whole file with every key at its default.
std::wstring DefaultText() {
    std::wstring text;
    const wchar_t* section = nullptr;
    for (const SettingDefault& d : kDefaults) {
        // A null section makes the first entry always open a header. Sections are compared by
        // their text, not by pointer.
        if (section == nullptr || std::wcscmp(section, d.key->section) != 0) {
            section = d.key->section;
            text += L"[" + std::wstring(section) + L"]\r\n";
        }
        text += std::wstring(d.key->key) + L"=" + d.value + L"\r\n";
    }
    return text;
}

}  // namespace

// Puts a backslash between the folder and the file name.
std::wstring SettingsFileIn(const std::wstring& dataFolder) { return dataFolder + L"\\" + kSettingsFileName; }

// Empty when the user data folder cannot be had or comes back empty. SettingsFileIn is then never
// called.
std::wstring SettingsFilePath() {
    std::wstring folder;
    if (!GetUserDataFolder(folder) || folder.empty()) return std::wstring();
    return SettingsFileIn(folder);
}

// An empty path is never looked up. A folder of that name does not count as the file.
bool SettingsFileExists(const std::wstring& file) {
    if (file.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// An existing file is left as it is. The defaults are written only when there is no file yet.
bool EnsureSettingsFile() {
    if (SettingsFileExists()) return true;
    const std::wstring path = SettingsFilePath();
    if (path.empty()) return false;
    std::string bytes("\xFF\xFE", 2);  // UTF-16LE: the profile functions keep writing it so
    // Each UTF-16 unit is written low byte first. For example, L'[' (0x005B) becomes the bytes 5B
    // 00.
    for (const wchar_t c : DefaultText()) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return WriteWholeFile(path, bytes);
}

// The API returns defaultValue when the key or the file is missing.
int ReadSettingInt(const SettingKey& key, int defaultValue, const std::wstring& file) {
    return static_cast<int>(::GetPrivateProfileIntW(key.section, key.key, defaultValue, file.c_str()));
}

std::wstring ReadSettingText(const SettingKey& key, const wchar_t* defaultValue, const std::wstring& file) {
    // The buffer holds kSettingTextMax units plus the terminator, so a longer value comes back cut
    // short.
    std::vector<wchar_t> buffer(kSettingTextMax + 1, 0);
    ::GetPrivateProfileStringW(key.section, key.key, defaultValue, buffer.data(), static_cast<DWORD>(buffer.size()),
                               file.c_str());
    return std::wstring(buffer.data());
}

bool WriteSetting(const SettingKey& key, const std::wstring& value, const std::wstring& file) {
    return ::WritePrivateProfileStringW(key.section, key.key, value.c_str(), file.c_str()) != FALSE;
}

bool WriteSettingFlag(const SettingKey& key, bool on, const std::wstring& file) {
    return WriteSetting(key, on ? L"1" : L"0", file);
}

std::wstring ReadChosenDownloadFolder() { return ReadSettingText(kDownloadFolder, kDefaultDownloadFolder); }

// When the chosen folder does not exist, the user data folder takes its place.
std::wstring ReadDownloadFolder() {
    std::wstring folder = ReadChosenDownloadFolder();
    if (!FolderExists(folder)) GetUserDataFolder(folder);
    return folder;
}

// Any value below 1, such as 0 or a negative number, becomes 1.
int ReadDownloadLimit() {
    const int limit = ReadSettingInt(kDownloadLimit, 1);
    return limit < 1 ? 1 : limit;
}

}  // namespace VelaUI
