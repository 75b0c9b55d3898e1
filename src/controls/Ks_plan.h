// The library's schedule chart: a column table on the left with one row for
// each visible node of a tree, and a time axis on the right where each row
// shows its works, with links between them, date markers, a marked range
// and a pin. The owner answers through events which nodes show, which works
// and links exist and what each cell says; the control keeps none of its
// own data. Everything is painted into a back buffer first.
#pragma once

#include "controls/Cmpt_common.h"
#include "controls/Ks_plan_columns.h"
#include "controls/Ks_plan_core.h"
#include "controls/Ks_plan_edit_session.h"
#include "controls/Ks_plan_scroll.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Hint_window.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Published.h"
#include "platform/vcl/Timer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TEdit;
class TDateTimePicker;
} // namespace vcl

namespace KS {

class TPlan;

// ---- Cells

enum TCellPart : unsigned {
    cpText = 1,
    cpBackground = 2,
    cpBackgroundEvent = 4,
    cpFrame = 8,
    cpHeaderLook = 32,
    cpFocusLook = 64,
    cpSelectLook = 128,
};
using TCellParts = unsigned;

struct TCell : TEditorValue {
    TColumn* column = nullptr;
    TRow* row = nullptr;
    RECT rect{};
    vcl::TColor textColour = 0;
    vcl::TColor background = vcl::clWhite;
    UINT format = 0;
    vcl::TFontStyles fontStyle = 0;
    TCellParts parts = cpText | cpBackground | cpFrame;
    bool disabled = false;
};

// An edit the chart ended without its value being taken, because its cell
// went away: its row folded or filtered out, its column hidden or replaced.
struct TLostEdit {
    uint32_t nodeData = 0; // the data word of the row's node
    int columnId = 0;      // the column's ID
    TEditorValue value;    // what the editor held
};

struct TDateLabel {
    vcl::TColor colour = vcl::clRed;
    double date = 0;
};
using TDateLabels = std::vector<TDateLabel>;

struct TRangeMarker {
    int first = 5;
    int last = 15;
    vcl::TColor colour = 0x4FD091;
    bool shown = false;
};

struct TLinkButton {
    RECT rect{};
    TLink* link = nullptr;
};
using TLinkButtons = std::vector<TLinkButton>;

enum TOption : unsigned { opDrawWorks = 1, opDrawLinks = 2 };
using TOptions = unsigned;

enum TPopupIndex : int { piWork, piLink, piPlan, piDays, piGrid };
enum TImageIndexSlot : int { iiLink, iiPin, iiChecked, iiUnChecked, iiDeadline };

// What the feedback of a running drag reads (mouseMode 1 to 4).
struct TDragState {
    int startDay = 0;
    int startRow = 0;
    int day = 0;          // the day under the mouse
    int row = 0;          // the row under the mouse
    bool dropValid = false;
    int offset = 0;       // days a work is moved by
    int grabOffset = 0;   // pixels from the bar's left to where it was taken
    int lineX = 0;        // the column border or insertion x
};

// The chart's own hint: a white box with a plain frame and centred text.
class THint : public vcl::THintWindow {
public:
    DWORD windowStyle() const override { return WS_POPUP; }
    // The font of the text it shows: the table's, when a cell hint.
    vcl::TFont Font;

protected:
    void Paint(HDC dc) override;
};

// RAII: a rectangular clip region selected into a device context.
class TClipRect {
public:
    TClipRect(HDC dc, int left, int top, int right, int bottom);
    ~TClipRect();
    TClipRect(const TClipRect&) = delete;
    TClipRect& operator=(const TClipRect&) = delete;
    void reset(int left, int top, int right, int bottom);

private:
    HDC m_dc;
    HRGN m_region;
};

// ---- The chart

class TPlan : public vcl::TCustomControl, public TRangeOwner, public TColumnsOwner {
public:
    explicit TPlan(vcl::TComponent* owner = nullptr);
    ~TPlan() override;

    // Published properties.
    KS_Colors& Colors() { return m_colors; }
    void setColors(const KS_Colors& colours);
    TColumns& Columns() { return m_columns; }
    void setColumns(const TColumns& columns);
    TOptions Options() const { return m_options; }
    void setOptions(TOptions options);
    vcl::TPopupMenu* Popup(TPopupIndex index) const { return m_popups[index]; }
    void setPopup(TPopupIndex index, vcl::TPopupMenu* menu);
    vcl::TImageList* Images() const { return m_images; }
    void setImages(vcl::TImageList* images);
    vcl::TImageList* CheckImages() const { return m_checkImages; }
    void setCheckImages(vcl::TImageList* images);
    int ImageIndex(TImageIndexSlot slot) const { return m_imageIndex[slot]; }
    void setImageIndex(TImageIndexSlot slot, int index);

