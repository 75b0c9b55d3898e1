/*
 * Lets the user draw shapes and text over a picture and returns the result as a PNG. Mouse and key
 * events are mapped to picture coordinates and fed to the current tool; a finished shape moves
 * from the tool into m_history, of which the first m_applied entries count as drawn. The picture
 * is composed afresh from the base picture and those entries for each paint and for the final
 * output, so undo and redo merely move m_applied. Changes to the history end in updateButtons,
 * which brings the count into range, sets the button states and repaints. execute runs the form
 * modally and renders after it has closed.
 */
#include "gui/editor/Editor_view.h"

#include "controls/Interactive_canvas.h"
#include "framework/Host_api.h"
#include "framework/Ks_plugin_base.h"
#include "platform/dx/Dx_bar.h"
#include "platform/dx/Gp_canvas.h"
#include "platform/Icons.h"
#include "platform/png/Picture_decode.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Actions.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Ext_ctrls.h"
#include "platform/vcl/Image_list.h"
#include "platform/vcl/Std_controls.h"
#include "platform/vcl/Ui_service.h"

#include <algorithm>
#include <cmath>

namespace {

// The values are positions in the image list, so a new picture must go into the same place here
// and in fillImages. The four size pictures must stay consecutive because buildToolBar reaches
// them as imageSize1 plus 0 to 3.
enum ImageIndex : int {
    imageArrow = 0,
    imageDoubleArrow = 1,
    imageEllipse = 2,
    imageRectangle = 3,
    imageRedo = 4,
    imageText = 5,
    imageUndo = 6,
    imageClear = 7,
    imageSize1 = 8, // 9, 10, 11: sizes 2, 4, 8
    imageTextIncrease = 12,
    imageTextDecrease = 13,
};

constexpr int kMinPen = 1, kMaxPen = 8;
constexpr int kMinText = 8, kMaxText = 48;

// Treats a missing stream and an empty one alike, so the constructor can choose its fallback with
// one test.
const vcl::MemoryStream* nonEmpty(const vcl::MemoryStream* stream)
{
    return stream && stream->size() > 0 ? stream : nullptr;
}

// The picture in `stream`, decoded once: its pixels go straight into the
// bitmap the canvas copies from.
std::shared_ptr<const dx::GpPicture> pictureOf(const vcl::MemoryStream* stream)
{
    if (!stream)
        return nullptr;
    // At its own size, by the decode every picture path takes.
    png::PictureSides sides;
    // The header check also yields the sides that the decode needs, and a picture it refuses is
    // dropped before any pixels are decoded.
    if (png::checkPictureHeader(stream->data(), stream->bytes().size(), &sides) != png::PngFault::none)
        return nullptr;
    const std::unique_ptr<png::PngImage> image =
        png::decodePicture(stream->data(), stream->bytes().size(), sides.width, sides.height);
    if (!image)
        return nullptr;
    return dx::GpPicture::decode(*image);
}

// The pointer test comes first: it spares the byte comparison for one shared stream and also makes
// two null streams equal. A null and a real stream differ.
bool sameBytes(const vcl::MemoryStream* a, const vcl::MemoryStream* b)
{
    return a == b || (a && b && a->bytes() == b->bytes());
}

// The tool bar's pictures, in the order of ImageIndex.
void fillImages(vcl::TImageList& list)
{
    addIcons(list, {"shape_arrow", "shape_double_arrow", "shape_ellipse", "shape_rectangle", "redo", "shape_text",
                    "undo", "clear", "pen_1", "pen_2", "pen_4", "pen_8", "text_larger", "text_smaller"});
}

// The tool buttons share one group, so one is down at a time, and AllowAllUp permits the state at
// the start, when no tool is chosen yet.
TdxBarButton* toolButton(TdxBarManager* manager, vcl::TComponent* owner, int image, vcl::TShortCut cut)
{
    auto* b = new TdxBarButton(owner);
    b->setBarManager(manager);
    b->ButtonStyle = bsChecked;
    b->GroupIndex = 1;
    b->AllowAllUp = true;
    b->ImageIndex = image;
    b->ShortCut = cut;
    return b;
}

TdxBarButton* plainButton(TdxBarManager* manager, vcl::TComponent* owner, int image, vcl::TShortCut cut)
{
    auto* b = new TdxBarButton(owner);
    b->setBarManager(manager);
    b->ImageIndex = image;
    b->ShortCut = cut;
    return b;
}

// The letter must be a capital, since the virtual-key codes of letters are their upper-case ASCII
// values. A small 'z' is 0x7A, which is the code of F11.
vcl::TShortCut ctrl(char letter) { return vcl::ShortCut(static_cast<WORD>(letter), vcl::ssCtrl); }

} // namespace

