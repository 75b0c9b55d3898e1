// The library's own message box: a system icon, a text of any number of
// lines, a button set chosen like the platform's message box plus any number
// of extra buttons, and optionally a "don't show again" check box. The box
// sizes itself to its text and buttons in the system's message font and
// reads its whole text to screen readers.
#pragma once

#include "controls/Accessibility.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Sizeform.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Std_ctrls.h"

#include <string>
#include <vector>

// Shows the box modally and answers the value of the button that closed it:
// 6 for OK and Yes, 7 for No and for the Cancel of OK/Cancel, 2 for the
// Cancel of Yes/No/Cancel, -1, -2, ... for the extra buttons in order.
//   flags: the button set (0 OK, 1 OK/Cancel, 2 none, 3 Yes/No/Cancel,
//          4 Yes/No, 5 none) in the low four bits, the icon (0x10 error,
//          0x20 question, 0x30 exclamation, 0x40 information) in the next four;
//   extraButtons: captions separated by '|';
//   buttonCaptions: replacements of the built-in captions, separated by '|';
//          an empty entry keeps the default;
//   dontShowAgain: when given, the check box is shown and its state written back.
// A caption may start with the marks '#' (Esc and the close box stand for
// this button), '$' (Enter stands for it) and '~' (the elevation shield), in
// that order. Never throws: a failure answers the cancel button's value.
int showLibraryMessage(const std::wstring& message, const std::wstring& caption, int flags,
                       const std::wstring& extraButtons = L"", const std::wstring& buttonCaptions = L"",
                       bool* dontShowAgain = nullptr);

// ---- The buttons, worked out before any window exists

struct MessageButtonPlan {
    std::wstring caption; // marks removed
    int tag = 0;          // below 10 the value itself, else 10 + extra index
    bool shield = false;
};

struct MessageButtonsPlan {
    std::vector<MessageButtonPlan> buttons; // built-in ones first
    int standardCount = 0;
    int cancelIndex = 0;
    int defaultIndex = 0;
};

// Every set has a cancel button: without a '#', the last built-in button,
// else the last button; a set above 5 is taken as set 0, and a box with no
// button at all gets the OK of set 0.
MessageButtonsPlan planMessageButtons(int flags, const std::wstring& extraButtons, const std::wstring& buttonCaptions);
// The value a button's Tag stands for.
inline int messageButtonValue(int tag) { return tag < 10 ? tag : 9 - tag; }
// The message's lines, split at LF; empty lines at the end are dropped, and
// a message without a non-empty line gives one empty line.
std::vector<std::wstring> messageLines(const std::wstring& message);
// The system's message font, coloured clWindowText; false (the font
// unchanged) when the system does not tell.
bool applyMessageFont(vcl::TFont& font);

// ---- The dialog

class Tdlg_message : public TSizeForm, public KS::MessageBoxSource {
public:
    // The colour argument of run() that leaves every colour as it is.
    static constexpr vcl::TColor noColor = 0x1FFFFFFF;
    static constexpr UINT shieldMessage = 0x160C; // BCM_SETSHIELD

    Tdlg_message();
    ~Tdlg_message() override;

    // Builds icon, font, buttons and text lines (everything before showing).
    void prepare(const std::wstring& message, const std::wstring& caption, int flags,
                 const std::wstring& extraButtons, const std::wstring& buttonCaptions, vcl::TColor colour);
    // prepare, then shows the box modally; answers `result`.
    int run(const std::wstring& message, const std::wstring& caption, int flags, const std::wstring& extraButtons,
            const std::wstring& buttonCaptions, vcl::TColor colour);

    void FormShow(vcl::TComponent* sender);
    void FormActivate(vcl::TComponent* sender);

    HWND messageWindow() override { return Handle(); }
    std::wstring messageText() override { return m_messageText; }

    KS_Panel* pnl_btns = nullptr;
    vcl::TCheckBox* check_dont_show = nullptr;
    KS_Panel* pnl_line = nullptr;
    KS_Panel* pnl_main = nullptr;
    KS_Panel* pnl_icon = nullptr;
    vcl::TGraphicControl* image = nullptr;
    KS_Panel* pnl_message = nullptr;
    KS_Panel* pnl_space = nullptr;

    int result = 0;
    std::vector<vcl::TButton*> buttons;
    vcl::TButton* cancelButton = nullptr;
    vcl::TButton* defaultButton = nullptr;
    vcl::TButton* lastStandardButton = nullptr;
    int buttonCount = 0;
    std::vector<vcl::TLabel*> labels;
    int labelCount = 0;
    int buttonsWidth = 0;
    int textWidth = 0;
    // True when a button (not the close box) ended the run.
    bool closedByButton() const { return m_closedByButton; }
    // Whether the elevation shield was asked for on the button.
    static bool shieldShown(const vcl::TButton* button);
    // Null before the first request of a screen reader.
    MessageBoxAccessible* accessible() const { return m_accessible; }

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void setIcon(int flags);
    void colourPanels(vcl::TWinControl* parent, vcl::TColor colour);
    void makeButtons(int flags, const std::wstring& extraButtons, const std::wstring& buttonCaptions);
    void makeLines(const std::wstring& message);
    void buttonClick(vcl::TComponent* sender);
    void setClientWidth(int width);
    void setClientHeight(int height);
    int textWidthOf(const std::wstring& text);

    std::wstring m_messageText;
    MessageBoxAccessible* m_accessible = nullptr;
    bool m_closedByButton = false;
};
