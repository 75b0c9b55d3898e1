#include "Control_fixture.h"
#include "Host.h"

#include "base/Ks_config.h"
#include "controls/Cmpt_common.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_custom_button.h"
#include "controls/Ks_splitter.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_tree_grid.h"
#include "framework/Host_api.h"
#include "framework/Ks_window.h"
#include "framework/Localizer.h"
#include "framework/Plugin_base.h"
#include "framework/Update_design.h"
#include "platform/vcl/Std_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Gives each colour index a value of its own, so a failed comparison tells which index was used:
// index 4 is 0x100040, index 11 is 0x1000B0.
vcl::TColor hostColour(int32_t n) { return static_cast<vcl::TColor>(0x100000 + n * 0x10); }

// Holds a host window and a plugin bound to it. The tests pass 7, the plugin's handle, to the
// theme follower and the localizer as well.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host's state is reset before the colours are written, and the API binding is cleared
        // before it is bound again, so nothing of an earlier test is carried over.
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        // Twenty entries cover the highest index the tests expect, which is 18.
        for (int32_t n = 0; n < 20; ++n)
            host::state().guiColors[n] = static_cast<uint32_t>(hostColour(n));
        // Asking for the handle creates the window, which must exist before the plugin can name it
        // as its host window.
        hostForm.Handle();
        plugin.handle = 7;
        plugin.hostWindow = hostForm.Handle();
    }
    void TearDown() override
    {
        // These globals point to objects local to a test body, which are gone by now. Left set,
        // they would hand the next test dangling pointers.
        g_update_design = nullptr;
        g_localizer = nullptr;
        g_windowsGeometry = nullptr;
    }
    // Changes the host's value alone; the tests call update() on the design afterwards to have the
    // new theme taken up.
    void setTheme(int32_t theme) { host::state().theme = theme; }

    vcl::TForm hostForm;
    cpp::PluginBase plugin{GetModuleHandleW(nullptr), L"test.dll"};
};

// Adds nothing to its base but a type of its own, so a check by exact class can be told from one
// that accepts descendants.
struct DerivedBarManager : TdxBarManager {
    using TdxBarManager::TdxBarManager;
};

// A form tree with one control of each kind the theme follower tells apart.
struct StyledForm {
    // The form owns whatever is created here and the members are plain pointers, so the form must
    // outlive this struct. Colours such as 0x123 and 0x456 lie outside the hostColour range and
    // show whether a control was left alone.
    explicit StyledForm(vcl::TForm& form)
    {
        // Parents the control and hands it back with its own type, so each member is created,
        // placed and assigned in one line. Without a second argument the parent is the form.
        auto child = [&form](auto* control, vcl::TWinControl* parent = nullptr) {
            control->setParent(parent ? parent : &form);
            return control;
        };
        panel = child(new KS_Panel(&form));
        // Among children, tag -2 means keep the colour, -1 means take the parent's colour, and 3
        // picks host colour 3; the panels below use one each.
        panel->Tag = -2;
        panel->setColor(0x123);
        inner = child(new KS_Panel(&form), panel);
        inner->Tag = 3;
        splitter = child(new KS_splitter(&form));
        button = child(new KS_custom_button(&form), panel);
        tree = child(new KS_tree_grid(&form));
        grid = child(new KS_standard_grid(&form));
        pages = child(new TcxPageControl(&form));
        // A plain windowed control stands for a tab page here: it should keep its colour while the
        // panel on it is styled.
        sheet = child(new vcl::TWinControl(&form), pages);
        sheet->setColor(0x456);
        onSheet = child(new KS_Panel(&form), sheet);
        tabs = child(new TcxTabControl(&form));
        ribbon = child(new TdxRibbon(&form));
        plain = child(new vcl::TWinControl(&form));
        plain->setColor(0x789);
        inPlain = child(new KS_Panel(&form), plain);
        inPlain->Tag = -1;
        // The bar managers get the form as owner but no parent, so a walk over child controls
        // alone would miss them.
        bars = new TdxBarManager(&form);
        otherBars = new DerivedBarManager(&form);
    }
    KS_Panel *panel, *inner, *onSheet, *inPlain;
    KS_splitter* splitter;
    KS_custom_button* button;
    KS_tree_grid* tree;
    KS_standard_grid* grid;
    TcxPageControl* pages;
    vcl::TWinControl *sheet, *plain;
    TcxTabControl* tabs;
    TdxRibbon* ribbon;
    TdxBarManager *bars, *otherBars;
};

} // namespace