// Fits a w by h picture into a cw by ch area, centred and in proportion. The scale starts at 1 and
// only grows, so a small picture is never enlarged. For 2000 by 1000 in 800 by 600 the width asks
// for 2.5 and the height for 1.67; 2.5 wins, giving 800 by 400 at left 0 and top 100. Any side of
// zero or less gives an empty rectangle.
RECT editorDisplayRect(int w, int h, int cw, int ch)
{
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return RECT{};
    double s = 1.0;
    if (w > cw)
        s = std::max(s, double(w) / cw);
    if (h > ch)
        s = std::max(s, double(h) / ch);
    // Truncation can bring a very thin picture to nothing: 10000 by 1 in 100 by 100 has scale 100
    // and height 0. editorMapPoint then refuses all points.
    const int dw = std::min(cw, static_cast<int>(std::trunc(w / s)));
    const int dh = std::min(ch, static_cast<int>(std::trunc(h / s)));
    const int left = (cw - dw) / 2;
    const int top = (ch - dh) / 2;
    return RECT{left, top, left + dw, top + dh};
}

// Turns a point on the canvas control into picture pixels. With a 2000 by 1000 picture shown at
// (0, 100) as 800 by 400, the point (400, 300) becomes (1000, 500). Points outside the display are
// not clamped, so a drag past the edge gives coordinates outside the picture, even negative ones.
bool editorMapPoint(const RECT& display, int w, int h, int x, int y, POINT& image)
{
    const int dw = display.right - display.left;
    const int dh = display.bottom - display.top;
    if (dw <= 0 || dh <= 0)
        return false;
    // Narrowing to float before truncating absorbs the tiny errors of the double arithmetic. At
    // 100 pixels shown as 100, x = 29 computes as 28.999999999999996, which would truncate to 28;
    // as a float it is 29.
    image.x = static_cast<LONG>(std::trunc(static_cast<float>(double(x - display.left) / dw * w)));
    image.y = static_cast<LONG>(std::trunc(static_cast<float>(double(y - display.top) / dh * h)));
    return true;
}

TEditorView::TEditorView(vcl::TComponent* owner, const vcl::MemoryStream* preEdit, const vcl::MemoryStream* current)
    : vcl::TForm(owner)
{
    setBounds(0, 0, 977, 575);
    Position = vcl::poOwnerFormCenter;
    KeyPreview = true;
    setWindowState(vcl::wsMaximized);
    // Must come before the rest: the handlers and the two size setters below use the controls it
    // creates.
    buildComponents();

    OnClose = [this](vcl::TComponent* sender, vcl::TCloseAction& action) { FormClose(sender, action); };
    // Typed text goes to the canvas, never to a push button that Space or Enter would press.
    OnShow = [this](vcl::TComponent*) { setActiveControl(canvasView); };
    OnShortCut = [this](WORD key, vcl::TShiftState shift, bool& handled) {
        handled = barManagerShortCut(*barManager, key, shift);
    };
    canvasView->PaintHandler = [this](vcl::TCanvas* canvas) { canvasPaint(canvas); };
    canvasView->MouseDownHandler = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) { canvasMouseDown(x, y); };
    canvasView->MouseMoveHandler = [this](vcl::TShiftState, int x, int y) { canvasMouseMove(x, y); };
    canvasView->MouseUpHandler = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) { canvasMouseUp(x, y); };

    // Set through the setters so that the drop-down picture, the number on the bar and the buttons
    // agree with the stored sizes from the start.
    setPenSize(8);
    setTextSize(24);

    // The base is what gets drawn on, so the current picture is preferred; the unedited one is
    // what Clear goes back to, so the picture before editing is preferred. Each falls back on the
    // other, and if only one stream has content both names mean that stream.
    const vcl::MemoryStream* base = nonEmpty(current) ? current : nonEmpty(preEdit);
    const vcl::MemoryStream* unedited = nonEmpty(preEdit) ? preEdit : nonEmpty(current);
    m_basePicture = pictureOf(base);
    // Equal bytes share one decoded picture, which saves a second decode and a second copy of the
    // pixels.
    m_preEditPicture = sameBytes(base, unedited) ? m_basePicture : pictureOf(unedited);
    if (m_basePicture) {
        m_canvas = std::make_unique<dx::TdxGPCanvas>(m_basePicture->width(), m_basePicture->height());
        // An unusable canvas is dropped, so the other methods need to test only m_canvas. When it
        // exists, m_basePicture exists too, and composeWorkingImage relies on that.
        if (m_canvas->valid())
            m_canvas->setHighQuality();
        else
            m_canvas.reset();
    }
    updateButtons();
}

