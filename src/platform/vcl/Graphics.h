// Fonts, pens and brushes: descriptions whose system object is made when
// first asked for and remade after a change. A canvas that has the object
// selected hears of a change first, so a handle is never deleted while a
// device context still holds it.
#pragma once

#include "platform/vcl/Colors.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

class TGraphicsObject {
public:
    TGraphicsObject() = default;
    virtual ~TGraphicsObject();
    TGraphicsObject(const TGraphicsObject&) = delete;
    TGraphicsObject& operator=(const TGraphicsObject&) = delete;

    // The system object, made on first need; owned by this object.
    HGDIOBJ handle();
    bool HandleAllocated() const { return m_handle != nullptr; }

    std::function<void(TGraphicsObject& sender)> OnChange;

protected:
    // Call after a change: the selecting canvas lets go, the system object
    // is dropped when `remake`, then OnChange.
    void changed(bool remake = true);
    virtual HGDIOBJ createHandle() const = 0;
    // Stores a differing value and tells of the change.
    template <class T>
    void update(T& member, const T& value, bool remake = true)
    {
        if (member != value) {
            member = value;
            changed(remake);
        }
    }
    // Stock objects are shared by the process and never deleted.
    virtual bool ownsHandle() const { return true; }

    // Gives the system object back: deleted here; a font hands it to the
    // shared font table.
    virtual void destroyHandle(HGDIOBJ handle) const { DeleteObject(handle); }
    void releaseHandle();

private:
    friend class TCanvas;

    HGDIOBJ m_handle = nullptr;
    bool m_ownsHandle = false;
    std::function<void()> m_beforeChange; // set by the canvas that owns this object
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// The screen's pixels per inch, read once.
int screenPixelsPerInch();

// Fonts of the same description share one system object, counted, so that
// switching a canvas between fonts that exist elsewhere makes no new one.
class TFont : public TGraphicsObject {
public:
    TFont() = default;
    ~TFont() override;

    HFONT Handle() { return static_cast<HFONT>(handle()); }

    // Copies every setting of the other font and tells of one change.
    void Assign(const TFont& source);

    const std::wstring& Name() const { return m_name; }
    void setName(const std::wstring& name);
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const { return m_height; }
    void setHeight(int height);
    // Points at the screen's resolution.
    int Size() const;
    void setSize(int points);
    TFontStyles Style() const { return m_style; }
    void setStyle(TFontStyles style);
    TColor Color() const { return m_color; }
    void setColor(TColor colour);
    uint8_t Charset() const { return m_charset; }
    void setCharset(uint8_t charset);
    TFontPitch Pitch() const { return m_pitch; }
    void setPitch(TFontPitch pitch);

    // Metrics of the font in a memory device context like the screen's.
    TEXTMETRICW metrics();
    int tmHeight() { return metrics().tmHeight; }
    int tmAveCharWidth() { return metrics().tmAveCharWidth; }

protected:
    HGDIOBJ createHandle() const override;
    void destroyHandle(HGDIOBJ handle) const override;

private:
    std::wstring m_name = L"Tahoma";
    int m_height = -11;
    TFontStyles m_style = 0;
    TColor m_color = clWindowText;
    uint8_t m_charset = DEFAULT_CHARSET;
    TFontPitch m_pitch = fpDefault;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
    HPEN Handle() { return static_cast<HPEN>(handle()); }
    void Assign(const TPen& source);

    TColor Color() const { return m_color; }
    void setColor(TColor colour);
    int Width() const { return m_width; }
    void setWidth(int width);
    TPenStyle Style() const { return m_style; }
    void setStyle(TPenStyle style);
    // How the pen combines with what is drawn over (applied by the canvas).
    TPenMode Mode() const { return m_mode; }
    void setMode(TPenMode mode);
    // The raster operation (R2_*) of the mode.
    int rop2() const;

protected:
    HGDIOBJ createHandle() const override;

private:
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
    HBRUSH Handle() { return static_cast<HBRUSH>(handle()); }
    void Assign(const TBrush& source);

    TColor Color() const { return m_color; }
    void setColor(TColor colour);
    // bsClear fills nothing and draws text transparently.
    TBrushStyle Style() const { return m_style; }
    void setStyle(TBrushStyle style);
    // A pattern: the brush tiles this bitmap (borrowed; the caller keeps it
    // alive while the brush is used). Null goes back to colour and style.
    HBITMAP Bitmap() const { return m_bitmap; }
    void setBitmap(HBITMAP bitmap);

protected:
    HGDIOBJ createHandle() const override;
    bool ownsHandle() const override { return m_bitmap || m_style != bsClear; }

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
    HBITMAP m_bitmap = nullptr;
};

} // namespace vcl
