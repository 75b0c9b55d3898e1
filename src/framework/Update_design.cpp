/*
 * Paints the custom buttons with a ribbon skin and dresses a tree of controls in the host's
 * colours. The constructor hooks three painters into static slots of KS_custom_button, then loads
 * the skin; a painter looks the skin up when it draws, so update() can swap it without touching
 * the slots. Styling runs apart from that: apply() colours one control, then applyToChildren() and
 * styleChild() call each other down the tree, asking the host for theme and colours on the way.
 * update() restyles no control, so after a theme change apply() has to be called as well.
 */
#include "framework/Update_design.h"

#include "controls/Cmpt_common.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "controls/Ks_tree_grid.h"
#include "framework/Host_api.h"
#include "framework/Ks_window.h"

vcl_ks::UpdateDesign* g_update_design = nullptr;

namespace vcl_ks {

namespace {

using DrawFn = void (UpdateDesign::*)(KS_custom_button&, vcl::TCanvas&);

// A painter bound to one theme follower, recognisable when it is taken out.
struct BoundPainter {
    UpdateDesign* self;
    DrawFn draw;
    void operator()(KS_custom_button& button, vcl::TCanvas& canvas) const { (self->*draw)(button, canvas); }
};

void removeIfBoundTo(KS_custom_button::Painter& painter, const UpdateDesign* self)
{
    // target() gives null for an empty slot and for a callable of another type, and a painter of a
    // second UpdateDesign fails the comparison of self; both are left in place.
    const BoundPainter* bound = painter.target<BoundPainter>();
    if (bound && bound->self == self)
        painter = nullptr;
}

} // namespace

UpdateDesign::UpdateDesign(int32_t handle) : m_handle(handle)
{
    installPainters();
    try {
        // In a constructor the virtual createRibbonSkin() resolves to this class's own version; a
        // derived class that overrides it must call update() again once it is built.
        update();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so without this the
        // static slots would keep a pointer to a dead object.
        removePainters();
        throw; // the skin goes with the member
    }
}

UpdateDesign::~UpdateDesign()
{
    removePainters();
    deleteRibbonSkin();
}

void UpdateDesign::installPainters()
{
    KS_custom_button::m_draw_normal = BoundPainter{this, &UpdateDesign::drawButtonNormal};
    KS_custom_button::m_draw_hover = BoundPainter{this, &UpdateDesign::drawButtonHover};
    KS_custom_button::m_draw_down = BoundPainter{this, &UpdateDesign::drawButtonDown};
}

// Painters of another owner (the topics window) stay in place.
void UpdateDesign::removePainters()
{
    removeIfBoundTo(KS_custom_button::m_draw_normal, this);
    removeIfBoundTo(KS_custom_button::m_draw_hover, this);
    removeIfBoundTo(KS_custom_button::m_draw_down, this);
}

int32_t UpdateDesign::theme() const { return HostApi::get_gui_theme(m_handle); }

vcl::TColor UpdateDesign::hostColor(int32_t n) const
{
    return static_cast<vcl::TColor>(HostApi::get_gui_color(m_handle, n));
}

void UpdateDesign::update()
{
    if (m_ribbonSkin)
        m_ribbonSkin->RemoveReference();
    std::unique_ptr<TdxCustomRibbonSkin> fresh = createRibbonSkin();
    if (fresh.get() != m_ribbonSkin.get())
        m_ribbonSkin = std::move(fresh);
    // The reference taken here is given back by the next update() or by deleteRibbonSkin(), before
    // the skin is destroyed.
    if (m_ribbonSkin)
        m_ribbonSkin->AddReference();
}

void UpdateDesign::deleteRibbonSkin()
{
    if (m_ribbonSkin)
        m_ribbonSkin->RemoveReference();
    m_ribbonSkin.reset();
}

std::unique_ptr<TdxCustomRibbonSkin> UpdateDesign::createRibbonSkin()
{
    switch (theme()) {
    case 1:
        return std::make_unique<TdxBlueRibbonSkin>();
    case 2:
        return std::make_unique<TdxBlackRibbon2010Skin>();
    default:
        return std::make_unique<TdxWhiteRibbon2013Skin>();
    }
}

std::wstring UpdateDesign::pageSkinName()
{
    switch (theme()) {
    case 1:
        return L"Office2007Blue";
    case 2:
        return L"Office2013DarkGray";
    default:
        return L"Office2013White";
    }
}

std::wstring UpdateDesign::barSkinName()
{
    switch (theme()) {
    case 1:
        return L"Office2007Blue";
    case 2:
        return L"Office2010Black";
    default:
        return L"Office2013LightGray";
    }
}

void UpdateDesign::apply(vcl::TControl* control)
{
    if (!control)
        return;
    const intptr_t tag = control->Tag;
    // Tag 2 gives host colour 2, while 0, 7 or -1 give host colour 0; the negative tags that
    // styleChild() knows for panels mean nothing special here.
    control->setColor(hostColor(tag >= 1 && tag <= 3 ? static_cast<int32_t>(tag) : 0));
    applyToChildren(control);
}

void UpdateDesign::applyToChildren(vcl::TControl* control)
{
    if (auto* parent = dynamic_cast<vcl::TWinControl*>(control)) {
        // The loop runs over a copy, so styling a child may change the parent's list without
        // upsetting the iteration.
        const std::vector<vcl::TControl*> children = parent->Controls();
        for (vcl::TControl* child : children)
            styleChild(child);
    }
    if (!control)
        return;
    // Components() goes by ownership, not parentage, which is how the non-visual bar managers are
    // reached.
    for (vcl::TComponent* component : control->Components()) {
        if (vcl::isExactly<TdxBarManager>(component))
            static_cast<TdxBarManager*>(component)->LookAndFeel.SkinName = barSkinName();
    }
}

void UpdateDesign::styleChild(vcl::TControl* child)
{
    using vcl::inheritsFrom;
    using vcl::isExactly;
    // The exact type tests come first and the broad ones last. A class derived from KS_Panel, for
    // instance, misses this branch and falls through to the inheritance tests below.
    if (isExactly<KS_Panel>(child)) {
        auto* panel = static_cast<KS_Panel*>(child);
        const intptr_t tag = panel->Tag;
        // Tags 1 to 3 pick that host colour, -1 takes the parent's colour, -2 leaves the panel's
        // colour as it is, and any other value gives host colour 0.
        if (tag >= 1 && tag <= 3)
            panel->setColor(hostColor(static_cast<int32_t>(tag)));
        else if (tag == -1)
            panel->setParentColor(true);
        else if (tag != -2)
            panel->setColor(hostColor(0));
        panel->set_colors(1, hostColor(theme() != 0 ? 4 : 0));
        panel->set_colors(0, hostColor(5));
        applyToChildren(panel);
    } else if (isExactly<KS_splitter>(child)) {
        auto* splitter = static_cast<KS_splitter*>(child);
        splitter->setBeveled(true);
        const int32_t t = theme();
        if (t == 0)
            splitter->setBevelType(bvtDots);
        else if (t == 1 || t == 2)
            splitter->setBevelType(bvtStripes);
        splitter->setColor(hostColor(1));
        splitter->setColorBorderHi(hostColor(0));
        splitter->setColorBorderLo(hostColor(5));
    } else if (isExactly<KS_tree_grid>(child)) {
        auto* grid = static_cast<KS_tree_grid*>(child);
        // Pairs of grid colour index and host colour number: {13, 8} puts host colour 8 into grid
        // colour 13. Indexes 10 and 14 are not listed and are left alone.
        static const int order[][2] = {{0, 4},   {1, 5},   {13, 8},  {12, 9}, {2, 11}, {3, 12}, {4, 16},
                                       {6, 18}, {5, 17},  {7, 13},  {9, 15}, {8, 14}, {11, 7}, {15, 6}};
        for (const auto& entry : order)
            grid->Colors.setColor(entry[0], hostColor(entry[1]));
        // Written into the grid's own styles: the shared defaults serve every
        // other grid too, and those keep their colours.
        TEXT_ELEM* styles = grid->ownTextElemTable();
        styles[8].background = hostColor(1); // read-only cells
        styles[9].background = vcl::clWhite; // ordinary cells
        styles[1].textColor = hostColor(10);
        grid->UpdateFrame();
    } else if (isExactly<TcxPageControl>(child)) {
        auto* pages = static_cast<TcxPageControl*>(child);
        pages->LookAndFeel.NativeStyle = false;
        pages->LookAndFeel.SkinName = pageSkinName();
        const std::vector<vcl::TControl*> sheets = pages->Controls();
        // A sheet goes straight to applyToChildren(), past styleChild(), so its own colour is not
        // touched.
        for (vcl::TControl* sheet : sheets)
            applyToChildren(sheet);
    } else if (isExactly<TcxTabControl>(child)) {
        auto* tabs = static_cast<TcxTabControl*>(child);
        tabs->LookAndFeel.NativeStyle = false;
        tabs->LookAndFeel.SkinName = pageSkinName();
        applyToChildren(tabs);
    } else if (isExactly<TdxRibbon>(child)) {
        // The ribbon receives a skin of its own, since m_ribbonSkin is owned here and replaced by
        // update().
        static_cast<TdxRibbon*>(child)->setColorScheme(createRibbonSkin());
    } else if (inheritsFrom<vcl_ks::Window>(child)) {
        // Tested before TWinControl because that branch only descends; here the window gets its
        // own colour by Tag too.
        apply(child);
    } else if (inheritsFrom<vcl::TWinControl>(child)) {
        applyToChildren(child);
    } else if (isExactly<KS_custom_button>(child)) {
        static_cast<KS_custom_button*>(child)->DropDownWidth = 15;
    }
}

// ---- Painters

namespace {

// A button with a separate drop-down part: its main part and its arrow part,
// split DropDownWidth from the end along the button's axis.
void drawSplitParts(TdxCustomRibbonSkin& skin, HDC dc, KS_custom_button& button, int mainState, int arrowState)
{
    // With a right edge of 60 and a DropDownWidth of 15, the main part ends at 60 + 1 - 15 = 46
    // and the arrow part runs from 46 to 60, so the two meet without a gap.
    const RECT r = button.ClientRect();
    RECT main = r;
    RECT part = r;
    if (button.Vertical) {
        main.bottom = r.bottom + 1 - button.DropDownWidth;
        part.top = main.bottom;
        skin.DrawLargeButtonDropButtonMainPart(dc, main, 1, mainState);
        skin.DrawLargeButtonDropButtonArrowPart(dc, part, 1, arrowState);
    } else {
        main.right = r.right + 1 - button.DropDownWidth;
        part.left = main.right;
        skin.DrawSmallButtonDropButtonMainPart(dc, main, 1, mainState);
        skin.DrawSmallButtonDropButtonArrowPart(dc, part, 1, arrowState);
    }
}

} // namespace

void UpdateDesign::drawButtonNormal(KS_custom_button& button, vcl::TCanvas& canvas)
{
    TdxCustomRibbonSkin* skin = m_ribbonSkin.get();
    if (!skin)
        return;
    RECT r = button.ClientRect();
    HDC dc = canvas.Handle();
    if (button.Separator()) {
        if (button.Vertical) {
            r.top += 2;
            r.bottom -= 2;
        } else {
            r.left += 2;
            r.right -= 2;
        }
        skin->DrawItemSeparator(dc, r, button.Vertical);
        return;
    }
    // A button at rest gets no background; one that is down gets it, and when disabled only if
    // DownWhenDisabled is set.
    if (button.Down() && (button.Enabled() || button.DownWhenDisabled))
        skin->DrawLargeButton(dc, r, 1, 7);
    if (button.PopupMenu())
        drawDropDownArrow(button, canvas);
}

void UpdateDesign::drawButtonHover(KS_custom_button& button, vcl::TCanvas& canvas)
{
    TdxCustomRibbonSkin* skin = m_ribbonSkin.get();
    if (!skin)
        return;
    const RECT r = button.ClientRect();
    HDC dc = canvas.Handle();
    const int state = button.Down() ? 6 : 2;
    const bool over = button.dropDownHot;
    if (!button.PopupMenu()) {
        skin->DrawSmallButton(dc, r, 1, state);
        return;
    }
    if (button.WholeBtnDropDown) {
        skin->DrawSmallButton(dc, r, 1, state);
    } else {
        if (!button.Vertical)
            skin->DrawSmallButton(dc, r, 1, state);
        // The arrow part gets 2 when dropDownHot is set and 3 otherwise; the main part gets the
        // opposite, unless the button is down, which makes it 6.
        drawSplitParts(*skin, dc, button, button.Down() ? 6 : over ? 3 : 2, over ? 2 : 3);
    }
    drawDropDownArrow(button, canvas);
}

void UpdateDesign::drawButtonDown(KS_custom_button& button, vcl::TCanvas& canvas)
{
    TdxCustomRibbonSkin* skin = m_ribbonSkin.get();
    if (!skin)
        return;
    const RECT r = button.ClientRect();
    HDC dc = canvas.Handle();
    const bool over = button.dropDownHot;
    if (!button.PopupMenu()) {
        skin->DrawSmallButton(dc, r, 1, 4);
        return;
    }
    if (button.WholeBtnDropDown)
        skin->DrawSmallButton(dc, r, 1, 4);
    else
        drawSplitParts(*skin, dc, button, over ? 3 : 4, over ? 4 : 3);
    drawDropDownArrow(button, canvas);
}

void UpdateDesign::drawDropDownArrow(KS_custom_button& button, vcl::TCanvas& canvas)
{
    TdxCustomRibbonSkin* skin = m_ribbonSkin.get();
    if (!skin)
        return;
    RECT a = button.ClientRect();
    if (button.Vertical) {
        // For a bottom edge of 60 and a width of 15 this gives (44 + 57) / 2 = 50, rounded down,
        // near the middle of the arrow part.
        a.top = (a.bottom - button.DropDownWidth - 1 + a.bottom - 3) / 2;
        a.left = (a.left + a.right - 4) / 2;
    } else {
        a.left = (a.right - button.DropDownWidth - 1 + a.right - 4) / 2;
        a.top = (a.top + a.bottom - 3) / 2;
    }
    // Set last, because the lines above still read right and bottom as the button's edges.
    a.right = a.left + 5;
    a.bottom = a.top + 4;
    skin->DrawArrowDown(canvas.Handle(), a, button.dropDownHot ? 4 : 3);
}

} // namespace vcl_ks