// Themes 1 and 2 have looks of their own, while 3 and -1 fall back to the look of theme 0. Page
// and bar names are listed apart because they can differ within one theme, as in 2.
TEST_F(WindowTest, SkinsAndSkinNamesFollowTheTheme)
{
    const struct {
        int32_t theme;
        const std::type_info& skin;
        const wchar_t* page;
        const wchar_t* bar;
    } cases[] = {
        {0, typeid(TdxWhiteRibbon2013Skin), L"Office2013White", L"Office2013LightGray"},
        {1, typeid(TdxBlueRibbonSkin), L"Office2007Blue", L"Office2007Blue"},
        {2, typeid(TdxBlackRibbon2010Skin), L"Office2013DarkGray", L"Office2010Black"},
        {3, typeid(TdxWhiteRibbon2013Skin), L"Office2013White", L"Office2013LightGray"},
        {-1, typeid(TdxWhiteRibbon2013Skin), L"Office2013White", L"Office2013LightGray"},
    };
    vcl_ks::UpdateDesign design(7);
    for (const auto& c : cases) {
        setTheme(c.theme);
        // The old pointer is kept for its address and not followed, since the design may release
        // that skin during update().
        TdxCustomRibbonSkin* before = design.ribbonSkin();
        design.update();
        ASSERT_NE(design.ribbonSkin(), nullptr);
        EXPECT_NE(design.ribbonSkin(), before) << "each update makes a new skin";
        // typeid on the dereferenced pointer gives the object's exact class, so a skin derived
        // from the expected one would not pass.
        EXPECT_EQ(typeid(*design.ribbonSkin()), c.skin) << c.theme;
        // One reference means the design is the sole holder; ribbons are given separate skins.
        EXPECT_EQ(design.ribbonSkin()->References(), 1) << c.theme;
        EXPECT_EQ(typeid(*design.createRibbonSkin()), c.skin) << c.theme;
        EXPECT_EQ(design.pageSkinName(), c.page) << c.theme;
        EXPECT_EQ(design.barSkinName(), c.bar) << c.theme;
    }
}

// Tags 0 to 3 select the host colour of that number and anything else falls back to colour 0. Even
// -1 and -2, which mean something on a child panel, count as 0 for the control passed to apply()
// itself.
TEST_F(WindowTest, ApplyColoursTheControlByItsTag)
{
    vcl_ks::UpdateDesign design(7);
    const struct {
        intptr_t tag;
        int32_t colour;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {-2, 0}};
    for (const auto& c : cases) {
        vcl::TForm form;
        form.Tag = c.tag;
        // Turned on first so that the check below proves apply() switches it off; a control
        // following its parent's colour would not keep the one it was given.
        form.setParentColor(true);
        design.apply(&form);
        EXPECT_EQ(form.Color(), hostColour(c.colour)) << c.tag;
        EXPECT_FALSE(form.ParentColor()) << c.tag;
    }
}

TEST_F(WindowTest, ChildrenAreStyledByTheirKind)
{
    vcl_ks::UpdateDesign design(7);
    // The three themes take the three ways of the splitter: 0 sets dots, 2 sets stripes and 3
    // leaves the bevel as it was. The form is new in each round, so no styling is left from the
    // round before.
    for (const int32_t theme : {0, 2, 3}) {
        setTheme(theme);
        design.update();
        vcl::TForm form;
        StyledForm f(form);
        // A value neither theme 0 nor theme 2 would set, so under theme 3 it shows that the bevel
        // type was not touched.
        f.splitter->setBevelType(bvtRaised);
        design.applyToChildren(&form);

        EXPECT_EQ(form.Color(), vcl::clBtnFace) << "the control itself keeps its colour";
        EXPECT_EQ(f.panel->Color(), 0x123) << "tag -2 keeps the colour";
        // The light border is host colour 0, or 0x100000, in theme 0 and host colour 4, or
        // 0x100040, in the other two. The panel's border is coloured although its tag protects its
        // background.
        EXPECT_EQ(f.panel->ColorBorderHi(), hostColour(theme == 0 ? 0 : 4)) << theme;
        EXPECT_EQ(f.panel->ColorBorderLo(), hostColour(5));
        EXPECT_EQ(f.inner->Color(), hostColour(3)) << "a panel's children are styled";
        EXPECT_EQ(f.button->DropDownWidth, 15);

        EXPECT_TRUE(f.splitter->Beveled());
        EXPECT_EQ(f.splitter->BevelType(), theme == 0 ? bvtDots : theme == 2 ? bvtStripes : bvtRaised) << theme;
        EXPECT_EQ(f.splitter->Color(), hostColour(1));
        EXPECT_EQ(f.splitter->ColorBorderHi(), hostColour(0));
        EXPECT_EQ(f.splitter->ColorBorderLo(), hostColour(5));

        EXPECT_EQ(f.tree->Colors.color(0), hostColour(4));
        // The plain grid is compared with the library default, not with a host colour, because it
        // must come through the walk unchanged.
        EXPECT_EQ(f.grid->Colors.color(0), KS_Colors::defaultColor(0)) << "only the tree grid takes colours";

        EXPECT_FALSE(f.pages->LookAndFeel.NativeStyle);
        EXPECT_EQ(f.pages->LookAndFeel.SkinName, design.pageSkinName());
        EXPECT_EQ(f.sheet->Color(), 0x456) << "pages keep their colour";
        EXPECT_EQ(f.onSheet->Color(), hostColour(0)) << "what is on a page is styled";
        EXPECT_FALSE(f.tabs->LookAndFeel.NativeStyle);
        EXPECT_EQ(f.tabs->LookAndFeel.SkinName, design.pageSkinName());
        ASSERT_NE(f.ribbon->ColorScheme(), nullptr);
        EXPECT_EQ(typeid(*f.ribbon->ColorScheme()), typeid(*design.ribbonSkin()));
        // Same class, different object: the ribbon and the design each hold a skin, so releasing
        // one does not touch the other.
        EXPECT_NE(f.ribbon->ColorScheme(), design.ribbonSkin()) << "the ribbon has a skin of its own";
        EXPECT_EQ(f.plain->Color(), 0x789) << "other windowed controls keep their colour";
        EXPECT_TRUE(f.inPlain->ParentColor()) << "their children are styled";

        EXPECT_EQ(f.bars->LookAndFeel.SkinName, design.barSkinName());
        EXPECT_TRUE(f.bars->LookAndFeel.NativeStyle);
        EXPECT_EQ(f.otherBars->LookAndFeel.SkinName, L"") << "only the exact bar manager class";
    }
}