    // Rebuilds the rows and links from the node on (none: no rows).
    void setRoot(Smp_Node_Ex* node);
    bool selectCell(TRow* row, TColumn* column);
    bool selectWork(TWork* work);
    void selectRowBelow(int n);
    void selectRowAbove(int n);

    TRow* selectedRow() const { return m_selectedRow; }
    // The columns were replaced: the selected one is gone with them.
    void columnsReplaced() override;
    TColumn* selectedColumn() const { return m_selectedColumn; }
    TWork* selectedWork() const { return m_selectedWork; }
    TLink* clickedLink() const { return m_clickedLink; }
    int pinDay() const { return m_pinDay; }
    void setPin(int day, bool shown);

    // Coordinates.
    PlanGeometry geometry() const override;
    int dayToX(int day, bool clamp = true) const { return geometry().dayToX(day, clamp); }
    int rowToY(int index) const { return geometry().rowToY(index); }
    int rowTop(const TRow& row) const { return geometry().rowTop(row.index); }
    int dayAt(int x) const { return geometry().dayAt(x); }
    int rowAt(int y) const { return geometry().rowAt(y); }
    TRow* rowAtY(int y) const;
    TColumn* columnAt(int x) const;
    RECT barRect(const TWork& work, int offset) const;
    POINT edgePoint(const TWork& work, bool end) const;
    bool rowVisible(const TRow& row) const;
    bool workInView(const TWork& work) const;

    // Calendar.
    int weekdayIndex(int day) const { return KS::weekdayIndex(StartDate, day); }
    bool isSunday(int day) const { return KS::isSunday(StartDate, day); }
    bool isLastDayOfMonth(int day) const { return KS::isLastDayOfMonth(StartDate, day); }
    bool isLastDayOfQuarter(int day) const { return KS::isLastDayOfQuarter(StartDate, day); }
    bool isWorkingDay(int day);
    LabelStyle labelStyle() const;
    std::wstring dayLabel(int day) const { return KS::dayLabel(labelStyle(), day); }
    std::wstring weekLabel(int day) const { return KS::weekLabel(labelStyle(), day); }
    std::wstring monthLabel(int day) const { return KS::monthLabel(labelStyle(), day); }
    std::wstring quarterLabel(int day) const { return KS::quarterLabel(labelStyle(), day); }

    // Invalidation. The first two mark the back buffer for a full repaint;
    // the others only refresh the window from it.
    void invalidateColumns();
    void invalidateChart();
    void invalidateSpan(POINT p1, POINT p2);
    void invalidateAround(POINT point, int r);
    void invalidateRow(const TRow& row);
    void invalidateRowChart(const TRow& row);
    void invalidateLink(const TLink& link);
    void invalidateWork(const TWork& work);

    // Hit tests.
    TWork* workAt(TRow& row, int x);
    WorkHit workHit(TRow& row, int x, int mode);
    TLink* linkButtonAt(int x, int y) const;
    // The column a header press at x resizes; none away from a border.
    TColumn* resizedColumnAt(TColumn* col, int x) const;

    // Opens the popup menu of the slot at the client point; none when
    // ReadOnly. With markPin the pin's square is repainted first.
    void showPopup(int index, int x, int y, bool markPin);
    // Scrolls on timer ticks while a link drag is held near an edge: code
    // on the days (axis 0) or rows (axis 1), sooner the farther out.
    void startAutoScroll(int distance, int code, int axis);
    void stopAutoScroll();
    vcl::TTimer* autoScrollTimer() const { return m_autoScroll.get(); }

    // The in-place editor (key 0 for a click) and the cell hint.
    // True when an editor opened; false also when an open editor's value
    // was refused again and it stays.
    bool openEditor(TRow* row, TColumn* column, WORD key);
    void closeEditor(bool commit);
    vcl::TWinControl* activeEditor() const { return m_edit.editor(); }
    vcl::TEdit* textEditor() const { return m_textEditor; }
    vcl::TEdit* numberEditor() const { return m_numberEditor; }
    vcl::TDateTimePicker* dateEditor() const { return m_dateEditor; }
    void showCellHint(TColumn* column, TRow* row);
    bool cellHintShown() const { return m_hintShown; }
    // Hides the cell hint (ranges call it when they scroll).
    void hideCellHint();

    // Lets the user order, show and hide the columns in the column dialog.
    void chooseColumns();

    // The wheel scrolls the rows rather than moving the selection.
    static bool WheelScrollsRows;
    THint& HintWindow() { return *m_hint; }

