/*
 * Lets the user pick a colour from fixed swatches, sixteen custom slots or channel edits, and
 * converts the slots to and from text lines. Execute builds a ColorForm, which copies the dialog's
 * colour and slots and works on the copies alone. A swatch click goes through pick to showColor,
 * which fills the edits and the preview; typing goes the other way, through channelsChanged. Only
 * applyOutcome, run after OK, writes the copies back. Colours stay 0xAABBGGRR throughout, except
 * for the hex edit, which shows red first.
 */
#include "platform/dx/Dx_color_dialog.h"

#include "platform/dx/Dx_pack.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Std_controls.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>

namespace dx {

// ---- The slots as text

namespace {

// One bad character makes the whole field 0, not just its digit: "1G" reads 0, "1F" reads 31. An
// empty field also reads 0.
int hexField(const std::wstring& digits)
{
    int value = 0;
    for (wchar_t c : digits) {
        int d = 0;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else
            return 0;
        value = value * 16 + d;
    }
    return value;
}

// Slot 0 gives "ColorA", slot 15 "ColorP"; the reader and the writer share this, so the names
// match.
std::wstring slotName(size_t slot) { return L"Color" + std::wstring(1, static_cast<wchar_t>(L'A' + slot)); }

} // namespace

CustomColorSlots customColorSlotsFrom(const std::vector<std::wstring>& lines)
{
    CustomColorSlots slots{};
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        const std::wstring name = slotName(slot);
        std::wstring value;
        for (const std::wstring& line : lines) {
            const size_t eq = line.find(L'=');
            // The name must fill everything before the equals sign, case included. The first match
            // ends the search even when its value is empty, which leaves the slot at 0.
            if (eq != std::wstring::npos && line.compare(0, eq, name) == 0) {
                value = line.substr(eq + 1);
                break;
            }
        }
        if (value.empty())
            continue;
        // The three steps build on each other, so their order matters: "FF00" is padded to
        // "00FF00", then gets its alpha and becomes "FF00FF00", an opaque green. Seven digits skip
        // the first two steps, so "1234567" becomes "01234567". Digits after the eighth are
        // ignored.
        if (value.size() < 6)
            value.insert(0, 6 - value.size(), L'0');
        if (value.size() == 6)
            value.insert(0, L"FF");
        if (value.size() == 7)
            value.insert(0, L"0");
        const uint32_t alpha = static_cast<uint32_t>(hexField(value.substr(0, 2)));
        const uint32_t blue = static_cast<uint32_t>(hexField(value.substr(2, 2)));
        const uint32_t green = static_cast<uint32_t>(hexField(value.substr(4, 2)));
        const uint32_t red = static_cast<uint32_t>(hexField(value.substr(6, 2)));
        slots[slot] = alpha << 24 | blue << 16 | green << 8 | red;
    }
    return slots;
}

std::vector<std::wstring> customColorLinesFrom(const CustomColorSlots& slots)
{
    std::vector<std::wstring> lines;
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot] == 0)
            continue;
        wchar_t digits[9];
        // Eight digits keep the alpha exact: 0x000000FF is written as "000000FF" and reads back
        // unchanged, while a six-digit "0000FF" would come back opaque. The buffer holds the eight
        // digits and the terminator.
        swprintf(digits, 9, L"%08X", slots[slot]);
        lines.push_back(slotName(slot) + L"=" + digits);
    }
    return lines;
}

// ---- The dialog window

