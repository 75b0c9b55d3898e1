/*
 * Shows a modal message box with a choice of buttons, a stock icon and an optional check box, and
 * turns the outcome into one number. The plain functions come first and need no window: they plan
 * the buttons and split the message into lines. showLibraryMessage creates the dialog, and run
 * prepares it, shows it modally and answers with the value of the pressed button or, failing that,
 * of the cancel button. Layout takes two passes: prepare settles the width from the buttons and
 * the unwrapped text, and FormShow settles the heights once the labels wrap at that width.
 */
#include "controls/Messagedialog.h"

#include "base/Ks_localization.h"
#include "controls/Control_building.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Work_area.h"

#include <oleacc.h>

#include <algorithm>
#include <memory>

namespace {

// The steps follow from the button sizes below: 100 + 8 across and 25 + 8 down. Changing a size or
// the gap means changing its step too.
constexpr int kColumnStep = 108;
constexpr int kRowStep = 33;
constexpr int kButtonHeight = 25;
constexpr int kMinButtonWidth = 100;
constexpr int kMaxTextWidth = 520;
constexpr int kMinWidthWithCheck = 400;

constexpr int kButtonGap = 8;

// The captions of a set are one library text, '|'-separated.
struct ButtonSet {
    int count;
    int textId; // -1 for a set without built-in buttons
};

// The index is the low four bits of the flags. Sets 2 and 5 bring no buttons of their own and rely
// on the caller's extra ones.
const ButtonSet kSets[6] = {{1, 18}, {2, 20}, {0, -1}, {3, 22}, {2, 23}, {0, -1}};

// The result has at least one part, and empty parts are kept: "a||b" gives "a", "" and "b", and an
// empty text gives one empty part.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

// Removes at most one leading mark, so a caption with several marks is worked off by several
// calls, in the order of those calls.
bool takeMark(std::wstring& caption, wchar_t mark)
{
    if (caption.empty() || caption.front() != mark)
        return false;
    caption.erase(0, 1);
    return true;
}

// The size of a text in a font, measured on a context like the screen's.
SIZE measure(const vcl::TFont& font, const std::wstring& text, UINT format, int width)
{
    HDC dc = CreateCompatibleDC(nullptr);
    RECT r{0, 0, width, 0};
    {
        // The inner block ends the canvas before its context is deleted.
        vcl::TCanvas canvas(dc);
        canvas.Font.Assign(font);
        // An empty text is measured as a blank, so that an empty message line still gets the
        // height of a line; its width is reported as 0 below.
        canvas.DrawText(text.empty() ? L" " : text, r, format | DT_CALCRECT | DT_NOPREFIX);
    }
    DeleteDC(dc);
    return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

// A text line of the box: with AutoSize it takes the size of its text on one
// line, or, word-wrapped, the height of its text at its width. The text is
// shown as given ('&' is no accelerator).
class MessageLabel : public vcl::TLabel {
public:
    // Has to agree with DT_NOPREFIX in measure: were '&' treated differently there, the measured
    // width would not fit the drawn text.
    explicit MessageLabel(vcl::TComponent* owner) : vcl::TLabel(owner) { ShowAccelChar = false; }

    void AdjustSize() override
    {
        if (!AutoSize())
            return;
        if (WordWrap) {
            // Only the height follows the text here; the width is the one alignment gave the
            // label. At least 1 is passed on, as a label not yet laid out may have no width.
            setHeight(measure(Font(), Caption(), DT_WORDBREAK, std::max(1, Width())).cy);
            return;
        }
        const SIZE size = measure(Font(), Caption(), DT_SINGLELINE, 0);
        setBounds(Left(), Top(), size.cx, size.cy);
    }
};

// The system icon of the box, drawn at its own size.
class MessageIcon : public vcl::TGraphicControl {
public:
    using vcl::TGraphicControl::TGraphicControl;
    HICON icon = nullptr; // a shared stock icon, never destroyed

protected:
    void Paint() override
    {
        if (icon)
            DrawIconEx(Canvas().Handle(), 0, 0, icon, Width(), Height(), 0, nullptr, DI_NORMAL);
    }
};

// A button of the box; remembers the elevation shield asked of it.
class MessageButton : public vcl::TButton {
public:
    using vcl::TButton::TButton;
    bool shield = false;

    void WndProc(vcl::TMessage& message) override
    {
        // Only takes a note for shieldShown; the message still goes on to the button itself.
        if (message.Msg == Tdlg_message::shieldMessage)
            shield = message.LParam != 0;
        vcl::TButton::WndProc(message);
    }
};

} // namespace

// ---- Plain functions

MessageButtonsPlan planMessageButtons(int flags, const std::wstring& extraButtons, const std::wstring& buttonCaptions)
{
    // Numbers 6 to 15 fit in the four bits but have no entry in the table, so they fall back to
    // set 0.
    int set = flags & 0x0F;
    if (set > 5)
        set = 0;
    // Splitting an empty text would give one empty part, and so a button without a caption; hence
    // the test before the split.
    std::vector<std::wstring> extras;
    if (!extraButtons.empty())
        extras = split(extraButtons, L'|');
    if (kSets[set].count == 0 && extras.empty())
        set = 0; // Esc and the close box need a button to stand for
    std::vector<std::wstring> replacements = split(buttonCaptions, L'|');
    // The largest set has three buttons, so three empty entries make replacements[n] valid below
    // however few captions the caller gave.
    replacements.insert(replacements.end(), 3, std::wstring());

    MessageButtonsPlan plan;
    plan.standardCount = kSets[set].count;
    std::vector<std::wstring> captions, defaults;
    if (kSets[set].textId >= 0) {
        captions = split(getLibraryText(kSets[set].textId), L'|');
        // The built-in captions are the last resort and are indexed without a check, so the
        // built-in text of a set must hold at least as many captions as its count.
        defaults = split(libraryTexts[kSets[set].textId].text, L'|');
    }
    for (int i = 0; i < plan.standardCount; ++i) {
        const size_t n = static_cast<size_t>(i);
        MessageButtonPlan button;
        // Standard buttons get the tags 6, 7 and so on, but the third of set 3 gets 2. Extra
        // buttons count from 10, which keeps the two ranges apart.
        button.tag = set == 3 && i == 2 ? 2 : i + 6;
        // A translation short of a caption keeps the built-in one.
        const std::wstring& standard = n < captions.size() && !captions[n].empty() ? captions[n] : defaults[n];
        // An empty replacement leaves the standard caption, so "|Later" renames the second button
        // only.
        button.caption = replacements[n].empty() ? standard : replacements[n];
        plan.buttons.push_back(button);
    }
    for (size_t j = 0; j < extras.size(); ++j)
        plan.buttons.push_back(MessageButtonPlan{extras[j], 10 + static_cast<int>(j), false});

    bool cancelMarked = false;
    // The marks are taken in the order '#', '$', '~'. "#$Close" loses both and becomes cancel and
    // default button, while "$#Close" loses only the '$' and shows as "#Close". If several
    // captions carry the same '#' or '$', the last one wins.
    for (size_t i = 0; i < plan.buttons.size(); ++i) {
        MessageButtonPlan& button = plan.buttons[i];
        if (takeMark(button.caption, L'#')) {
            plan.cancelIndex = static_cast<int>(i);
            cancelMarked = true;
        }
        if (takeMark(button.caption, L'$'))
            plan.defaultIndex = static_cast<int>(i);
        if (takeMark(button.caption, L'~'))
            button.shield = true;
    }
    // Without a '#' the last standard button cancels, even when extra buttons follow it; with
    // extra buttons alone it is the last of them. Set 3 with two extra buttons gives index 2.
    if (!cancelMarked)
        plan.cancelIndex = plan.standardCount > 0 ? plan.standardCount - 1 : static_cast<int>(plan.buttons.size()) - 1;
    return plan;
}

// Drops empty lines at the end but keeps inner ones: "a\n\nb\n" gives "a", "" and "b". The result
// is never empty, which FormShow relies on when it takes the last label.
std::vector<std::wstring> messageLines(const std::wstring& message)
{
    std::vector<std::wstring> lines = split(message, L'\n');
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

// Answers false and leaves the font untouched when the system does not deliver its metrics;
// prepare then goes on with the font set in the constructor.
bool applyMessageFont(vcl::TFont& font)
{
    static_assert(sizeof(NONCLIENTMETRICSW) == 504, "the record the system fills");
    NONCLIENTMETRICSW metrics{};
    // The system tells the version of the record by this size, so it must be set before the call.
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return false;
    const LOGFONTW& lf = metrics.lfMessageFont;
    vcl::TFont made;
    made.setName(lf.lfFaceName);
    made.setHeight(lf.lfHeight);
    vcl::TFontStyles style = 0;
    // The weight is reduced to bold or not: a semibold 600 lies below FW_BOLD (700) and comes out
    // regular.
    if (lf.lfWeight >= FW_BOLD)
        style |= vcl::fsBold;
    if (lf.lfItalic)
        style |= vcl::fsItalic;
    if (lf.lfUnderline)
        style |= vcl::fsUnderline;
    if (lf.lfStrikeOut)
        style |= vcl::fsStrikeOut;
    made.setStyle(style);
    made.setCharset(lf.lfCharSet);
    made.setColor(vcl::clWindowText);
    font.Assign(made);
    return true;
}

int showLibraryMessage(const std::wstring& message, const std::wstring& caption, int flags,
                       const std::wstring& extraButtons, const std::wstring& buttonCaptions, bool* dontShowAgain)
{
    try {
        std::unique_ptr<Tdlg_message> dialog(vcl::create<Tdlg_message>());
        // Must come before run: the layout tests whether the check box is visible to reserve room
        // for it beside the buttons and to widen the box.
        if (dontShowAgain)
            dialog->check_dont_show->Show();
        const int value =
            dialog->run(message, caption, flags, extraButtons, buttonCaptions, Tdlg_message::noColor);
        // Written only after run has returned, so an exception from the dialog leaves the caller's
        // value as it was.
        if (dontShowAgain)
            *dontShowAgain = dialog->check_dont_show->Checked();
        return value;
    } catch (...) {
        vcl::handleException(L"library message box");
    }
    // The box could not be shown or failed while open, so the answer is that of the cancel button,
    // as if the user had closed it. Should planning fail too, the value of tag 6, the first
    // standard button, is returned.
    try {
        const MessageButtonsPlan plan = planMessageButtons(flags, extraButtons, buttonCaptions);
        return messageButtonValue(plan.buttons[plan.cancelIndex].tag);
    } catch (...) {
        return messageButtonValue(6);
    }
}

// ---- The dialog

Tdlg_message::Tdlg_message()
{
    BorderStyle = vcl::bsDialog;
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::poScreenCenter;
    setColor(vcl::clBtnFace);
    setBounds(0, 0, 251, 103);
    Font().setName(L"MS Sans Serif");
    Font().setSize(8);
    OnShow = [this](vcl::TComponent* sender) { FormShow(sender); };

    pnl_btns = sidePanel(this, this, nullptr, vcl::alBottom, 20);
    pnl_btns->Tag = 2;
    check_dont_show = new vcl::TCheckBox(this);
    check_dont_show->Name = L"check_dont_show";
    check_dont_show->setBounds(9, 0, 179, 20);
    // Stays hidden unless the caller asks for it before run.
    check_dont_show->setVisible(false);
    check_dont_show->setCaption(getLibraryText(50));
    check_dont_show->setParent(pnl_btns);
    pnl_line = sidePanel(this, this, nullptr, vcl::alBottom, 2);
    pnl_line->setBevelOuter(vcl::bvLowered);
    pnl_main = sidePanel(this, this, nullptr, vcl::alTop, 56);
    pnl_icon = sidePanel(this, pnl_main, nullptr, vcl::alLeft, 56);
    pnl_icon->setBorderWidth(12);
    image = new MessageIcon(this);
    image->setBounds(12, 12, 32, 32);
    image->setParent(pnl_icon);
    pnl_message = sidePanel(this, pnl_main, nullptr, vcl::alClient, 0);
    pnl_message->setBorderWidth(12);
    // A spacer above the message lines; the first label is placed below it, and FormShow may
    // change its height.
    pnl_space = sidePanel(this, pnl_message, nullptr, vcl::alTop, 1);
}

Tdlg_message::~Tdlg_message()
{
    if (m_accessible) {
        // Clients of the accessible object may hold references of their own, so it can outlive the
        // dialog. It is detached first, because Release may already destroy it.
        m_accessible->detach();
        m_accessible->Release();
        m_accessible = nullptr;
    }
}

void Tdlg_message::CreateParams(vcl::TCreateParams& params)
{
    TSizeForm::CreateParams(params);
    params.exStyle |= WS_EX_TOPMOST;
}

// The difference of outer and client width is the frame: with 257 outside and 251 inside, a client
// width of 400 needs an outer width of 406.
void Tdlg_message::setClientWidth(int width) { setWidth(Width() - ClientWidth() + width); }

void Tdlg_message::setClientHeight(int height) { setHeight(Height() - ClientHeight() + height); }

int Tdlg_message::textWidthOf(const std::wstring& text) { return measure(Font(), text, DT_SINGLELINE, 0).cx; }

bool Tdlg_message::shieldShown(const vcl::TButton* button)
{
    const auto* b = dynamic_cast<const MessageButton*>(button);
    return b && b->shield;
}

int Tdlg_message::run(const std::wstring& message, const std::wstring& caption, int flags,
                      const std::wstring& extraButtons, const std::wstring& buttonCaptions, vcl::TColor colour)
{
    prepare(message, caption, flags, extraButtons, buttonCaptions, colour);
    ShowModal();
    // Without a button click, as with the close box, the result is still unset by buttonClick and
    // the cancel button speaks for it.
    if (!m_closedByButton && cancelButton)
        result = messageButtonValue(static_cast<int>(cancelButton->Tag));
    return result;
}

// Buttons and labels are appended and never cleared, so one dialog serves one message.
void Tdlg_message::prepare(const std::wstring& message, const std::wstring& caption, int flags,
                           const std::wstring& extraButtons, const std::wstring& buttonCaptions, vcl::TColor colour)
{
    Handle(); // the frame's size is known from here on
    setClientWidth(251);
    setClientHeight(103);
    setIcon(flags);
    setText(caption);
    if (colour != noColor) {
        setColor(colour);
        colourPanels(this, colour);
    }
    // The font comes before the buttons and lines, since both are measured with it. The buttons
    // come before the lines, since makeLines needs buttonsWidth as the least width.
    applyMessageFont(Font());
    makeButtons(flags, extraButtons, buttonCaptions);
    makeLines(message);
    if (check_dont_show->Visible())
        check_dont_show->setTop((pnl_btns->Height() - check_dont_show->Height()) / 2);
}

void Tdlg_message::setIcon(int flags)
{
    static const LPCWSTR kIcons[] = {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    // Bits 4 to 7 choose the icon as in the Windows MessageBox flags: 0x10 gives kind 1, the hand,
    // and 0x40 gives kind 4, the asterisk. With any other value the icon panel is hidden and the
    // text gets its room.
    const int kind = (flags & 0xF0) >> 4;
    HICON icon = kind >= 1 && kind <= 4 ? LoadIconW(nullptr, kIcons[kind - 1]) : nullptr;
    static_cast<MessageIcon*>(image)->icon = icon;
    if (!icon)
        pnl_icon->Hide();
}

// Only panels of exactly the platform's class take the colour.
void Tdlg_message::colourPanels(vcl::TWinControl* parent, vcl::TColor colour)
{
    for (vcl::TControl* child : parent->Controls())
        if (auto* panel = dynamic_cast<vcl::TPanel*>(child); panel && vcl::isExactly<vcl::TPanel>(panel)) {
            panel->setColor(colour);
            colourPanels(panel, colour);
        }
}

void Tdlg_message::makeButtons(int flags, const std::wstring& extraButtons, const std::wstring& buttonCaptions)
{
    const MessageButtonsPlan plan = planMessageButtons(flags, extraButtons, buttonCaptions);
    buttonCount = static_cast<int>(plan.buttons.size());
    // Four buttons stand two by two; any other number fills rows of three.
    const int columns = buttonCount == 4 ? 2 : 3;
    const int lastRow = (buttonCount - 1) / columns;
    // The buttons begin right of a shown check box, so that neither covers
    // the other whatever the width of the box; the box is as wide as its
    // caption needs.
    if (check_dont_show->Visible())
        check_dont_show->setWidth(std::max(check_dont_show->Width(), textWidthOf(check_dont_show->Caption()) +
                                                                       GetSystemMetrics(SM_CXMENUCHECK) + 8));
    const int first = check_dont_show->Visible()
                          ? check_dont_show->Left() + check_dont_show->Width() + kButtonGap
                          : kButtonGap;
    for (int i = 0; i < buttonCount; ++i) {
        const MessageButtonPlan& p = plan.buttons[static_cast<size_t>(i)];
        auto* button = new MessageButton(this);
        button->Name = L"Btn" + std::to_wstring(i + 1);
        // The button must not end the dialog by itself: buttonClick first stores the result and
        // then sets the dialog's own ModalResult.
        button->ModalResult = vcl::mrNone;
        button->Tag = p.tag;
        button->setCaption(p.caption);
        button->Default = i == plan.defaultIndex;
        button->Cancel = i == plan.cancelIndex;
        const int row = i / columns;
        // An incomplete last row of a box with more than four buttons is centred.
        const int offset = buttonCount > 4 && buttonCount % columns != 0 && row == lastRow
                               ? ((3 - buttonCount % columns) * kColumnStep) / 2
                               : 0;
        // Example with five buttons and no check box: the last row holds two, so its offset is (3
        // - 2) * 108 / 2 = 54. The fifth button (i = 4) lands at 108 + 54 + 8 = 170 from the left
        // and 33 + 8 = 41 from the top.
        button->setBounds((i % columns) * kColumnStep + offset + first, row * kRowStep + 8,
                          std::max(kMinButtonWidth, textWidthOf(p.caption) + 8), kButtonHeight);
        button->OnClick = [this](vcl::TComponent* sender) { buttonClick(sender); };
        button->setParent(pnl_btns);
        if (p.shield)
            SendMessageW(button->Handle(), shieldMessage, 0, 1);
        buttons.push_back(button);
        if (i < plan.standardCount)
            lastStandardButton = button;
    }
    defaultButton = buttons[static_cast<size_t>(plan.defaultIndex)];
    cancelButton = buttons[static_cast<size_t>(plan.cancelIndex)];

    // A wide button pushes the next one of its row along.
    for (int i = 1; i < buttonCount; ++i) {
        // Going from left to right lets a push carry on: a first button at 8 that is 130 wide
        // moves the second from 116 to 146, and that one moves the third from 224 to 254. The
        // first button of a row has another top than its predecessor and stays.
        vcl::TButton* before = buttons[static_cast<size_t>(i - 1)];
        vcl::TButton* button = buttons[static_cast<size_t>(i)];
        const int edge = before->Left() + before->Width() + kButtonGap;
        if (button->Top() == before->Top() && button->Left() < edge)
            button->setLeft(edge);
    }
    // Measured at the right edges: a wide button of another row or column
    // reaches further than the last column's left edge tells.
    int bottom = 0;
    int right = 0;
    for (vcl::TButton* button : buttons) {
        bottom = std::max(bottom, button->Top());
        right = std::max(right, button->Left() + button->Width());
    }
    // The top of the last row plus one row step leaves 8 pixels below the buttons: a single row
    // gives 8 + 33 = 41.
    pnl_btns->setHeight(bottom + kRowStep);
    buttonsWidth = ClientWidth() - pnl_btns->Width() + right + kButtonGap;
}

void Tdlg_message::makeLines(const std::wstring& message)
{
    m_messageText = message;
    const std::vector<std::wstring> lines = messageLines(message);
    labelCount = static_cast<int>(lines.size());
    const int border = pnl_message->BorderWidth();
    int widest = 0;
    for (int i = 0; i < labelCount; ++i) {
        auto* label = new MessageLabel(this);
        label->Name = L"Txt" + std::to_wstring(i + 1);
        // The first pass measures each line unwrapped to find the widest. AutoSize is switched on
        // last, when the parent's font and the caption are in place to be measured.
        label->WordWrap = false;
        label->setBounds(border, border, 1, 1);
        label->setParent(pnl_message);
        label->setParentFont(true);
        label->setCaption(lines[static_cast<size_t>(i)]);
        label->setAutoSize(true);
        widest = std::max(widest, label->Width());
        labels.push_back(label);
    }

    // The limits are the text's; the buttons always get their room.
    int width = widest + ClientWidth() + 2 * border - pnl_message->Width();
    const RECT work = vcl::workAreaOf(Handle());
    // On a work area 1920 pixels wide the half is 960 and the limit of 520 decides; the half only
    // counts below 1040. The lower bounds follow the upper ones, so they win where the two
    // conflict.
    width = std::min(width, static_cast<int>(work.right - work.left) / 2);
    width = std::min(width, kMaxTextWidth);
    width = std::max(width, buttonsWidth);
    if (check_dont_show->Visible())
        width = std::max(width, kMinWidthWithCheck);
    setClientWidth(width);
    textWidth = width;

    vcl::TControl* above = pnl_space;
    for (vcl::TLabel* label : labels) {
        // AutoSize is off while the label is only 1 pixel wide, as wrapping at that width would
        // give a huge height; FormShow turns it on again. Placing each label below the one before
        // it keeps the lines in order when they are aligned to the top.
        label->setAutoSize(false);
        label->WordWrap = true;
        label->setBounds(label->Left(), above->Top() + above->Height() + 1, 1, 1);
        label->setAlign(vcl::alTop);
        above = label;
    }
}

void Tdlg_message::FormShow(vcl::TComponent*)
{
    const int heightBefore = Height();
    for (vcl::TLabel* label : labels)
        label->setAutoSize(true);
    // The labels have just taken their wrapped heights; they must be stacked anew before the
    // bottom of the last one is read.
    pnl_message->Realign();
    // The labels' places count from the panel's outer edge, its border
    // inside: their bottom is already the text's bottom plus the border.
    const int border = pnl_message->BorderWidth();
    const vcl::TLabel* last = labels.back();
    const int b = last->Top() + last->Height();
    if (pnl_icon->Height() > b + 2 * border) {
        pnl_main->setHeight(pnl_icon->Height());
        pnl_space->setHeight((image->Height() - b) / 2 + pnl_icon->BorderWidth() - border);
    } else {
        pnl_main->setHeight(b + 2 * border);
    }
    if (buttonsWidth < textWidth) {
        // Moves the buttons as a group to the right edge, while a shown check box stays on the
        // left. With a client width of 520 and a buttonsWidth of 332 each moves by 188.
        const int shift = ClientWidth() - buttonsWidth;
        for (vcl::TButton* button : buttons)
            button->setLeft(button->Left() + shift);
    }
    setClientHeight(pnl_main->Height() + pnl_btns->Height());
    // The form was centred at its old height, so it goes up by half of what it grew: 60 pixels
    // more move it up by 30.
    if (Position == vcl::poScreenCenter)
        setTop(Top() - (Height() - heightBefore) / 2);
    safeFocus(defaultButton);
}

void Tdlg_message::FormActivate(vcl::TComponent*)
{
    // Tells accessibility clients that the box has the selection and the focus; they can then ask
    // for its object through WM_GETOBJECT.
    NotifyWinEvent(EVENT_OBJECT_SELECTION, Handle(), OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

void Tdlg_message::buttonClick(vcl::TComponent* sender)
{
    result = messageButtonValue(static_cast<int>(sender->Tag));
    // Keeps run from replacing the result with that of the cancel button.
    m_closedByButton = true;
    if (ModalResult == vcl::mrNone)
        ModalResult = 1;
}

void Tdlg_message::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_GETOBJECT) {
        message.Result = 0;
        // OBJID_CLIENT is negative, and LParam may carry it with or without sign extension on 64
        // bits; cutting it to 32 bits first makes both forms match. Requests for other objects are
        // answered with 0 and do not reach the base class.
        if (static_cast<LONG>(static_cast<DWORD>(message.LParam)) == OBJID_CLIENT) {
            // Created on the first request and reused for later ones; the dialog keeps its own
            // reference until the destructor.
            if (!m_accessible)
                m_accessible = new MessageBoxAccessible(this);
            message.Result = LresultFromObject(IID_IAccessible, message.WParam, static_cast<IAccessible*>(m_accessible));
        }
        return;
    }
    // The base class completes the activation first, so that the events are sent for a window that
    // is already active.
    TSizeForm::WndProc(message);
    if (message.Msg == WM_ACTIVATE && LOWORD(message.WParam) != WA_INACTIVE)
        FormActivate(this);
}