// Follows the colour set entry by entry, then the cell styles, which live in a table that grids
// share until one gets its own. Styling the tree grid must not leak into that shared table.
TEST_F(WindowTest, TreeGridTakesItsColourSetAndCellStylesOfItsOwn)
{
    vcl_ks::UpdateDesign design(7);
    vcl::TForm form;
    auto* tree = new KS_tree_grid(&form);
    tree->setParent(&form);
    std::vector<vcl::TColor> calls;
    // Each notification is recorded as the colour that changed with it.
    KS_Colors before;
    // The notification does not say which entry changed, so the set is compared with a snapshot
    // and the differing colour is recorded. An entry written with the value it already had leaves
    // no trace.
    tree->Colors.OnChange = [&](KS_Colors& set) {
        for (int i = 0; i < KS_Colors::count; ++i)
            if (set.color(i) != before.color(i))
                calls.push_back(set.color(i));
        // The snapshot moves on after each notification; otherwise earlier changes would be
        // recorded again.
        before.Assign(&set);
    };
    TEXT_ELEM* shared = KS_common_grid::DefElems;
    // Elements 1, 8 and 9 are the ones whose styling is checked, so their shared values are kept
    // both for comparing and for putting back.
    const TEXT_ELEM saved[3] = {shared[1], shared[8], shared[9]};
    // An unusual value planted in the shared table: the tree's copy must turn white in this place
    // while the shared one still reads 0x42.
    shared[9].background = 0x42;

    design.applyToChildren(&form);

    // Position is the entry in the grid's set and value is the host colour index; -1 marks an
    // entry that keeps its default. Entry 2, for example, must be host colour 11, or 0x1000B0.
    const int32_t expected[16] = {4, 5, 11, 12, 16, 17, 18, 13, 14, 15, -1, 7, 9, 8, -1, 6};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(tree->Colors.color(i), expected[i] < 0 ? KS_Colors::defaultColor(i) : hostColour(expected[i])) << "entry " << i;
    // The same fourteen colours in the order they are written, which is not the order of the
    // entries: host colour 8 comes third though it belongs to entry 13.
    const int32_t order[] = {4, 5, 8, 9, 11, 12, 16, 18, 17, 13, 15, 14, 7, 6};
    // Sixteen entries less the two that keep their defaults. It is an assertion because the loop
    // below indexes order by the same count.
    ASSERT_EQ(calls.size(), 14u);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], hostColour(order[i])) << "call " << i;
    const TEXT_ELEM* styles = tree->textElemTable();
    EXPECT_NE(styles, shared) << "the tree grid styles a copy of its own";
    EXPECT_EQ(styles[8].background, hostColour(1));
    EXPECT_EQ(styles[9].background, vcl::clWhite);
    EXPECT_EQ(styles[1].textColor, hostColour(10));
    EXPECT_EQ(styles[17].background, shared[17].background) << "the other styles are copied as they were";
    EXPECT_EQ(shared[8].background, saved[1].background);
    EXPECT_EQ(shared[9].background, 0x42);
    EXPECT_EQ(shared[1].textColor, saved[0].textColor);

    // A colour change restyles the same copy; a table the owner installed is
    // styled where it lies.
    host::state().guiColors[1] = 0x0A0B0C;
    // A full-size copy of the shared table, handed to a second grid as its owner's table. The
    // design has to write into this array and must not replace it.
    TEXT_ELEM installed[KS_standard_grid::textElemCount];
    std::copy(shared, shared + KS_standard_grid::textElemCount, installed);
    auto* owned = new KS_tree_grid(&form);
    owned->setParent(&form);
    owned->setTextElemTable(installed);
    design.applyToChildren(&form);
    // The same address as after the first pass shows that the copy is made once and then reused; a
    // pointer taken earlier stays good over a colour change.
    EXPECT_EQ(tree->textElemTable(), styles);
    EXPECT_EQ(styles[8].background, 0x0A0B0C);
    EXPECT_EQ(owned->textElemTable(), installed);
    EXPECT_EQ(installed[8].background, 0x0A0B0C);
    EXPECT_EQ(shared[8].background, saved[1].background);
    // saved[0], saved[1] and saved[2] belong to elements 1, 8 and 9. The table is static, so
    // changes left in it would reach later tests.
    shared[1] = saved[0];
    shared[8] = saved[1];
    shared[9] = saved[2];
}