    int cachedWidth() const { return m_width; }
    int cachedHeight() const { return m_height; }
    vcl::TBitmap& backBuffer() { return m_buffer; }
    bool isDirty() const { return m_dirty; }
    vcl::TColor strongLineColour() const { return m_strongLine; }
    vcl::TColor lineColour() const { return m_line; }
    const TLinkButtons& LinkButtons() const { return m_linkButtons; }
    RECT chooserButtonRect() const { return m_chooserRect; }

    // State the owner sets and reads.
    TDays Days;
    TRows Rows;
    TLinks Links;
    Smp_Node_Ex* Root = nullptr;
    double StartDate = 0;
    bool NumberedLabels = true;
    TDateLabels DateLabels;
    std::wstring DateFormat = L"DD MMM YYYY";
    TRangeMarker RangeMarker;
    bool ReadOnly = false;
    std::wstring RegistryName;

    // 0 none, 1 link drag, 2 work move, 3 column resize, 4 column move,
    // 5 header hover, 6 pan.
    int mouseMode = 0;
    TDragState drag;
    int headerHoverDay = 0;
    std::wstring headerHoverText;
    vcl::TColor balloonColour = vcl::clWhite;
    bool pinShown = false;
    bool chooserPressed = false;

    // Events.
    std::function<void(TPlan* sender, TCell& data)> OnCellSetData;
    std::function<void(TPlan* sender, TRow& row)> OnGetWorks;
    std::function<void(TPlan* sender, TLinks& links)> OnGetLinks;
    std::function<void(TPlan* sender, Smp_Node_Ex* node, bool& visible)> OnGetNodeVisible;
    std::function<void(TPlan* sender, TWork& firstWork, TLinkType firstType, TWork& secondWork, TLinkType secondType)>
        OnSetLink;
    std::function<void(TPlan* sender, TWork& work, int offset)> OnMoveWork;
    std::function<bool(TPlan* sender, TWork* work)> OnSelectWork;
    std::function<bool(TPlan* sender, TRow* row, TColumn* column)> OnSelectCell;
    std::function<bool(TPlan* sender, int day)> OnWorkingDay;
    std::function<void(TPlan* sender, Smp_Node_Ex* node)> OnTreeSign;
    std::function<bool(TPlan* sender, TRow& row, TColumn& col, const TEditorValue& value)> OnEditorExit;
    // Told once the step that dropped an edit is over, so the handler may
    // rebuild the rows, change the columns or show a box; only for a value
    // that differs from the one the editor opened with.
    std::function<void(TPlan* sender, const TLostEdit& edit)> OnEditorLost;
    std::function<void(TPlan* sender, vcl::TCanvas& canvas, const RECT& rect, const TCell& cell)> OnDrawBackground;

protected:
    void WndProc(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void Resize();
    // Writes the column layout under RegistryName.
    virtual void writeColumnLayout();
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;

private:
    // What the ranges and the columns ask of the chart.
    HWND rangeWindow() override;
    void rangeChanged(const TRange& range) override;
    void rangeScrolled() override { hideCellHint(); }
    void columnsLaidOut() override;
    int measureText(const std::wstring& text) override;

    void coloursChanged();
    void rebuild();
    void setSelectedRow(TRow* row);
    bool holdsReference(vcl::TComponent* component) const;
    void replaceReference(vcl::TComponent* old, vcl::TComponent* value);
    void paintMessage(vcl::TMessage& message);
    void paintFrame(HDC dc);

    // Painting (Ks_plan_paint.cpp).
    void paintAll();
    void paintColumnHeaders();
    void paintRowCells(TRow& row);
    void paintCell(TCell& cell);
    void paintAxis();
    int axisBottom() const;
    void paintDayHeader(const RECT& r, int bottom);
    void paintWeekHeader(const RECT& r, int bottom);
    void paintMonthHeader(const RECT& r, int bottom);
    void paintHeaderBox(int left, int top, int right, int bottom, const std::wstring& text);
    void paintDateLabel(int day, vcl::TColor colour);
    void paintRangeMarker(int first, int last, vcl::TColor colour);
    void paintHeaderBalloon();
    void paintWork(const TRow& row, const TWork& work);
    void paintPin();
    void paintHandles(const TWork& work);
    void paintLinks();
    void paintLink(TLink& link);
    void paintNonWorkingDash(int x, int y, const TLink& link);
    void paintDragFeedback(HDC dc);
    void drawImage(int slot, int x, int y, bool enabled = true);
    const TRow* rowOfWork(const TWork& work) const;

    // Input (Ks_plan_input.cpp).
    bool pressOnHeader(int x, int y, TColumn* col);
    bool pressOnRow(vcl::TMouseButton button, int x, int y, TRow& row, TColumn* col, TWork*& hit);
    void pressBelowRows(int x, int y, TColumn* col);
    void hoverIdle(int x, int y, TRow* row, TColumn* col);
    void dragLink(int x, int y, TRow* row, TColumn* col);
    void hoverDayHeader(int x, int y);
    void releaseLink(int y);
    void autoScrollTick();
    void cancelMode();
    void wheel(int delta);
    // The tilt wheel: positive to the right, later days.
    void wheelSideways(int delta);
    // Moves the focus to the next (or previous) tab stop of the form.
    void leaveByTab(bool forward);
    std::vector<ColumnSpan> columnSpans() const;

    // Editor (Ks_plan_editor.cpp). An edit ends in one of three ways: its
    // value taken (or never changed), kept open with a value the owner
    // refused, or dropped with the owner told because its cell went away.
    TCell makeCell(TRow& row, TColumn& column);
    vcl::TWinControl* editorFor(TEditorType type);
    void editorKeyDown(WORD& key);
    // The value the open editor holds.
    TEditorValue editedValue() const;
    // Offers the value to the owner (deliberate: the user chose to leave the
    // cell) and ends the edit when it is taken; false while the edit goes on
    // with a refused value. With refocus the chart takes the focus and the
    // editor hides at once; without, the focus is going elsewhere and is
    // left alone.
    bool commitEdit(bool deliberate, bool refocus);
    enum class Answer { taken, refused, settled };
    // The owner's answer; settled when its handler ended the edit itself.
    Answer askOwner(const TEditorValue& value);
    void endEdit(bool refocus);
    // Ends the edit without its value: its cell is gone.
    void dropEdit();
    // A scroll or a wheel turn leaves the cell by no choice of the user's.
    void settleEditor() { commitEdit(false, true); }
    void editorFocusLost(vcl::TWinControl* editor, HWND to);
    // The rows were rebuilt: the editor follows its node, or is dropped.
    void reanchorEditor();
    // The editor over its cell, or hidden while its row is out of view;
    // dropped when its column is hidden.
    void placeEditor();
    // Scrolls the editor's row into view and focuses the editor.
    void revealEditor();
    // After the step that closed or dropped an edit: hides the editors that
    // closed and tells the owner of the edits lost.
    void afterEditorsClosed();
    void hideClosedEditors();
    void tellLostEdits();
    static bool isEditorMessage(UINT message);

    // What a press started: where, and the grab of a moved work or a
    // resized column border.
    POINT m_downPoint{};
    int m_moveGrab = 0;
    int m_resizeGrab = 0;
    TColumn* m_resizedColumn = nullptr;
    TColumn* m_draggedColumn = nullptr;
    TColumn* m_targetColumn = nullptr;
    TLinkType m_linkStart = ltStart;
    int m_panPosition = 0;
    int m_panX = 0;
    bool m_headerPressed = false;
    POINT m_lastMouse{};
    std::unique_ptr<vcl::TTimer, vcl::Destroyer> m_autoScroll;
    int m_scrollCode = 0;
    int m_scrollAxis = 0;
    // Counts rebuilds, so that a press knows when an owner's handler
    // replaced the rows under it.
    unsigned m_rebuilds = 0;
    // Wheel turns below one notch, kept until they make one.
    int m_wheelRest = 0;
    int m_tiltRest = 0;

    vcl::TEdit* m_textEditor = nullptr;
    vcl::TEdit* m_numberEditor = nullptr;
    vcl::TDateTimePicker* m_dateEditor = nullptr;
    TEditSession m_edit;
    std::vector<TLostEdit> m_lostEdits;
    TRow* m_hintRow = nullptr;
    TColumn* m_hintColumn = nullptr;
    bool m_hintShown = false;

    bool m_painting = false;
    bool m_dirty = true;
    int m_width = 0;
    int m_height = 0;
    KS_Colors m_colors;
    TColumns m_columns;
    vcl::TBitmap m_buffer;
    TOptions m_options = opDrawWorks | opDrawLinks;
    std::unique_ptr<THint> m_hint;
    vcl::TPopupMenu* m_popups[5] = {};
    TRow* m_selectedRow = nullptr;
    TColumn* m_selectedColumn = nullptr;
    TWork* m_selectedWork = nullptr;
    TLink* m_clickedLink = nullptr;
    int m_pinDay = -1;
    // Copies of the selected row's node and data word, for the next rebuild.
    SelectionMemory m_memory;
    vcl::TImageList* m_images = nullptr;
    vcl::TImageList* m_checkImages = nullptr;
    int m_imageIndex[5] = {-1, -1, -1, -1, -1};
    TLinkButtons m_linkButtons;
    RECT m_chooserRect{};
    vcl::TColor m_strongLine = 0;
    vcl::TColor m_line = 0;
    vcl::TColor m_headerTop = 0;
    vcl::TColor m_headerBottom = 0;
};

} // namespace KS