TEditorView::~TEditorView()
{
    // Handlers that reach back here go before the members they use.
    canvasView->PaintHandler = nullptr;
    canvasView->MouseDownHandler = nullptr;
    canvasView->MouseMoveHandler = nullptr;
    canvasView->MouseUpHandler = nullptr;
}

void TEditorView::buildComponents()
{
    barManager = new TdxBarManager(this);
    imageList = new vcl::TImageList(this);
    imageList->Width = 20;
    imageList->Height = 20;
    fillImages(*imageList);
    barManager->setImages(imageList);

    bottomBar = new vcl::TPanel(this);
    bottomBar->Name = L"bottomBar";
    bottomBar->setParent(this);
    bottomBar->setBevelOuter(vcl::bvNone);
    bottomBar->ShowCaption = false;
    bottomBar->setAlign(vcl::alBottom);
    bottomBar->setHeight(34);
    bottomBar->setMargins(vcl::TMargins{9, 9, 9, 9});
    bottomBar->setAlignWithMargins(true);

    buttonSave = new vcl::TButton(this);
    buttonSave->Name = L"buttonSave";
    buttonSave->setParent(bottomBar);
    buttonSave->setBounds(0, 0, 112, 34);
    buttonSave->setAlign(vcl::alRight);
    // Save and Cancel do no work of their own; their results end the modal loop, and execute
    // renders the output afterwards.
    buttonSave->ModalResult = vcl::mrOk;

    buttonCancel = new vcl::TButton(this);
    buttonCancel->Name = L"buttonCancel";
    buttonCancel->setParent(bottomBar);
    buttonCancel->setBounds(0, 0, 112, 34);
    buttonCancel->setMargins(vcl::TMargins{8, 0, 8, 0});
    buttonCancel->setAlignWithMargins(true);
    buttonCancel->setAlign(vcl::alRight);
    buttonCancel->ModalResult = vcl::mrCancel;
    buttonCancel->Cancel = true;

    buildToolBar();

    canvasView = new TInteractiveCanvas(this);
    canvasView->Name = L"canvasView";
    canvasView->setParent(this);
    canvasView->setAlign(vcl::alClient);
}