// The theme follower styles tree grids only; a plain grid beside one keeps
// painting its read-only cells in the default colour.
TEST_F(WindowTest, PlainGridKeepsItsReadOnlyColourBesideAThemedTreeGrid)
{
    const vcl::TColor readOnly = 0xFAF1E9; // the library's default for read-only cells
    vcl_ks::UpdateDesign design(7);
    vcl::TForm form;
    // With the designed position the bounds set below are used as they are.
    form.Position = vcl::poDesigned;
    form.setBounds(10, 10, 400, 300);
    auto* tree = new KS_tree_grid(&form);
    tree->setBounds(0, 150, 200, 100);
    tree->setParent(&form);
    auto* grid = new KS_common_grid(&form);
    grid->setBounds(0, 0, 200, 100);
    // Without border and scroll bars the small window is left to its cells.
    grid->setShowBorder(false);
    grid->setScrollBars(vcl::ssNone);
    grid->resetColCount(2);
    grid->setRowCount(3);
    grid->setParent(&form);
    // Row 0 stays an ordinary row and rows 1 and 2 become read-only, so the cell sampled below, in
    // row 2, is painted with the read-only style.
    grid->OnCellData = [](KS_standard_grid*, GridCellData& cell) {
        if (cell.row > 0)
            cell.setReadOnly();
    };
    form.Show();
    testing_controls::pumpMessages();

    design.applyToChildren(&form);
    // The grid was already painted before the design ran. Repainting it now is what would bring
    // out a colour that had leaked from the tree grid's styling.
    grid->invalidate();
    UpdateWindow(grid->Handle());
    testing_controls::pumpMessages();

    const RECT cell = grid->CellRect(1, 2);
    testing_controls::Rendered picture(grid->Handle(), 200, 100);
    // The pixel at the middle of the cell is taken, away from its edges. Element 8, checked next,
    // is the read-only style behind that colour.
    EXPECT_EQ(picture.colour((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), readOnly);
    EXPECT_EQ(grid->textElemTable()[8].background, readOnly);
    EXPECT_EQ(tree->textElemTable()[8].background, hostColour(1));
}

TEST_F(WindowTest, ThemedWindowsApplyTheDesignWhenBuiltAndOnColourChanges)
{
    vcl_ks::UpdateDesign design(7);
    // Set before the window is created, because the colours are first applied while it is being
    // built.
    g_update_design = &design;
    std::unique_ptr<vcl_ks::Window> window(vcl::create<vcl_ks::Window>(plugin));
    EXPECT_EQ(window->Color(), hostColour(0));
    auto* nested = new vcl_ks::Window(plugin);
    nested->Tag = 2;
    nested->setParent(window.get());
    // Changing the host's colour alone does nothing to the window; updateColors() makes it read
    // the value again. The nested window has tag 2 and so must not become 0x55.
    host::state().guiColors[0] = 0x55;
    window->updateColors(false);
    EXPECT_EQ(window->Color(), 0x55);
    EXPECT_EQ(nested->Color(), hostColour(2)) << "a themed window inside is applied as a whole";

    vcl::Window plainWindow(plugin);
    plainWindow.updateColors(true);
    // With true the plain window takes host colour 1, where a themed window without a tag takes
    // colour 0.
    EXPECT_EQ(plainWindow.Color(), hostColour(1));

    // Cleared before the next window is built, which then has no design to ask and keeps the
    // standard button face colour.
    g_update_design = nullptr;
    std::unique_ptr<vcl_ks::Window> unthemed(vcl::create<vcl_ks::Window>(plugin));
    EXPECT_EQ(unthemed->Color(), vcl::clBtnFace);
}

namespace {

// Differs from a menu item in its type alone, to show that the translation goes by the exact
// class.
struct OtherMenuItem : vcl::TMenuItem {
    using vcl::TMenuItem::TMenuItem;
};

} // namespace

// One control of each translated kind gets a key as its text; after translate() each must show the
// host's text for it. Texts that cannot be keys, such as those with characters outside the ANSI
// code page, must stay as they were.
TEST_F(WindowTest, TranslationReplacesOnlyTextsThatCanBeKeys)
{
    auto& texts = host::state().texts;
    texts["title"] = L"Title";
    texts["hint.a"] = L"Hint A";
    texts["menu"] = L"Menu";
    texts["action"] = L"Action";
    texts["action.hint"] = L"Action hint";
    texts["tab"] = L"Tab";
    // An entry for the empty key makes a lookup of an empty text visible: tabs and bars do look it
    // up, menu hints and separator captions do not.
    texts[""] = L"(empty)";
    texts["item"] = L"Item";
    texts["bar"] = L"Bar";
    texts["button"] = L"Button";
    // What a non-ANSI text would be taken for if it were converted carelessly.
    texts["L1"] = L"wrong";
    // Code page 1252 has no Ł. A best-fit conversion would make L1 of it and one with the default
    // character ?1, so both are given a text that would show up in the panel or the combo box.
    texts["?1"] = L"wrong";

    vcl_ks::Localizer localizer(7);
    g_localizer = &localizer;
    std::unique_ptr<vcl_ks::Dialog> dialog(vcl::create<vcl_ks::Dialog>(plugin, nullptr));
    dialog->setText(L"title");
    auto* panel = new KS_Panel(dialog.get());
    panel->setParent(dialog.get());
    panel->setText(L"\u01411"); // Ł1: outside the Western code page
    panel->setHint(L"hint.a");
    auto* nested = new vcl::TWinControl(dialog.get());
    nested->setParent(panel);
    nested->setText(L"item");
    auto* combo = new vcl::TComboBox(dialog.get());
    combo->setParent(dialog.get());
    combo->setItems({L"item", L"\u01411"});
    auto* tabs = new TcxTabControl(dialog.get());
    tabs->setParent(dialog.get());
    tabs->Properties.Tabs = {L"tab", L""};
    auto* ribbon = new TdxRibbon(dialog.get());
    ribbon->setParent(dialog.get());
    ribbon->Tabs = {{L"tab"}};
    ribbon->Contexts = {{L"item"}};
    ribbon->ApplicationButton.Text = L"menu";
    auto* colours = new TcxColorComboBox(dialog.get());
    colours->setParent(dialog.get());
    colours->setHint(L"hint.a");
    auto* menu = new vcl::TMenuItem(dialog.get());
    menu->setCaption(L"menu");
    auto* other = new OtherMenuItem(dialog.get());
    other->setCaption(L"menu");
    auto* action = new vcl::TAction(dialog.get());
    action->setCaption(L"action");
    action->setHint(L"action.hint");
    auto* bars = new TdxBarManager(dialog.get());
    bars->Bars = {{L"bar"}, {L""}};
    auto* large = new TdxBarLargeButton(dialog.get());
    large->Caption = L"button";
    auto* separator = new TdxBarSeparator(dialog.get());
    separator->Hint = L"hint.a";

    dialog->translate();

    EXPECT_EQ(dialog->Text(), L"Title");
    EXPECT_EQ(panel->Text(), L"\u01411");
    EXPECT_EQ(panel->Hint(), L"Hint A");
    EXPECT_EQ(nested->Text(), L"Item") << "children of windowed controls are walked";
    EXPECT_EQ(combo->Items(), (std::vector<std::wstring>{L"Item", L"\u01411"}));
    EXPECT_EQ(tabs->Properties.Tabs, (std::vector<std::wstring>{L"Tab", L"(empty)"})) << "empty tabs included";
    EXPECT_EQ(ribbon->Tabs[0].Caption, L"Tab");
    EXPECT_EQ(ribbon->Contexts[0].Caption, L"Item");
    EXPECT_EQ(ribbon->ApplicationButton.Text, L"Menu");
    EXPECT_EQ(colours->Hint(), L"Hint A");
    EXPECT_EQ(menu->Caption(), L"Menu");
    EXPECT_EQ(menu->Hint(), L"") << "an empty hint is not looked up";
    EXPECT_EQ(other->Caption(), L"menu") << "only the exact menu item class";
    EXPECT_EQ(action->Caption(), L"Action");
    EXPECT_EQ(action->Hint(), L"Action hint");
    EXPECT_EQ(bars->Bars[0].Caption, L"Bar");
    EXPECT_EQ(bars->Bars[1].Caption, L"(empty)");
    EXPECT_EQ(large->Caption, L"Button");
    EXPECT_EQ(separator->Hint, L"Hint A");
    EXPECT_EQ(separator->Caption, L"");

    // Without the localizer only the plain texts are translated.
    g_localizer = nullptr;
    // The first pass has replaced the key by its translation, so the key is put back; otherwise an
    // untouched tab could not be told from a translated one.
    tabs->Properties.Tabs = {L"tab"};
    combo->setText(L"item");
    dialog->translate();
    EXPECT_EQ(tabs->Properties.Tabs[0], L"tab");
    EXPECT_EQ(combo->Text(), L"Item");
    EXPECT_EQ(dialog->getText(nullptr), L"");
}

// A dialog created without an owner form falls back to the plugin's host window; with one, it is
// owned by that form. Either way it must be a popup and not a child, or it would be clipped to the
// owner's client area.
TEST_F(WindowTest, DialogsAreTopLevelWindowsOwnedByTheirOwner)
{
    std::unique_ptr<vcl_ks::Dialog> byHost(vcl::create<vcl_ks::Dialog>(plugin, nullptr));
    vcl::TForm ownerForm;
    std::unique_ptr<vcl_ks::Dialog> byForm(vcl::create<vcl_ks::Dialog>(plugin, &ownerForm));
    const struct {
        vcl_ks::Dialog* dialog;
        HWND owner;
    } cases[] = {{byHost.get(), hostForm.Handle()}, {byForm.get(), ownerForm.Handle()}};
    for (const auto& c : cases) {
        HWND window = c.dialog->Handle();
        ASSERT_TRUE(IsWindow(window));
        EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_CHILD, 0);
        EXPECT_EQ(GetWindow(window, GW_OWNER), c.owner);
        // GA_PARENT leaves owners out and gives the desktop for a top-level window, which is why
        // the owner is asked for separately with GW_OWNER.
        EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    }

    // A plain form with a parent window is that window's child.
    vcl::TForm child;
    // Set before the handle is first asked for, since that call creates the window with its parent
    // and style.
    child.ParentWindow = hostForm.Handle();
    EXPECT_NE(GetWindowLongW(child.Handle(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(GetAncestor(child.Handle(), GA_PARENT), hostForm.Handle());
}

// A position is looked up by form name once construction is complete and stored when the dialog is
// destroyed. The scopes below therefore matter: a closing brace is what writes the bounds to the
// list.
TEST_F(WindowTest, DialogPositionsAreStoredAndRestoredByFormName)
{
    auto make = [this](const wchar_t* name) {
        auto* dialog = new vcl_ks::Dialog(plugin, nullptr);
        // The name has to be set between the constructor and AfterConstruction(), where the stored
        // position is looked up by it.
        dialog->Name = name;
        dialog->AfterConstruction();
        return std::unique_ptr<vcl_ks::Dialog>(dialog);
    };

    // Before the geometry list exists nothing is stored or restored.
    make(L"dlgDate")->setBounds(10, 20, 300, 200);

    KS_windows_config geometry;
    g_windowsGeometry = &geometry;
    EXPECT_EQ(make(L"dlgDate")->Position, vcl::poDefault) << "nothing stored yet";
    {
        auto first = make(L"dlgDate");
        first->setBounds(40, 50, 310, 220);
    }
    ASSERT_EQ(geometry.count(), 1u);
    KS_window_config* item = geometry.findById("dlgDate");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Left, 40);
    EXPECT_EQ(item->Width, 310);
    EXPECT_EQ(item->Data, "");

    {
        auto second = make(L"dlgDate");
        EXPECT_EQ(second->Position, vcl::poDesigned);
        EXPECT_EQ(second->Left(), 40);
        EXPECT_EQ(second->Top(), 50);
        EXPECT_EQ(second->Width(), 310);
        EXPECT_EQ(second->Height(), 220);
        // The restored dialog is moved so that its destruction has something new to store; the
        // item found earlier must then read Top 70, showing that it was updated in place.
        second->setBounds(60, 70, 320, 230);
    }
    EXPECT_EQ(geometry.count(), 1u) << "one position per name";
    EXPECT_EQ(item->Top, 70);

    // An item without bounds still makes the position the designed one.
    KS_window_config& bare = geometry.add();
    bare.Id = "dlgLink";
    // An item that exists but holds no numbers: the dialog's own width of 200 must survive while
    // Position still changes.
    bare.Left = bare.Top = bare.Width = bare.Height = KS_window_config::kNotSet;
    auto link = new vcl_ks::Dialog(plugin, nullptr);
    link->Name = L"dlgLink";
    link->setBounds(5, 6, 200, 100);
    link->AfterConstruction();
    EXPECT_EQ(link->Position, vcl::poDesigned);
    EXPECT_EQ(link->Width(), 200);
    // Deleted by hand so that the stored width can be checked right after; until then the item has
    // no bounds.
    delete link;
    EXPECT_EQ(bare.Width, 200) << "stored when destroyed";
}

namespace {

// Global because the skins that write to it are created inside the design, out of the test's
// reach. The tests clear it before each painter call they check.
std::vector<std::string> g_drawn;

// Turns a call into text that can be compared at once: an arrow at 70,8,75,12 with state 3 becomes
// "arrow 70,8,75,12 s3".
std::string describe(const char* what, const RECT& r, int state)
{
    return std::string(what) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + " s" + std::to_string(state);
}

// Records every skin call; draws nothing.
class RecordingSkin : public TdxWhiteRibbon2013Skin {
public:
    void DrawItemSeparator(HDC, const RECT& r, bool horizontal) override
    {
        // The direction takes the place of the state, so s1 is a horizontal separator and s0 a
        // vertical one.
        g_drawn.push_back(describe("separator", r, horizontal));
    }
    void DrawLargeButton(HDC, const RECT& r, int, int s) override { g_drawn.push_back(describe("large", r, s)); }
    void DrawSmallButton(HDC, const RECT& r, int, int s) override { g_drawn.push_back(describe("small", r, s)); }
    void DrawLargeButtonDropButtonMainPart(HDC, const RECT& r, int, int s) override
    {
        g_drawn.push_back(describe("largeMain", r, s));
    }
    void DrawLargeButtonDropButtonArrowPart(HDC, const RECT& r, int, int s) override
    {
        g_drawn.push_back(describe("largeArrow", r, s));
    }
    void DrawSmallButtonDropButtonMainPart(HDC, const RECT& r, int, int s) override
    {
        g_drawn.push_back(describe("smallMain", r, s));
    }
    void DrawSmallButtonDropButtonArrowPart(HDC, const RECT& r, int, int s) override
    {
        g_drawn.push_back(describe("smallArrow", r, s));
    }
    void DrawArrowDown(HDC, const RECT& r, int s) override { g_drawn.push_back(describe("arrow", r, s)); }
};

// Replaces the skin at the point where the design creates it, leaving the painters themselves as
// they are.
class RecordingDesign : public vcl_ks::UpdateDesign {
public:
    using vcl_ks::UpdateDesign::UpdateDesign;
    std::unique_ptr<TdxCustomRibbonSkin> createRibbonSkin() override { return std::make_unique<RecordingSkin>(); }
};

// Puts the separator before each part but the first; an empty log gives an empty string, which
// stands for nothing drawn.
std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "; ") + p;
    return out;
}

} // namespace

