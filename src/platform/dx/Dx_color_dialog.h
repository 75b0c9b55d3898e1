// The pack's colour dialog: basic colours, sixteen custom slots and a colour
// editor with alpha, whose HSL and hex editors can be switched off. Colours
// are 0xAABBGGRR (a platform colour with alpha on top). The custom slots
// travel as "ColorA=AABBGGRR" ... "ColorP=..." lines. Its texts come from
// resourceString, so a translation set there shows in it.
#pragma once

#include "platform/vcl/Classes.h"

#include <windows.h>

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {
class TForm;
}

namespace dx {

// The sixteen custom slots, A to P; 0 is an empty slot.
using CustomColorSlots = std::array<uint32_t, 16>;

// Slots from name=value lines: the first "Color<letter>" line of each slot;
// a value shorter than six digits is padded to six, six digits get "FF"
// (opaque) in front, seven are padded to eight; a field that is no hex reads 0.
CustomColorSlots customColorSlotsFrom(const std::vector<std::wstring>& lines);
// Lines of the slots that hold a colour, eight upper-case digits each.
std::vector<std::wstring> customColorLinesFrom(const CustomColorSlots& slots);

enum TdxColorDialogPosition { dpDefault = 0, dpScreenCenter = 1, dpOwnerFormCenter = 2 };

class TdxColorDialog : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;

    struct ColorPickerOptions {
        bool ShowHSLEditors = true;
        bool ShowRGBHexEditor = true;
        bool AllowEditAlpha = true;
    };
    struct DialogOptions {
        ColorPickerOptions ColorPicker;
    };

    DialogOptions Options;
    TdxColorDialogPosition DialogPosition = dpDefault;
    // The chosen colour; the starting colour of the next Execute.
    uint32_t Color = 0xFF000000u;
    // The custom slots as name=value lines; rebuilt from the slots after OK.
    std::vector<std::wstring> CustomColors;

    // Shows the dialog modally over `owner`; true when it ended with OK.
    bool Execute(HWND owner = nullptr);
};

// The dialog's window for `dialog`, not shown; `expanded` opens its editor.
std::unique_ptr<vcl::TForm, vcl::Destroyer> makeColorDialogForm(TdxColorDialog& dialog, HWND owner, bool expanded);

} // namespace dx