void TEditorView::buildToolBar()
{
    buttonEllipse = toolButton(barManager, this, imageEllipse, ctrl('E'));
    buttonRectangle = toolButton(barManager, this, imageRectangle, ctrl('R'));
    buttonArrow = toolButton(barManager, this, imageArrow, ctrl('A'));
    // A shortcut of 0 means that the button has none.
    buttonDoubleArrow = toolButton(barManager, this, imageDoubleArrow, 0);
    buttonText = toolButton(barManager, this, imageText, ctrl('T'));
    for (TdxBarButton* b : {buttonEllipse, buttonRectangle, buttonArrow, buttonDoubleArrow, buttonText})
        b->OnClick = [this](vcl::TComponent* sender) { toolButtonClick(sender); };

    buttonUndo = plainButton(barManager, this, imageUndo, ctrl('Z'));
    buttonRedo = plainButton(barManager, this, imageRedo, ctrl('Y'));
    buttonClear = plainButton(barManager, this, imageClear, ctrl('N'));
    for (TdxBarButton* b : {buttonUndo, buttonRedo})
        b->OnClick = [this](vcl::TComponent* sender) { buttonUndoRedoClick(sender); };
    buttonClear->OnClick = [this](vcl::TComponent* sender) { buttonClearClick(sender); };

    sizePopupMenu = new TdxBarCustomPopupMenu(this);
    sizePopupMenu->setBarManager(barManager);
    buttonSize1 = plainButton(barManager, this, imageSize1, 0);
    buttonSize2 = plainButton(barManager, this, imageSize1 + 1, 0);
    buttonSize4 = plainButton(barManager, this, imageSize1 + 2, 0);
    buttonSize8 = plainButton(barManager, this, imageSize1 + 3, 0);
    for (TdxBarButton* b : {buttonSize1, buttonSize2, buttonSize4, buttonSize8}) {
        b->OnClick = [this](vcl::TComponent* sender) { buttonSizeClick(sender); };
        sizePopupMenu->ItemLinks.Add(b);
    }
    sizeDropDown = new TdxBarDropDownButton(this);
    sizeDropDown->setBarManager(barManager);
    sizeDropDown->ButtonStyle = bsChecked;
    sizeDropDown->DropDownMenu = sizePopupMenu;
    // The last of the four size pictures, matching the pen size 8 that the constructor sets.
    sizeDropDown->ImageIndex = imageSize1 + 3;
    sizeDropDown->OnClick = [this](vcl::TComponent* sender) { sizeDropDownClick(sender); };

    buttonTextSizeIncrease = plainButton(barManager, this, imageTextIncrease, 0);
    buttonTextSizeDecrease = plainButton(barManager, this, imageTextDecrease, 0);
    for (TdxBarButton* b : {buttonTextSizeIncrease, buttonTextSizeDecrease})
        b->OnClick = [this](vcl::TComponent* sender) { buttonTextSizeClick(sender); };
    textSizeNumber = new TdxBarStatic(this);
    textSizeNumber->setBarManager(barManager);
    textSizeNumber->Width = 120;

    colorCombo = new TdxBarColorCombo(this);
    colorCombo->setBarManager(barManager);
    colorCombo->Width = 48;
    colorCombo->setColor(vcl::clRed);
    colorCombo->OnChange = [this](vcl::TComponent* sender) { colorComboChange(sender); };
    colorCombo->OnCloseUp = [this](vcl::TComponent* sender) { colorComboCloseUp(sender); };

    sizeSlider = new TcxTrackBar(this);
    sizeSlider->Properties.Min = 1;
    sizeSlider->Properties.Max = 200;
    sizeSlider->setVisible(false);
    sizeSlider->Properties.OnChange = [this](vcl::TComponent* sender) { sizeSliderPropertiesChange(sender); };
    sizeSlider->OnMouseUp = [this](vcl::TControl* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                   int y) { sizeSliderMouseUp(sender, button, shift, x, y); };
    sizeSliderContainer = new TdxBarControlContainerItem(this);
    sizeSliderContainer->setBarManager(barManager);
    sizeSliderContainer->Control = sizeSlider;
    sizeSliderContainer->Visible = false;

    bar = new TdxBarDockControl(this, barManager);
    bar->Name = L"bar";
    bar->setParent(this);
    bar->Font().setName(L"Segoe UI");
    for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{
             buttonEllipse, buttonRectangle, buttonArrow, buttonDoubleArrow, buttonText, sizeSliderContainer,
             sizeDropDown, colorCombo, buttonTextSizeDecrease, textSizeNumber, buttonTextSizeIncrease, buttonUndo,
             buttonRedo, buttonClear})
        bar->ItemLinks.Add(item);
    bar->setRightAligned(colorCombo);
    // Hidden until toolButtonClick selects the text tool, the one tool these items serve.
    for (TdxBarItem* item : {static_cast<TdxBarItem*>(buttonTextSizeDecrease), static_cast<TdxBarItem*>(textSizeNumber),
                             static_cast<TdxBarItem*>(buttonTextSizeIncrease)})
        item->Visible = false;
    sizeSlider->setParent(bar);
}

