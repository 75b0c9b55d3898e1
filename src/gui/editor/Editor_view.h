// The snapshot editor: a modal window in which the user draws ellipses,
// rectangles, arrows and texts over a comment's snapshot, with undo, redo
// and clear; Save renders the picture and the drawn shapes into a new PNG.
#pragma once

#include "gui/editor/Shapes.h"
#include "gui/editor/Tools.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Memory_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace png {
class PngImage;
}
namespace dx {
class GpPicture;
class TdxGPCanvas;
} // namespace dx
namespace vcl {
class TButton;
class TPanel;
class TImageList;
} // namespace vcl
class TInteractiveCanvas;
class TdxBarManager;
class TdxBarDockControl;
class TdxBarButton;
class TdxBarDropDownButton;
class TdxBarCustomPopupMenu;
class TdxBarStatic;
class TdxBarColorCombo;
class TdxBarControlContainerItem;
class TcxTrackBar;

// Where an image of w x h shows in a canvas of cw x ch: at most at its own
// size, scaled down to fit, centred.
RECT editorDisplayRect(int w, int h, int cw, int ch);
// A canvas point mapped to image pixels through the display rectangle; false
// when the rectangle has no area.
bool editorMapPoint(const RECT& display, int w, int h, int x, int y, POINT& image);

class TEditorView : public vcl::TForm {
public:
    // The pictures as PNG; either may be null or empty, in which case the
    // other stands in for it.
    TEditorView(vcl::TComponent* owner, const vcl::MemoryStream* preEdit, const vcl::MemoryStream* current);
    ~TEditorView() override;

    void setTexts(int32_t pluginHandle);
    // Shows the window modally; on a positive close renders into the output
    // (position 0) and answers true; otherwise leaves it alone.
    bool execute(vcl::MemoryStream* output);
    // The base picture and the applied shapes as PNG at the picture's size.
    void render(vcl::MemoryStream& output);

    // False when the current picture does not decode: the window can show nothing.
    bool hasPicture() const { return m_canvas != nullptr; }
    int historySize() const { return static_cast<int>(m_history.size()); }
    int appliedCount() const { return m_applied; }
    const Shape* historyAt(int index) const { return m_history.at(static_cast<size_t>(index)).get(); }
    Tool* tool() const { return m_tool.get(); }
    int penSize() const { return m_penSize; }
    int textSize() const { return m_textSize; }
    RECT displayRect() const { return m_display; }

    // Components
    TdxBarManager* barManager;
    vcl::TImageList* imageList;
    TdxBarDockControl* bar;
    TInteractiveCanvas* canvasView;
    vcl::TPanel* bottomBar;
    vcl::TButton* buttonSave;
    vcl::TButton* buttonCancel;
    TdxBarButton* buttonEllipse;
    TdxBarButton* buttonRectangle;
    TdxBarButton* buttonArrow;
    TdxBarButton* buttonDoubleArrow;
    TdxBarButton* buttonText;
    TdxBarButton* buttonUndo;
    TdxBarButton* buttonRedo;
    TdxBarButton* buttonClear;
    TdxBarDropDownButton* sizeDropDown;
    TdxBarCustomPopupMenu* sizePopupMenu;
    TdxBarButton* buttonSize1;
    TdxBarButton* buttonSize2;
    TdxBarButton* buttonSize4;
    TdxBarButton* buttonSize8;
    TdxBarButton* buttonTextSizeIncrease;
    TdxBarButton* buttonTextSizeDecrease;
    TdxBarStatic* textSizeNumber;
    TdxBarColorCombo* colorCombo;
    TdxBarControlContainerItem* sizeSliderContainer;
    TcxTrackBar* sizeSlider;

    // Handlers
    void toolButtonClick(vcl::TComponent* sender);
    void buttonUndoRedoClick(vcl::TComponent* sender);
    void buttonClearClick(vcl::TComponent* sender);
    void sizeDropDownClick(vcl::TComponent* sender);
    void buttonSizeClick(vcl::TComponent* sender);
    void buttonTextSizeClick(vcl::TComponent* sender);
    void colorComboChange(vcl::TComponent* sender);
    void colorComboCloseUp(vcl::TComponent* sender);
    void sizeSliderPropertiesChange(vcl::TComponent* sender);
    void sizeSliderMouseUp(vcl::TControl* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void FormClose(vcl::TComponent* sender, vcl::TCloseAction& action);

protected:
    void KeyPress(wchar_t& key) override;

private:
    void buildComponents();
    void buildToolBar();
    void canvasPaint(vcl::TCanvas* canvas);
    void canvasMouseDown(int x, int y);
    void canvasMouseMove(int x, int y);
    void canvasMouseUp(int x, int y);
    bool mapPoint(int x, int y, POINT& image) const;
    void composeWorkingImage(bool withToolShape);
    // Hands the shape in progress to the history; true when it added one.
    bool finishShape(int x, int y);
    void finishTypedText();
    // Whether a text is being typed: the keys and Undo and Redo are its.
    bool typingText() const;
    void dropRedoTail();
    void updateButtons();
    void setPenSize(int size);
    void setTextSize(int size);
    void repaintCanvas();
    void toggleSlider();

    // The picture edited, and the one Clear goes back to: one picture when
    // the snapshot has not been edited before.
    std::shared_ptr<const dx::GpPicture> m_basePicture;
    std::shared_ptr<const dx::GpPicture> m_preEditPicture;
    std::unique_ptr<dx::TdxGPCanvas> m_canvas; // the working image
    std::unique_ptr<Tool> m_tool;
    std::vector<std::unique_ptr<Shape>> m_history;
    int m_applied = 0;
    RECT m_display{};
    int m_penSize = 8;
    int m_textSize = 24;
    std::wstring m_saveQuestion;
    std::wstring m_saveQuestionTitle;
};