namespace {

constexpr int kCell = 20;
constexpr int kGap = 4;

// The basic colours, 0x00BBGGRR, eight a row.
const uint32_t kBasicColors[48] = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0x80FF00, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF,
    0x0000FF, 0x00FFFF, 0x00FF80, 0x40FF00, 0xFFFF00, 0xC08000, 0xC08080, 0xFF00FF,
    0x404080, 0x4080FF, 0x00FF00, 0x808000, 0x804000, 0xFF8080, 0x400080, 0x8000FF,
    0x000080, 0x0080FF, 0x008000, 0x408000, 0xFF0000, 0xA00000, 0x800080, 0xFF0080,
    0x000040, 0x004080, 0x004000, 0x404000, 0x800000, 0x400000, 0x400040, 0x800040,
    0x000000, 0x008080, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

// A grid of colour cells; a click picks one.
class Swatches : public vcl::TCustomControl {
public:
    Swatches(vcl::TComponent* owner, int columns, int rows) : vcl::TCustomControl(owner), columns(columns), rows(rows)
    {
        // Each cell takes 24 pixels with its gap, so eight columns by six rows give 192 by 144.
        setBounds(0, 0, columns * (kCell + kGap), rows * (kCell + kGap));
    }

    std::vector<uint32_t> colors;
    // Custom slots: 0 is an empty slot, not black.
    bool zeroIsEmpty = false;
    int selected = -1;
    std::function<void(int)> OnPick;

    // Cells run row by row. With eight columns, index 9 is column 1 of row 1, so its square goes
    // from 24,24 to 44,44. Paint and MouseDown both use this, which keeps the drawn cells and the
    // clickable ones the same.
    RECT cellRect(int index) const
    {
        const int x = (index % columns) * (kCell + kGap), y = (index / columns) * (kCell + kGap);
        return RECT{x, y, x + kCell, y + kCell};
    }

protected:
    void Paint() override
    {
        HDC dc = Canvas().Handle();
        RECT all{0, 0, Width(), Height()};
        vcl::fillOpaque(dc, all, GetSysColor(COLOR_BTNFACE));
        for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
            RECT r = cellRect(i);
            // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill that follows
            // does not cover it.
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            // An empty custom slot (0) shows as a white cell.
            const uint32_t value = colors[static_cast<size_t>(i)];
            // Only the value 0 counts as empty; opaque black is 0xFF000000 and still draws black.
            // The mask drops the alpha, which a GDI colour has no place for.
            vcl::fillOpaque(dc, r, value == 0 && zeroIsEmpty ? 0xFFFFFF : value & 0xFFFFFF);
            if (i == selected) {
                RECT f = cellRect(i);
                // The frame grows two pixels into the four-pixel gap, so it does not touch the
                // neighbouring cells.
                InflateRect(&f, 2, 2);
                FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
        }
    }
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override
    {
        vcl::TCustomControl::MouseDown(button, shift, x, y);
        // A click in a gap matches no cell and leaves the selection alone.
        for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
            const RECT r = cellRect(i);
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                // The selection is set before OnPick, so the callback already finds the new cell
                // selected.
                selected = i;
                invalidate();
                if (OnPick)
                    OnPick(i);
                return;
            }
        }
    }

private:
    int columns;
    int rows;
};

// The colour being edited, with alpha.
class Preview : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    uint32_t color = 0;

protected:
    void Paint() override
    {
        RECT r{0, 0, Width(), Height()};
        DrawEdge(Canvas().Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // The alpha is masked off, so the preview looks the same for every alpha value.
        vcl::fillOpaque(Canvas().Handle(), r, color & 0xFFFFFF);
    }
};