// Fills in the texts in the host's language; a key without a text becomes an empty string. The
// question that FormClose asks is stored here as well, so this has to run before the form is
// shown.
void TEditorView::setTexts(int32_t pluginHandle)
{
    auto text = [pluginHandle](const char* key) {
        const wchar_t* t = HostApi::get_text(pluginHandle, key);
        return std::wstring(t ? t : L"");
    };
    setCaption(text("image_editor.frm_caption"));
    const struct {
        TdxBarItem* item;
        const char* caption;
        const char* hint;
    } items[] = {
        {buttonEllipse, "image_editor.btn_ellipse", "image_editor.hint_ellipse"},
        {buttonRectangle, "image_editor.btn_rectangle", "image_editor.hint_rectangle"},
        {buttonArrow, "image_editor.btn_arrow", "image_editor.hint_arrow"},
        {buttonDoubleArrow, "image_editor.btn_double_arrow", "image_editor.hint_double_arrow"},
        {buttonText, "image_editor.btn_text", "image_editor.hint_text"},
        {buttonUndo, "image_editor.btn_undo", "image_editor.hint_undo"},
        {buttonRedo, "image_editor.btn_redo", "image_editor.hint_redo"},
        {buttonClear, "image_editor.btn_clear", "image_editor.hint_clear"},
        {sizeDropDown, "image_editor.btn_size", "image_editor.hint_size"},
        {buttonTextSizeIncrease, nullptr, "image_editor.hint_text_increase"},
        {buttonTextSizeDecrease, nullptr, "image_editor.hint_text_decrease"},
        {colorCombo, nullptr, "image_editor.hint_color"},
    };
    for (const auto& entry : items) {
        // Items without a caption key get a hint alone and keep the caption they have, such as the
        // text-size buttons.
        if (entry.caption)
            entry.item->Caption = text(entry.caption);
        entry.item->Hint = text(entry.hint);
    }
    buttonSize1->Caption = L" 1";
    buttonSize2->Caption = L" 2";
    buttonSize4->Caption = L" 4";
    buttonSize8->Caption = L" 8";
    buttonSave->setCaption(text("image_editor.btn_save"));
    buttonCancel->setCaption(text("image_editor.btn_cancel"));
    m_saveQuestion = text("image_editor.dlg_save_confirm");
    m_saveQuestionTitle = text("image_editor.dlg_save_confirm_title");
    bar->invalidate();
}

bool TEditorView::execute(vcl::MemoryStream* output)
{
    // Its owner may free it inside the loop (the plugin unloading).
    const AliveToken::Watch alive = aliveWatch();
    const vcl::TModalResult result = ShowModal();
    // The life check comes first because render uses members. mrYes is what FormClose sets when
    // the user agrees to save on closing, so it counts like the Save button. Otherwise output is
    // left as it was.
    if (!alive || (result != vcl::mrOk && result != vcl::mrYes) || !output)
        return false;
    render(*output);
    output->setPosition(0);
    return true;
}

// ---- Drawing

void TEditorView::composeWorkingImage(bool withToolShape)
{
    // Copied rather than drawn: a photo's millions of pixels are not resampled on every paint.
    if (!m_canvas->copyPicture(*m_basePicture)) {
        // The canvas still holds the previous composition, so it is cleared before the slower way
        // of drawing the picture.
        m_canvas->clear();
        m_canvas->drawPicture(*m_basePicture, RECT{0, 0, m_basePicture->width(), m_basePicture->height()}, 255);
    }
    // Entries from m_applied on are waiting for Redo and are skipped. With five shapes and
    // m_applied at 3, shapes 0, 1 and 2 are painted, in the order they were made, so later ones
    // cover earlier ones.
    for (int i = 0; i < m_applied; ++i)
        m_history[static_cast<size_t>(i)]->paint(*m_canvas);
    if (withToolShape && m_tool && m_tool->active())
        m_tool->paintInProgress(*m_canvas);
}

