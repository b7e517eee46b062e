/*
 * Reads and writes the login keys of the settings file, and keeps the remembered password in a
 * separate file in the data folder. The settings calls only act on an existing settings file and
 * never create one. The password is enciphered block by block with AES under a key built into the
 * program. SaveRememberedPassword and LoadRememberedPassword wrap EncipherPassword and
 * DecipherPassword around a whole-file write and read.
 */
#include "login_credentials.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "aes.h"
#include "local_helpers.h"
#include "settings_file.h"

namespace VelaUI {

namespace {

// Far more than any password; a bigger file is not one of ours.
const std::size_t kMaxPasswordFileBytes = 4096;

// The key of the remembered password; every version of the player must read the same file.
const std::uint8_t kPasswordKey[AES::kBlockSize] = {0x3f, 0x9a, 0x1c, 0x77, 0xe2, 0xb0, 0x4d, 0x58,
                                                     0x16, 0xca, 0x9e, 0x03, 0xb7, 0xf2, 0x41, 0x6d};

std::wstring PasswordPath(const std::wstring& dataFolder) { return dataFolder + L"\\data"; }

}  // namespace

bool ReadLoginSettings(const std::wstring& dataFolder, LoginSettings& settings) {
    const std::wstring file = SettingsFileIn(dataFolder);
    if (!SettingsFileExists(file)) return false;
    settings.rememberPassword = ReadSettingInt(kRememberPassword, 0, file) != 0;
    settings.autoLogin = ReadSettingInt(kLoginAuto, 0, file) != 0;
    settings.account = ReadSettingText(kAccountName, L"", file);
    return true;
}

bool WriteLoginSettings(const std::wstring& dataFolder, const LoginSettings& settings, bool withRememberedAccount) {
    const std::wstring file = SettingsFileIn(dataFolder);
    if (!SettingsFileExists(file)) return false;
    bool ok = WriteSettingFlag(kRememberPassword, settings.rememberPassword, file);
    // Each write is tried even after an earlier one failed; ok ends false if any of them failed.
    ok = WriteSettingFlag(kLoginAuto, settings.autoLogin, file) && ok;
    ok = WriteSetting(kAccountName, settings.account, file) && ok;
    if (withRememberedAccount) ok = WriteSetting(kRememberedAccount, settings.account, file) && ok;
    return ok;
}

bool TurnOffAutomaticLogin(const std::wstring& dataFolder) {
    const std::wstring file = SettingsFileIn(dataFolder);
    // With no settings file nothing can turn automatic login on, so that counts as success.
    return !SettingsFileExists(file) || WriteSettingFlag(kLoginAuto, false, file);
}

std::string EncipherPassword(const std::wstring& password) {
    const std::string plain = WideToAnsi(password);
    const std::size_t block = AES::kBlockSize;
    // Rounds up to whole blocks, at least one. An empty password gives one block of zeros; 17
    // bytes give two blocks.
    const std::size_t blocks = plain.empty() ? 1 : (plain.size() + block - 1) / block;
    std::vector<std::uint8_t> buffer(blocks * block, 0);
    // The tail past the text stays zero, which DecipherPassword takes as the end of the text.
    std::copy(plain.begin(), plain.end(), buffer.begin());
    const AES aes(kPasswordKey);
    for (std::size_t offset = 0; offset < buffer.size(); offset += block) aes.EncryptBlock(&buffer[offset]);
    return std::string(buffer.begin(), buffer.end());
}

std::wstring DecipherPassword(const std::string& fileBytes) {
    const std::size_t block = AES::kBlockSize;
    // Bytes that are empty, not a whole number of blocks, or over the limit give an empty password
    // without deciphering.
    if (fileBytes.empty() || fileBytes.size() % block != 0 || fileBytes.size() > kMaxPasswordFileBytes) {
        return std::wstring();
    }
    std::vector<std::uint8_t> buffer(fileBytes.begin(), fileBytes.end());
    const AES aes(kPasswordKey);
    for (std::size_t offset = 0; offset < buffer.size(); offset += block) aes.DecryptBlock(&buffer[offset]);
    std::string plain(buffer.begin(), buffer.end());
    // Cutting at the first zero byte drops the padding added by EncipherPassword.
    plain.resize(plain.find('\0') == std::string::npos ? plain.size() : plain.find('\0'));
    return AnsiToWide(plain);
}

bool SaveRememberedPassword(const std::wstring& dataFolder, const std::wstring& password) {
    return ReplaceWholeFile(PasswordPath(dataFolder), EncipherPassword(password));
}

std::wstring LoadRememberedPassword(const std::wstring& dataFolder) {
    std::string bytes;
    if (!ReadWholeFile(PasswordPath(dataFolder), bytes)) return std::wstring();
    return DecipherPassword(bytes);
}

bool ForgetRememberedPassword(const std::wstring& dataFolder) {
    const std::wstring path = PasswordPath(dataFolder);
    if (::DeleteFileW(path.c_str())) return true;
    const DWORD error = ::GetLastError();
    // A file or folder that was never there leaves no password, so it counts as removed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace VelaUI