// Each row sets up a button of 80 by 20, runs one painter and compares the full sequence of skin
// calls, so order counts too. A split button is cut at 66 across, or at 6 down when vertical; both
// leave the arrow part 14 pixels, one less than DropDownWidth.
TEST_F(WindowTest, PaintersAreInstalledAndDrawByButtonState)
{
    RecordingDesign design(7);
    // A virtual call made while the base class is being constructed does not reach the override,
    // so the recording skin can come in only after construction.
    design.update(); // now with the recording skin
    vcl::TPopupMenu menu;
    enum Painter { normal, hover, down };
    const struct {
        Painter painter;
        // popup gives the button a menu, over puts the pointer on the arrow part, and whole makes
        // the button open its menu as one piece, which leaves out the split parts. In the rows
        // with a menu, over changes the arrow's state from 3 to 4.
        bool popup, vertical, isDown, over, whole, separator;
        const char* drawn;
    } cases[] = {
        {normal, false, false, false, false, false, true, "separator 2,0,78,20 s0"},
        {normal, false, true, false, false, false, true, "separator 0,2,80,18 s1"},
        {normal, false, false, false, false, false, false, ""},
        {normal, true, false, true, false, false, false, "large 0,0,80,20 s7; arrow 70,8,75,12 s3"},
        {hover, false, false, true, false, false, false, "small 0,0,80,20 s6"},
        {hover, true, false, false, false, false, false,
         "small 0,0,80,20 s2; smallMain 0,0,66,20 s2; smallArrow 66,0,80,20 s3; arrow 70,8,75,12 s3"},
        {hover, true, false, false, true, false, false,
         "small 0,0,80,20 s2; smallMain 0,0,66,20 s3; smallArrow 66,0,80,20 s2; arrow 70,8,75,12 s4"},
        {hover, true, false, true, true, false, false,
         "small 0,0,80,20 s6; smallMain 0,0,66,20 s6; smallArrow 66,0,80,20 s2; arrow 70,8,75,12 s4"},
        {hover, true, true, false, true, false, false,
         "largeMain 0,0,80,6 s3; largeArrow 0,6,80,20 s2; arrow 38,10,43,14 s4"},
        {hover, true, false, false, false, true, false, "small 0,0,80,20 s2; arrow 70,8,75,12 s3"},
        {down, false, false, false, false, false, false, "small 0,0,80,20 s4"},
        {down, true, false, false, false, false, false,
         "smallMain 0,0,66,20 s4; smallArrow 66,0,80,20 s3; arrow 70,8,75,12 s3"},
        {down, true, false, false, true, false, false,
         "smallMain 0,0,66,20 s3; smallArrow 66,0,80,20 s4; arrow 70,8,75,12 s4"},
        {down, true, true, false, false, false, false, "largeMain 0,0,80,6 s4; largeArrow 0,6,80,20 s3; arrow 38,10,43,14 s3"},
        {down, true, false, false, false, true, false, "small 0,0,80,20 s4; arrow 70,8,75,12 s3"},
    };
    for (const auto& c : cases) {
        KS_custom_button button;
        button.setSeparator(c.separator);
        button.setBounds(0, 0, 80, 20);
        button.DropDownWidth = 15;
        button.setPopupMenu(c.popup ? &menu : nullptr);
        button.Vertical = c.vertical;
        // The group comes before the down state, as a VCL speed button in group 0 ignores being
        // set down.
        button.setGroupIndex(c.isDown ? 1 : 0);
        button.setDown(c.isDown);
        button.WholeBtnDropDown = c.whole;
        button.dropDownHot = c.over;
        vcl::TCanvas canvas;
        g_drawn.clear();
        // Through the installed statics, as the button's own painting calls them.
        const KS_custom_button::Painter& painter = c.painter == hover  ? KS_custom_button::m_draw_hover
                                                   : c.painter == down ? KS_custom_button::m_draw_down
                                                                       : KS_custom_button::m_draw_normal;
        painter(button, canvas);
        // The pointer difference is the row's index, counted from 0, and names the failing row.
        EXPECT_EQ(joined(g_drawn), c.drawn) << "case " << (&c - cases);
    }

    // A disabled button that stays down keeps its pressed look.
    KS_custom_button disabled;
    disabled.setBounds(0, 0, 30, 30);
    disabled.setGroupIndex(1);
    disabled.setDown(true);
    disabled.setEnabled(false);
    vcl::TCanvas canvas;
    g_drawn.clear();
    KS_custom_button::m_draw_normal(disabled, canvas);
    EXPECT_EQ(joined(g_drawn), "large 0,0,30,30 s7");
    // With this switched off the same disabled button, still down, is painted by the normal
    // painter as if it were up, so no call is recorded.
    disabled.DownWhenDisabled = false;
    g_drawn.clear();
    KS_custom_button::m_draw_normal(disabled, canvas);
    EXPECT_TRUE(g_drawn.empty());
}