void TEditorView::canvasPaint(vcl::TCanvas* canvas)
{
    const RECT client = canvasView->ClientRect();
    vcl::fillOpaque(canvas->Handle(), client, GetSysColor(COLOR_APPWORKSPACE));
    if (!m_canvas) {
        m_display = RECT{};
        return;
    }
    // Kept for mapPoint, so mouse positions are read against the layout last painted. Without a
    // canvas it is emptied above, and points cannot be mapped.
    m_display = editorDisplayRect(m_canvas->width(), m_canvas->height(), client.right, client.bottom);
    composeWorkingImage(true);
    m_canvas->drawOnto(canvas->Handle(), m_display, RECT{0, 0, m_canvas->width(), m_canvas->height()});
}

void TEditorView::repaintCanvas()
{
    // updateButtons and setTextSize already call this from the constructor, when the control may
    // have no window to paint.
    if (canvasView->HandleAllocated())
        canvasView->Repaint();
}

void TEditorView::render(vcl::MemoryStream& output)
{
    if (!m_canvas)
        return;
    // A shape still in progress is not part of the result.
    composeWorkingImage(false);
    // The stream is not touched until the PNG exists, so a failed encoding leaves the caller's
    // data alone.
    const std::unique_ptr<png::PngImage> png = m_canvas->png();
    if (!png)
        return;
    // Emptied first, or a PNG shorter than the old content would be followed by leftover bytes.
    output.setSize(0);
    output.setPosition(0);
    output.write(png->bytes().data(), png->bytes().size());
    output.setPosition(0);
}

// ---- Mouse and keys

bool TEditorView::mapPoint(int x, int y, POINT& image) const
{
    return m_canvas && editorMapPoint(m_display, m_canvas->width(), m_canvas->height(), x, y, image);
}

void TEditorView::toggleSlider()
{
    sizeSlider->setEnabled(false);
    sizeSlider->setEnabled(true);
}

void TEditorView::canvasMouseDown(int x, int y)
{
    POINT p{};
    // Focus moves even when no tool is chosen or the point cannot be mapped, so that keys go to
    // the canvas after a click.
    if (canvasView->HandleAllocated() && GetFocus() != canvasView->Handle())
        canvasView->SetFocus();
    if (!m_tool || !mapPoint(x, y, p))
        return;
    // A shape still in progress, such as text being typed, goes into the history before the same
    // tool starts a new one.
    if (m_tool->active() && !m_tool->done())
        finishShape(p.x, p.y);
    m_tool->start(p.x, p.y, colorCombo->Color());
    // The width is set after start, once the tool has a shape to set it on. For text the same
    // field carries the text size.
    if (Shape* shape = m_tool->shape())
        shape->width = static_cast<float>(m_tool->isText() ? m_textSize : m_penSize);
    repaintCanvas();
    toggleSlider();
}

void TEditorView::canvasMouseMove(int x, int y)
{
    POINT p{};
    if (!m_tool || !m_tool->active() || !mapPoint(x, y, p))
        return;
    m_tool->move(p.x, p.y);
    repaintCanvas();
}

void TEditorView::canvasMouseUp(int x, int y)
{
    POINT p{};
    if (!m_tool || !m_tool->active() || !mapPoint(x, y, p))
        return;
    // Moves to the release point first, so the shape ends where the button came up even if no move
    // event reported that position.
    m_tool->move(p.x, p.y);
    finishShape(p.x, p.y);
    repaintCanvas();
    toggleSlider();
}

void TEditorView::KeyPress(wchar_t& key)
{
    // The base class goes first and receives the key by reference, so the tool gets whatever value
    // it leaves.
    vcl::TForm::KeyPress(key);
    if (!m_tool || !m_tool->isText() || !m_tool->active())
        return;
    m_tool->keyPress(key);
    // The tool can declare itself done after a key. There is no mouse point then, so zeros are
    // passed.
    if (m_tool->done())
        finishShape(0, 0);
    // Undo follows what is typed.
    updateButtons();
}

// ---- History

void TEditorView::dropRedoTail()
{
    // Must run before a new shape is added, or undone shapes would sit in front of it. With five
    // entries and m_applied at 3 the last two are destroyed, and the next shape becomes the
    // fourth.
    m_history.resize(static_cast<size_t>(std::clamp(m_applied, 0, historySize())));
}