// Gives the hue in degrees and the saturation and lightness in percent, from a colour with red in
// the low byte. For 0x0080FF red is 255, green 128 and blue 0: the lightness is 0.5, the spread 1,
// so the saturation is 100 and the hue 0.502 * 60, rounded to 30.
void hslOf(uint32_t color, int& h, int& s, int& l)
{
    const double r = (color & 0xFF) / 255.0, g = (color >> 8 & 0xFF) / 255.0, b = (color >> 16 & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double light = (hi + lo) / 2, d = hi - lo;
    double hue = 0, sat = 0;
    // A grey has no spread between its channels; it keeps hue and saturation 0 and avoids dividing
    // by zero here and for black and white.
    if (d > 0) {
        sat = d / (1 - std::fabs(2 * light - 1));
        if (hi == r)
            hue = std::fmod((g - b) / d, 6.0);
        else if (hi == g)
            hue = (b - r) / d + 2;
        else
            hue = (r - g) / d + 4;
        hue *= 60;
        // Reds with more blue than green come out negative: red 255, green 0, blue 128 gives about
        // -30, turned into 330.
        if (hue < 0)
            hue += 360;
    }
    h = static_cast<int>(std::lround(hue));
    s = static_cast<int>(std::lround(sat * 100));
    l = static_cast<int>(std::lround(light * 100));
}

class ColorForm : public vcl::TForm {
public:
    ColorForm(vcl::TComponent* ownerComponent, TdxColorDialog& dialog, HWND owner)
        : vcl::TForm(ownerComponent), dialog(dialog), owner(owner)
    {
        Name = L"dxColorDialog";
        BorderStyle = vcl::bsDialog;
        BorderIcons = vcl::biSystemMenu;
        Position = dialog.DialogPosition == dpScreenCenter ? vcl::poScreenCenter : vcl::poMainFormCenter;
        Font().setName(L"Tahoma");
        Font().setSize(8);
        setCaption(resourceString(L"Color Editor"));
        // The order matters: build copies the slots into the custom swatches, and showColor needs
        // the edits and the preview that build creates.
        slots = customColorSlotsFrom(dialog.CustomColors);
        color = dialog.Color;
        build();
        showColor();
    }

    TdxColorDialog& dialog;
    HWND owner;
    CustomColorSlots slots{};
    uint32_t color = 0;
    // The slot that addToCustom fills next; clicking a custom cell moves it there.
    int nextSlot = 0;

    vcl::TLabel* basicLabel = nullptr;
    vcl::TLabel* customLabel = nullptr;
    Swatches* basic = nullptr;
    Swatches* custom = nullptr;
    vcl::TButton* defineButton = nullptr;
    vcl::TButton* addButton = nullptr;
    vcl::TButton* okButton = nullptr;
    vcl::TButton* cancelButton = nullptr;
    Preview* preview = nullptr;
    // Red, green, blue, alpha; then hue, saturation, lightness; then hex.
    vcl::TCustomEdit* channels[4] = {};
    vcl::TCustomEdit* hsl[3] = {};
    vcl::TCustomEdit* hex = nullptr;
    // True while showColor writes the edits, so that their change events are ignored.
    bool showing = false;

    void applyOutcome()
    {
        dialog.Color = color;
        dialog.CustomColors = customColorLinesFrom(slots);
    }

protected:
    void CreateParams(vcl::TCreateParams& params) override
    {
        vcl::TForm::CreateParams(params);
        // For a top-level window this is its owner: the form stays above it and is hidden when it
        // is minimised.
        if (owner)
            params.wndParent = owner;
    }

private:
    // This helper and the two below make the form both owner and parent: the form frees the
    // control, and the pointers kept in the fields are valid as long as the form is.
    vcl::TLabel* label(int x, int y, const std::wstring& text)
    {
        auto* l = new vcl::TLabel(this);
        l->setBounds(x, y, 200, 14);
        l->setCaption(text);
        l->setParent(this);
        return l;
    }
    vcl::TButton* button(int x, int y, int w, const std::wstring& text)
    {
        auto* b = new vcl::TButton(this);
        b->setBounds(x, y, w, 25);
        b->setCaption(text);
        b->setParent(this);
        return b;
    }
    vcl::TCustomEdit* edit(int x, int y, const std::wstring& caption, bool readOnly)
    {
        label(x, y + 3, caption)->setWidth(50);
        auto* e = new vcl::TCustomEdit(this);
        e->setBounds(x + 52, y, 56, 21);
        e->setReadOnly(readOnly);
        e->setParent(this);
        return e;
    }

    void build()
    {
        constexpr int left = 10;
        basicLabel = label(left, 8, resourceString(L"Basic Colors"));
        basic = new Swatches(this, 8, 6);
        basic->colors.assign(std::begin(kBasicColors), std::end(kBasicColors));
        basic->setLeft(left);
        basic->setTop(26);
        basic->setParent(this);
        // The table has no alpha, so a basic colour is made opaque, even when the colour before it
        // was translucent.
        basic->OnPick = [this](int i) { pick(0xFF000000u | basic->colors[static_cast<size_t>(i)]); };
        customLabel = label(left, 180, resourceString(L"Custom Colors"));
        custom = new Swatches(this, 8, 2);
        custom->colors.assign(slots.begin(), slots.end());
        custom->zeroIsEmpty = true;
        custom->setLeft(left);
        custom->setTop(198);
        custom->setParent(this);
        custom->OnPick = [this](int i) {
            // Any custom cell, empty or not, becomes the target of the next add, but an empty one
            // leaves the current colour as it is.
            nextSlot = i;
            if (slots[static_cast<size_t>(i)] != 0)
                pick(slots[static_cast<size_t>(i)]);
        };
        defineButton = button(left, 254, 188, resourceString(L"&Define Custom Colors >>"));
        defineButton->OnClick = [this](vcl::TComponent*) { expand(); };
        okButton = button(left, 286, 90, L"OK");
        okButton->Default = true;
        okButton->ModalResult = vcl::mrOk;
        cancelButton = button(left + 98, 286, 90, resourceString(L"&Cancel"));
        cancelButton->Cancel = true;
        cancelButton->ModalResult = vcl::mrCancel;

        // The editor, right of the swatches, shown by the define button.
        constexpr int x = 220;
        preview = new Preview(this);
        preview->setBounds(x, 26, 110, 60);
        preview->setParent(this);
        const wchar_t* names[] = {L"R", L"G", L"B", L"Alpha"};
        int y = 96;
        for (int i = 0; i < 4; ++i) {
            // Without alpha editing the fourth entry stays null and y does not advance, so the
            // editors below move up one row.
            if (i == 3 && !dialog.Options.ColorPicker.AllowEditAlpha)
                break;
            channels[i] = edit(x, y, names[i], false);
            channels[i]->OnChange = [this](vcl::TComponent*) { channelsChanged(); };
            y += 26;
        }
        if (dialog.Options.ColorPicker.ShowHSLEditors) {
            const wchar_t* hslNames[] = {L"H", L"S", L"L"};
            for (int i = 0; i < 3; ++i, y += 26)
                hsl[i] = edit(x, y, hslNames[i], true);
        }
        if (dialog.Options.ColorPicker.ShowRGBHexEditor) {
            hex = edit(x, y, L"#", true);
            y += 26;
        }
        // Never higher than the define button's row: with alpha, HSL and hex all off, y ends at
        // 174 and the button goes to 254.
        addButton = button(x, std::max(y, 254), 150, resourceString(L"&Add to Custom Colors"));
        addButton->OnClick = [this](vcl::TComponent*) { addToCustom(); };
        // Must come last, since it walks the controls made so far and uses the preview and the
        // define button.
        setEditorVisible(false);
    }

    // Switches between the narrow and the wide form. The editor's controls are found by position,
    // not from a list: whatever starts at 220 or further right belongs to it, so a control added
    // there is shown and hidden with the rest. The define button is disabled while the editor
    // shows.
    void setEditorVisible(bool visible)
    {
        preview->setVisible(visible);
        for (vcl::TControl* c : Controls())
            if (c->Left() >= 220 && c != preview)
                c->setVisible(visible);
        defineButton->setEnabled(!visible);
        // These are client sizes, 210 or 390 wide; the call below turns them into the outer size
        // that is passed to setBounds.
        RECT frame{0, 0, visible ? 390 : 210, 320};
        AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
        setBounds(Left(), Top(), frame.right - frame.left, frame.bottom - frame.top);
    }

public:
    void expand() { setEditorVisible(true); }

private:

    void pick(uint32_t value)
    {
        color = value;
        showColor();
    }

    void showColor()
    {
        // Each setText can raise OnChange. Without the flag, channelsChanged would run after the
        // red edit was written, while green and blue still hold the old colour, and overwrite the
        // new one with the mixture.
        showing = true;
        const int values[4] = {static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                               static_cast<int>(color >> 16 & 0xFF), static_cast<int>(color >> 24)};
        for (int i = 0; i < 4; ++i)
            if (channels[i])
                channels[i]->setText(std::to_wstring(values[i]));
        if (hsl[0]) {
            int h = 0, s = 0, l = 0;
            hslOf(color, h, s, l);
            hsl[0]->setText(std::to_wstring(h));
            hsl[1]->setText(std::to_wstring(s));
            hsl[2]->setText(std::to_wstring(l));
        }
        if (hex) {
            wchar_t digits[9];
            // Red and blue trade places for the usual web order: 0xFF0080FF shows as "FF8000". The
            // alpha is left out.
            swprintf(digits, 9, L"%06X", (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
            hex->setText(digits);
        }
        preview->color = color;
        preview->invalidate();
        showing = false;
    }

    void channelsChanged()
    {
        if (showing)
            return;
        // The old alpha is the starting point, so it survives when there is no alpha edit; the
        // three colour bytes start at zero and are filled from the edits.
        uint32_t value = color & 0xFF000000u;
        for (int i = 0; i < 4; ++i) {
            if (!channels[i])
                continue;
            // Empty text or text that is no number counts as 0, and 300 is cut to 255, so a value
            // can't spill into the next channel's byte.
            const uint32_t v = static_cast<uint32_t>(std::clamp(_wtoi(channels[i]->Text().c_str()), 0, 255));
            // Alpha replaces the byte carried over, which therefore has to be cleared first; the
            // others go into empty bytes at bits 0, 8 and 16.
            value = i == 3 ? (value & 0x00FFFFFFu) | v << 24 : value | v << (8 * i);
        }
        color = value;
        preview->color = color;
        preview->invalidate();
    }

    void addToCustom()
    {
        slots[static_cast<size_t>(nextSlot)] = color;
        custom->colors.assign(slots.begin(), slots.end());
        custom->selected = nextSlot;
        custom->invalidate();
        // Repeated adds fill the slots in turn and start over at the first after the sixteenth,
        // replacing what is there.
        nextSlot = (nextSlot + 1) % static_cast<int>(slots.size());
    }
};

} // namespace

// The form has no component owner, so the caller's pointer alone destroys it. It keeps a reference
// to the dialog, which has to outlive it. Nothing is written back to the dialog unless
// applyOutcome is called.
std::unique_ptr<vcl::TForm, vcl::Destroyer> makeColorDialogForm(TdxColorDialog& dialog, HWND owner, bool expanded)
{
    auto* form = vcl::create<ColorForm>(nullptr, dialog, owner);
    std::unique_ptr<vcl::TForm, vcl::Destroyer> made(form);
    if (expanded)
        form->expand();
    return made;
}

bool TdxColorDialog::Execute(HWND owner)
{
    // Owned by the dialog: when the dialog goes inside the loop (its owner
    // freed as the plugin unloads), the form goes with it, the loop ends, and
    // neither is touched again.
    auto form = vcl::hold<ColorForm>(this, *this, owner);
    // ShowModal runs first and the pointer is tested after it, so an OK from a form that is gone
    // by then counts as false. On Cancel the dialog's colour and slots stay as they were.
    if (form->ShowModal() != vcl::mrOk || !form)
        return false;
    form->applyOutcome();
    return true;
}

} // namespace dx