// The painters are statics shared by the buttons, while the design that installs them can be
// destroyed earlier. It must take away its own and leave one that somebody else has put in place
// since.
TEST_F(WindowTest, PaintersLeaveWithTheirThemeFollowerOnly)
{
    auto design = std::make_unique<vcl_ks::UpdateDesign>(7);
    EXPECT_TRUE(KS_custom_button::m_draw_normal && KS_custom_button::m_draw_hover && KS_custom_button::m_draw_down);
    int own = 0;
    // Replaces one of the three while the design is alive, so its destruction meets both kinds.
    KS_custom_button::m_draw_down = [&own](KS_custom_button&, vcl::TCanvas&) { ++own; };
    design.reset();
    EXPECT_FALSE(KS_custom_button::m_draw_normal) << "no painter calls into a deleted object";
    EXPECT_FALSE(KS_custom_button::m_draw_hover);
    ASSERT_TRUE(KS_custom_button::m_draw_down) << "another owner's painter stays";
    KS_custom_button button;
    vcl::TCanvas canvas;
    KS_custom_button::m_draw_down(button, canvas);
    EXPECT_EQ(own, 1);
    // The painter refers to a local counter of this test, so it must be gone before the function
    // returns.
    KS_custom_button::m_draw_down = nullptr;
}