// Takes the finished shape out of the tool and makes it the newest applied entry. The tool may
// return no shape, in which case the history and its redo entries stay. The result tells
// buttonUndoRedoClick whether there is an entry to undo.
bool TEditorView::finishShape(int x, int y)
{
    bool added = false;
    if (m_tool && m_tool->active()) {
        if (std::unique_ptr<Shape> shape = m_tool->finish(x, y)) {
            dropRedoTail();
            m_history.push_back(std::move(shape));
            m_applied = historySize();
            added = true;
        }
    }
    updateButtons();
    return added;
}

bool TEditorView::typingText() const
{
    // The cast gives null both for another kind of tool and for no tool at all, so neither needs a
    // test of its own.
    const auto* text = dynamic_cast<const ToolText*>(m_tool.get());
    return text && text->active() && text->typing() && !text->done();
}

// Wider than typingText: it asks only for an active, unfinished text tool, whether or not typing()
// holds. It is called before the tool is replaced by another kind and before the form closes.
void TEditorView::finishTypedText()
{
    if (m_tool && m_tool->isText() && m_tool->active() && !m_tool->done())
        finishShape(0, 0);
}

void TEditorView::updateButtons()
{
    // Callers may step m_applied past either end and rely on this clamp to bring it back.
    m_applied = std::clamp(m_applied, 0, historySize());
    const bool typing = typingText();
    // The static cast holds because typingText has just confirmed the tool's type.
    const auto* text = typing ? static_cast<const ToolText*>(m_tool.get())->textShape() : nullptr;
    // Typed characters can be undone before they are a history entry, so Undo is enabled for them
    // even when m_applied is 0. Redo stays off during typing.
    buttonUndo->Enabled = m_applied > 0 || (text && !text->text.empty());
    buttonRedo->Enabled = m_applied < historySize() && !typing;
    buttonSave->setEnabled(m_applied > 0);
    bar->invalidate();
    repaintCanvas();
}

void TEditorView::buttonUndoRedoClick(vcl::TComponent* sender)
{
    const bool undo = sender == buttonUndo;
    if (typingText()) {
        // Undo and Redo, by key or button, are the text's while it is typed
        // and never reach a shape finished before it. Undo takes back the
        // typing: the text is finished and undone, so that Redo brings it
        // back; Redo has nothing of the text to bring back.
        if (undo && finishShape(0, 0))
            --m_applied;
        // finishShape updated the buttons before the decrement, so they are updated again. With
        // two shapes before the text, finishing it makes m_applied 3 and the decrement returns it
        // to 2, leaving the text as the entry for Redo.
        updateButtons();
        return;
    }
    // The step is not checked here: an undo at 0 gives -1, which updateButtons sets back to 0.
    m_applied += undo ? -1 : 1;
    updateButtons();
}

// Clearing removes no applied shape. It adds an entry that is given the unedited picture, so it
// can be undone like any other and the earlier shapes return.
void TEditorView::buttonClearClick(vcl::TComponent*)
{
    dropRedoTail();
    m_history.push_back(std::make_unique<ClearShape>(m_preEditPicture.get()));
    m_applied = historySize();
    updateButtons();
}

// ---- Tools and settings

void TEditorView::toolButtonClick(vcl::TComponent* sender)
{
    // Replacing m_tool destroys the old tool with the shape it holds, so typed text is moved into
    // the history before another kind of tool takes over.
    if (sender != buttonText)
        finishTypedText();
    if (sender == buttonEllipse)
        m_tool = std::make_unique<ToolEllipse>();
    else if (sender == buttonRectangle)
        m_tool = std::make_unique<ToolRectangle>();
    else if (sender == buttonArrow)
        m_tool = std::make_unique<ToolArrow>(1);
    else if (sender == buttonDoubleArrow)
        m_tool = std::make_unique<ToolArrow>(2);
    else if (sender == buttonText)
        m_tool = std::make_unique<ToolText>();
    const bool text = m_tool && m_tool->isText();
    for (TdxBarItem* item : std::initializer_list<TdxBarItem*>{buttonTextSizeDecrease, textSizeNumber,
                                                                buttonTextSizeIncrease})
        item->Visible = text;
    // Set by hand for all five, so a second click on the pressed tool leaves it down, with a fresh
    // tool behind it.
    for (TdxBarButton* b : {buttonEllipse, buttonRectangle, buttonArrow, buttonDoubleArrow, buttonText})
        b->setDown(b == sender);
    bar->invalidate();
    repaintCanvas();
}

