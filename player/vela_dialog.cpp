// The shared behaviour of the player's dialogs.
#include "vela_dialog.h"

#include "vela_frame.h"

namespace VelaUI {

const wchar_t* const kSharedDialogClass = L"VelaUI::VelaCloseSetForm";
const wchar_t* const kLayoutResourceType = L"xml";

namespace {

// Walks the whole owner chain, not only the direct owner, so a dialog owned by another dialog that
// sits over owner is found too.
bool IsOwnedBy(HWND window, HWND owner) {
    for (HWND above = ::GetWindow(window, GW_OWNER); above != nullptr; above = ::GetWindow(above, GW_OWNER)) {
        if (above == owner) return true;
    }
    return false;
}

// Passed to FindRunningDialog through the LPARAM: owner is the input, and found stays null until a
// match.
struct DialogSearch {
    HWND owner;
    HWND found;
};

// The dialogs over the owner that wait for one of their own are disabled: the one shown and
// enabled is the innermost.
BOOL CALLBACK FindRunningDialog(HWND hWnd, LPARAM param) {
    // Returning FALSE stops EnumThreadWindows at the first window that matches; TRUE moves on to
    // the next window.
    auto* search = reinterpret_cast<DialogSearch*>(param);
    if (!::IsWindowVisible(hWnd) || !::IsWindowEnabled(hWnd) || !IsOwnedBy(hWnd, search->owner)) return TRUE;
    search->found = hWnd;
    return FALSE;
}

}  // namespace

VelaDialogForm::VelaDialogForm(UINT layoutId, const wchar_t* layoutFile)
    : m_layoutId(layoutId), m_layoutFile(layoutFile != nullptr ? layoutFile : L""), m_destroyedFlag(nullptr) {}

// Tells CreateDialogWindow, through its stack flag, that the form was deleted while Create was
// still running.
VelaDialogForm::~VelaDialogForm() {
    if (m_destroyedFlag != nullptr) *m_destroyedFlag = true;
}

bool VelaDialogForm::ModalDialogRunsOver(HWND owner) {
    // Example: a disabled owner with ModalHolds 0 and DisabledHolds 2 gives false, and the new
    // dialog goes over it. With ModalHolds 1, or disabled with no holds at all, the result is
    // true.
    if (owner == nullptr || !::IsWindow(owner) || ::IsWindowEnabled(owner)) return false;
    // Disabled only by the holds of its own waits: no dialog runs over it.
    return UIToolkit::ModalHolds(owner) > 0 || UIToolkit::DisabledHolds(owner) == 0;
}

HWND VelaDialogForm::CreateDialogWindow(HWND owner) {
    if (owner != nullptr && !::IsWindow(owner)) owner = nullptr;
    // After a refusal the form is freed, so the caller must not touch it once null comes back.
    if (ModalDialogRunsOver(owner)) {
        BringRunningDialogForward(owner);
        delete this;
        return nullptr;
    }
    // The flag lives on this stack frame, so the pointer is cleared at 125 before the frame ends;
    // otherwise a later destructor would write into a dead frame.
    bool destroyed = false;
    m_destroyedFlag = &destroyed;
    HWND hWnd = Create(owner, L"", kDialogStyle, 0, 0, 0, 0, 0);
    // Only the local may be read here: this has already been deleted, so m_destroyedFlag must not
    // be touched.
    if (destroyed) return nullptr;  // the window went through its final message: the form is gone
    m_destroyedFlag = nullptr;
    if (hWnd == nullptr) delete this;  // the window never existed, so nothing else frees the form
    return hWnd;
}

int VelaDialogForm::RunModal() {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) return -1;
    CenterWindow();
    return static_cast<int>(ShowModal());
}

int VelaDialogForm::ShowDialog(VelaDialogForm* form, HWND owner) {
    if (form == nullptr) return -1;
    if (form->CreateDialogWindow(owner) == nullptr) return -1;
    return form->RunModal();
}

