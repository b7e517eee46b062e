// The music share dialog and its share pages.
#include "music_share_form.h"

#include <new>

#include "info_tips_form.h"
#include "local_helpers.h"
#include "msg_share_form.h"
#include "rest_request.h"
#include "stat_report.h"
#include "vela_deployment.h"

namespace VelaUI {

namespace {

// Layout id passed to VelaDialogForm together with the layout file name.
const UINT kMusicShareLayout = 212;

// Text is turned into UTF-8 before percent-encoding, so the Chinese title and the track id reach a
// query as escaped bytes.
std::string EncodeValue(const std::wstring& text) { return PercentEncode(WideToUtf8(text)); }

// "&title=..." of both share pages.
std::string TitlePart(const std::wstring& singer, const std::wstring& trackName) {
    // Singer and track name are spliced in as they are, trailing space included; the whole title
    // is then encoded once, by EncodeValue.
    const std::wstring title =
        L"我正在收听青岚音乐盒提供的\"" + singer + L"\"的\"" + trackName + L"\"，一起去听听吧！ ";
    return "&title=" + EncodeValue(title);
}

// The service's page that plays the track, itself a value of the share pages' queries.
std::string TrackPageAddress(const std::wstring& trackId) {
    // The host macro is joined to the literal at compile time. Only the track id is encoded here;
    // both share addresses percent-encode this whole address again when it becomes their url or
    // link value.
    return "http://" VELA_WEB_HOST "/audition/flplayer.html?song=" + EncodeValue(trackId);
}

}  // namespace

// The control pointers stay null until InitControls finds them. SetData and SetAccountName must
// come before the dialog is shown, because InitControls reads those fields.
VelaMusicShareForm::VelaMusicShareForm(const wchar_t* layoutFile)
    : VelaDialogForm(kMusicShareLayout, layoutFile),
      m_picLabel(nullptr),
      m_singerSongLabel(nullptr),
      m_btnClose(nullptr),
      m_btnShareSina(nullptr),
      m_btnShareRenren(nullptr),
      m_btnShareMsg(nullptr) {}

void VelaMusicShareForm::SetData(const std::wstring& singer, const std::wstring& trackName,
                                 const std::wstring& trackId, const std::string& macAddress) {
    m_singer = singer;
    m_trackName = trackName;
    m_trackId = trackId;
    m_macAddress = macAddress;
}

void VelaMusicShareForm::SetAccountName(const std::wstring& accountName) { m_accountName = accountName; }

void VelaMusicShareForm::InitControls() {
    // Fills m_browserPath, which OpenInBrowser puts at the head of every command line.
    GetBrowserPath(m_browserPath);
    m_picLabel = FindControl(L"LablePic");
    m_singerSongLabel = FindControl(L"LableSinger_Song");
    m_btnClose = FindControl(L"BtnClose");
    m_btnShareSina = FindControl(L"BtnShareSina");
    m_btnShareRenren = FindControl(L"BtnShareRenren");
    m_btnShareMsg = FindControl(L"BtnShareMsg");
    // Singer and track name joined by three dashes, e.g. "A---B".
    if (m_singerSongLabel != nullptr) m_singerSongLabel->SetText((m_singer + L"---" + m_trackName).c_str());

    // Every opening counts as a share, whatever the user does next. The dialog does not wait for
    // the statistics host, whose answers nobody reads.
    SendReportsAside({ShareReportAddress(m_macAddress, m_accountName, m_trackId, m_trackName),
                      StatReportAddress("02", "09", "001", m_macAddress, "", "")});
}

void VelaMusicShareForm::Notify(UINotify& msg) {
    if (msg.type != L"click" || msg.sender == nullptr) return;
    if (msg.sender == m_btnClose) {
        Close(1);
    } else if (msg.sender == m_btnShareSina) {
        ShareToMicroblog();
        Close(1);
    } else if (msg.sender == m_btnShareRenren) {
        ShareToSocialNetwork();
        Close(1);
    } else if (msg.sender == m_btnShareMsg) {
        // If the allocation fails, this dialog stays as it is. The message dialog is given only
        // singer and track name, with this window as its owner.
        VelaMsgShareForm* sms = new (std::nothrow) VelaMsgShareForm(L"MsgShare.xml");
        if (sms == nullptr) return;
        sms->SetData(m_singer, m_trackName);
        ShowDialog(sms, m_hWnd);  // this dialog stays open
    }
}

void VelaMusicShareForm::ShareToMicroblog() { OpenInBrowser(MicroblogShareAddress(m_singer, m_trackName, m_trackId)); }

void VelaMusicShareForm::ShareToSocialNetwork() { OpenInBrowser(SocialShareAddress(m_singer, m_trackName, m_trackId)); }

void VelaMusicShareForm::OpenInBrowser(const std::wstring& address) {
    // The result of RunCommandLine is not looked at, so the dialog closes whether or not the
    // browser started.
    RunCommandLine(BrowserCommandLine(m_browserPath, address));
}

std::wstring MicroblogShareAddress(const std::wstring& singer, const std::wstring& trackName,
                                   const std::wstring& trackId) {
    // Appkey, title part and track page are appended in that order, each one already
    // percent-encoded, so the text handed to AsciiToWide is ASCII.
    std::string address = "http://" VELA_MICROBLOG_HOST "/share/share.php?appkey=";
    address += PercentEncode(VELA_MICROBLOG_APPKEY);
    address += TitlePart(singer, trackName);
    address += "&url=" + PercentEncode(TrackPageAddress(trackId));
    return AsciiToWide(address);
}

std::wstring SocialShareAddress(const std::wstring& singer, const std::wstring& trackName,
                                const std::wstring& trackId) {
    // Here the track page comes first, as the link value, and the title follows it.
    std::string address = "http://" VELA_SOCIAL_HOST "/share/buttonshare.do?link=";
    address += PercentEncode(TrackPageAddress(trackId));
    address += TitlePart(singer, trackName);
    return AsciiToWide(address);
}

std::wstring BrowserCommandLine(const std::wstring& browserPath, const std::wstring& address) {
    return browserPath + L" \"" + address + L"\"";
}

int RunMusicShare(HWND owner, bool signedIn, const TrackInfo* track, const std::string& macAddress,
                  const std::wstring& accountName) {
    // The sign-in check comes first, so a signed-out user gets that tip even when there is no
    // track.
    if (!signedIn) {
        ShowInfoTip(kPictureWarning, L"您还没有登录,请登录后再操作", owner);
        return -1;
    }
    if (track == nullptr) {
        ShowInfoTip(kPictureWarning, L"您现在没有可共享的信息", owner);
        return -1;
    }
    // The result is -1 when there is no sign-in, no track, a failed allocation or a negative
    // ShowDialog result, and 0 otherwise.
    VelaMusicShareForm* form = new (std::nothrow) VelaMusicShareForm(L"MusicShare.xml");
    if (form == nullptr) return -1;
    form->SetData(track->ArtistNameList, track->TrackName, track->TrackID, macAddress);
    form->SetAccountName(accountName);
    return VelaDialogForm::ShowDialog(form, owner) < 0 ? -1 : 0;
}

}  // namespace VelaUI