void TEditorView::colorComboChange(vcl::TComponent*)
{
    // Recolours the shape in progress. Finished shapes keep their colour, and new ones read the
    // box in canvasMouseDown.
    if (m_tool && m_tool->shape())
        m_tool->shape()->colour = colorCombo->Color();
    repaintCanvas();
}

void TEditorView::colorComboCloseUp(vcl::TComponent*)
{
    colorCombo->Enabled = false;
    colorCombo->Enabled = true;
    repaintCanvas();
}

void TEditorView::sizeDropDownClick(vcl::TComponent*) {}

void TEditorView::setPenSize(int size)
{
    m_penSize = std::clamp(size, kMinPen, kMaxPen);
    const struct {
        int size;
        TdxBarButton* button;
    } images[] = {{1, buttonSize1}, {2, buttonSize2}, {4, buttonSize4}, {8, buttonSize8}};
    // The drop-down shows the picture of the size in use. A size without a button, such as 3, is
    // stored but leaves the picture as it is.
    for (const auto& entry : images)
        if (entry.size == size)
            sizeDropDown->ImageIndex = entry.button->ImageIndex;
    sizeDropDown->setDown(false);
    bar->invalidate();
}

void TEditorView::buttonSizeClick(vcl::TComponent* sender)
{
    if (sender == buttonSize1)
        setPenSize(1);
    else if (sender == buttonSize2)
        setPenSize(2);
    else if (sender == buttonSize4)
        setPenSize(4);
    else
        setPenSize(8);
}

void TEditorView::sizeSliderPropertiesChange(vcl::TComponent*)
{
    if (sizeSlider->Position() <= 0)
        sizeSlider->setPosition(1);
    if (m_tool && m_tool->shape())
        m_tool->shape()->width = static_cast<float>(sizeSlider->Position());
    setPenSize(sizeSlider->Position());
    repaintCanvas();
}

void TEditorView::sizeSliderMouseUp(vcl::TControl*, vcl::TMouseButton, vcl::TShiftState, int, int) { toggleSlider(); }

// Stores the size within 8 to 48 and applies it at once to text in progress, whose width field is
// its size. At either limit the button leading further is disabled: at 48 the increase button, at
// 8 the decrease button.
void TEditorView::setTextSize(int size)
{
    m_textSize = std::clamp(size, kMinText, kMaxText);
    textSizeNumber->Caption = std::to_wstring(m_textSize);
    if (m_tool && m_tool->isText() && m_tool->shape())
        m_tool->shape()->width = static_cast<float>(m_textSize);
    buttonTextSizeDecrease->Enabled = m_textSize > kMinText;
    buttonTextSizeIncrease->Enabled = m_textSize < kMaxText;
    bar->invalidate();
    repaintCanvas();
}

void TEditorView::buttonTextSizeClick(vcl::TComponent* sender)
{
    setTextSize(m_textSize + (sender == buttonTextSizeIncrease ? 1 : -1));
}

// ---- Closing

void TEditorView::FormClose(vcl::TComponent*, vcl::TCloseAction& action)
{
    // Comes before the test below, so that text still being typed counts as a change and is part
    // of the saved picture.
    finishTypedText();
    // No question when nothing is applied or when saving is already decided.
    if (m_applied <= 0 || ModalResult == vcl::mrOk || ModalResult == vcl::mrYes)
        return;
    // Its owner may free it inside the question's loop (the plugin unloading).
    const AliveToken::Watch alive = aliveWatch();
    // Yes turns the result into mrYes, on which execute renders. No leaves the result as it is, so
    // the form closes and the changes are dropped. Cancel sets caNone, which keeps the form open.
    const int answer = ui::uiService().messageBox(HandleAllocated() ? Handle() : nullptr, m_saveQuestion,
                                                  pluginCaptionPrefix() + m_saveQuestionTitle,
                                                  MB_YESNOCANCEL | MB_ICONQUESTION);
    if (!alive)
        return;
    if (answer == IDYES)
        ModalResult = vcl::mrYes;
    else if (answer == IDCANCEL)
        action = vcl::caNone;
}
