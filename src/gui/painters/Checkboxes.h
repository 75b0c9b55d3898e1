// The check-box glyphs of the plugin's grids in four colour schemes, and the
// choice of the scheme that every grid draws with.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Image_list.h"

#include <cstdint>

// A form that is never shown: the owner of the four glyph lists. Each list
// holds five 16 × 16 glyphs: unchecked box, checked box, radio button off,
// radio button on, and the third state (an empty glyph in the blue and
// silver schemes).
class TFormCheckboxes : public vcl::TForm {
public:
    TFormCheckboxes();
    // Takes the glyphs back from the grids when they are this form's, so that
    // no grid draws from freed lists.
    ~TFormCheckboxes() override;

    vcl::TImageList* imagesBlue;
    vcl::TImageList* imagesSilver;
    vcl::TImageList* imagesWhite;
    vcl::TImageList* imagesBlack;

    uint8_t style() const { return m_style; }
    // 0 blue, 1 silver, 2 white, 3 black: every grid draws its check boxes
    // with that list from its next paint. Another style is kept but changes
    // nothing the grids draw.
    void setStyle(uint8_t style);

private:
    vcl::TImageList* listOf(uint8_t style) const;

    uint8_t m_style = 0;
};