HWND VelaDialogForm::RunningDialogOver(HWND owner) {
    if (owner == nullptr || !::IsWindow(owner) || ::IsWindowEnabled(owner)) return nullptr;
    // Only the top-level windows of the owner's thread are searched.
    DialogSearch search = {owner, nullptr};
    ::EnumThreadWindows(::GetWindowThreadProcessId(owner, nullptr), &FindRunningDialog,
                        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool VelaDialogForm::BringRunningDialogForward(HWND owner) {
    HWND dialog = RunningDialogOver(owner);
    if (dialog == nullptr) return false;
    ::SetForegroundWindow(dialog);
    return true;
}

const wchar_t* VelaDialogForm::GetWindowClassName() const { return kSharedDialogClass; }

UINT VelaDialogForm::GetClassStyle() const { return CS_DBLCLKS; }

LRESULT VelaDialogForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // A -1 here makes window creation fail, and the form is then freed through OnFinalMessage.
        return OnCreate();
    case WM_SIZE:
        OnSize();
        break;  // the manager lays the controls out as well
    case WM_NCCALCSIZE:
    // Returning 0 for WM_NCCALCSIZE makes the client area fill the whole window, and skipping
    // WM_NCPAINT keeps the system frame undrawn.
    case WM_NCPAINT:
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case WM_NCACTIVATE: {
        LRESULT result = 0;
        if (FrameNcActivate(m_hWnd, wParam, result)) return result;
        break;
    }
    case WM_SYSCOMMAND:
        // Alt+F4 and the like end the dialog as Esc does, so the caller gets a real answer.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Close(GetEscapeResult());
            return 0;
        }
        break;
    default:
        break;
    }
    LRESULT result = 0;
    // The toolkit manager gets each message first; only what it leaves unhandled reaches the base
    // window procedure.
    if (m_pm.HandleMessage(message, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void VelaDialogForm::OnFinalMessage(HWND) {
    m_pm.RemovePreMessageFilter(this);
    // Frees every form whose window existed; nothing may use the form after this.
    delete this;
}

LRESULT VelaDialogForm::OnCreate() {
    // Removes the caption that kDialogStyle asked for.
    MakeBorderless(m_hWnd);

    // The manager is initialised before the builder runs, so the built controls belong to it; the
    // filter is added so Esc is seen.
    m_pm.Init(m_hWnd);
    m_pm.AddPreMessageFilter(this);
    UIToolkit::CDialogBuilder builder;
    CControlUI* root = builder.Create(UIToolkit::LayoutSource::Resource(static_cast<WORD>(m_layoutId)),
                                      kLayoutResourceType, nullptr, &m_pm);
    if (root == nullptr) return -1;
    m_pm.AttachRoot(root);
    m_pm.AddNotifier(this);
    InitControls();
    return 0;
}

LRESULT VelaDialogForm::OnNcHitTest(LPARAM lParam) {
    return FrameHitTest(m_hWnd, m_pm, lParam, false, kCaptionKeepsButtons);
}

void VelaDialogForm::OnSize() { ApplyRoundRegion(m_hWnd, m_pm); }

LRESULT VelaDialogForm::FilterMessage(UINT message, WPARAM wParam, LPARAM, bool&) {
    // handled is left untouched and 0 is returned, so the key still goes on to the controls.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) Close(GetEscapeResult());
    return 0;
}

CControlUI* VelaDialogForm::FindControl(const wchar_t* name) const { return m_pm.FindControlByName(name); }

bool IsOptionSelected(CControlUI* option) {
    // A null or non-option control fails the cast and counts as unselected; SelectOption ignores
    // it.
    auto* control = dynamic_cast<UIToolkit::COptionUI*>(option);
    return control != nullptr && control->IsSelected();
}

void SelectOption(CControlUI* option, bool on) {
    if (auto* control = dynamic_cast<UIToolkit::COptionUI*>(option)) control->SetSelected(on);
}

}  // namespace VelaUI