namespace {

// Keeps each placement in the order of the calls and opens no window, so the test needs no menu
// loop.
struct RecordingMenu : TdxRibbonPopupMenu {
    using TdxRibbonPopupMenu::TdxRibbonPopupMenu;
    void PopupEx(const TdxPopupPlacement& placement) override { shown.push_back(placement); }
    std::vector<TdxPopupPlacement> shown;
};

} // namespace

// A TdxPopup ties a control to a pack menu: its constructor attaches it to the control and gives
// the menu its ribbon, and Popup() turns screen coordinates and the control's size into a
// placement.
TEST_F(WindowTest, PackPopupMenusServeControlsAndGrids)
{
    vcl::TForm form;
    auto* panel = new KS_Panel(&form);
    panel->setParent(&form);
    auto* grid = new KS_tree_grid(&form);
    grid->setParent(panel);
    auto* button = new KS_Panel(&form);
    button->setParent(panel);
    grid->setBounds(0, 0, 200, 100);
    button->setBounds(0, 0, 60, 25);
    TdxRibbon ribbon;
    RecordingMenu menu;

    // Not deleted here, as the form owns it. On a grid it must answer for both of the grid's menu
    // slots as well as for the ordinary popup menu.
    auto* forGrid = new TdxPopup(grid, &ribbon, &menu);
    EXPECT_EQ(forGrid->Owner(), &form) << "owned by the control's form";
    EXPECT_EQ(grid->popupMenu(0), forGrid);
    EXPECT_EQ(grid->popupMenu(1), forGrid);
    EXPECT_EQ(grid->PopupMenu(), forGrid);
    EXPECT_EQ(menu.Ribbon(), &ribbon);
    auto* forButton = new TdxPopup(button, &ribbon, &menu);
    EXPECT_EQ(button->PopupMenu(), forButton);

    forGrid->Popup(10, 20);
    forButton->Popup(30, 40);
    ASSERT_EQ(menu.shown.size(), 2u);
    const struct {
        // The owner's width is passed negated, -200 for the grid and -60 for the button panel. The
        // height is 25 for the panel, while a grid passes 0 in place of its 100.
        int x, y, width, height;
    } expected[] = {{10, 20, -200, 0}, {30, 40, -60, 25}};
    for (size_t i = 0; i < 2; ++i) {
        const TdxPopupPlacement& p = menu.shown[i];
        EXPECT_EQ(p.x, expected[i].x);
        EXPECT_EQ(p.y, expected[i].y);
        EXPECT_EQ(p.ownerWidth, expected[i].width);
        EXPECT_EQ(p.ownerHeight, expected[i].height) << "grids open with owner height 0";
        EXPECT_EQ(p.ownerControl, nullptr);
        EXPECT_FALSE(p.ownMessageLoop || p.animate);
        EXPECT_EQ(p.ownerBounds, nullptr);
    }

    // A control on no form leaves the popup without an owner, so this one lives on the stack.
    vcl::TWinControl loose;
    TdxPopup formless(&loose, nullptr, &menu);
    EXPECT_EQ(formless.Owner(), nullptr);
    // The popup is destroyed before the control, being declared after it, so the control must let
    // go of it first.
    loose.setPopupMenu(nullptr);
}
