// The stand-in host's three themes against what the topics window paints
// with their colours: every text must stand out from what it is drawn on.
#include "Control_fixture.h"
#include "Plugin_fixture.h"
#include "Window_controls.h"

#include "controls/Grid_cell_data.h"
#include "controls/Ks_captionpanel.h"
#include "controls/Ks_common_grid.h"
#include "controls/Ks_custom_button.h"
#include "gui/Forms.h"
#include "gui/window/Details_pane.h"
#include "gui/window/Gui_topics.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/dx/Dx_controls.h"
#include "platform/dx/Dx_pack.h"

#include <cmath>
#include <filesystem>

namespace {

using window_controls::windowButton;

namespace fs = std::filesystem;

// The relative luminance of a colour (red in the lowest byte).
double luminance(uint32_t colour)
{
    // Undoes the sRGB gamma of one channel: the byte is scaled to 0..1, then the dark end goes
    // through a straight line and the rest through a power curve. A byte of 128 comes out near
    // 0.216, not 0.5.
    auto channel = [](uint32_t byte) {
        const double c = byte / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour & 0xFF) + 0.7152 * channel((colour >> 8) & 0xFF) +
           0.0722 * channel((colour >> 16) & 0xFF);
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). Taking
// the lighter one as numerator makes the order of the arguments irrelevant.
double contrast(vcl::TColor text, vcl::TColor background)
{
    const double a = luminance(vcl::colorToRgb(text)), b = luminance(vcl::colorToRgb(background));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Loads the plugin into a real top-level window that plays the host's main window.
class HostThemes : public LoadedPluginTest {
protected:
    void SetUp() override
    {
        LoadedPluginTest::SetUp();
        hostWindow = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1400, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        // The data folder is made before the load, so the plugin finds it there when it starts.
        fs::create_directories(plugin->dataFolder());
        plugin->on_plugin_load(kHandle, 0, hostWindow);
        loaded = true;
    }

    void TearDown() override
    {
        // The reverse of SetUp: the base class finishes with the plugin while the window it was
        // given as host still exists.
        LoadedPluginTest::TearDown();
        DestroyWindow(hostWindow);
    }

    HWND hostWindow = nullptr;
};

// The window is opened once and stays open through all three themes, so this checks that controls
// already made are recoloured, not only new ones.
TEST_F(HostThemes, EveryTextTheWindowPaintsReadsInEveryTheme)
{
    dx::initialize();
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    ASSERT_NE(_frm_topics, nullptr);
    Tfrm_topics& w = *_frm_topics;
    const KS_Panel& selectedTopic = *window_controls::named<KS_Panel>(w, L"panelSelectedTopic");
    // Looks the colour up at each call, so it follows the theme set in the loop.
    auto hostColour = [](int n) { return static_cast<vcl::TColor>(host::state().guiColors.at(n)); };

    for (int theme : {0, 1, 2}) {
        // As the host tells the plugin of a new theme.
        host::useTheme(theme);
        plugin->on_gui_colors_change();
        // Taken anew in each round, after the plugin has been told of the theme. Entry 1 supplies
        // both the text colour and the background of a cell.
        const TEXT_ELEM& cells = w.list().grid()->textElemTable()[1];
        const KS_Colors& grid = w.list().grid()->Colors;
        const vcl::TColor buttonText = windowButton(w, L"buttonAddTopic")->Font().Color();
        // The grid text and the button caption each appear with four backgrounds, since one colour
        // has to read on all of them.
        const struct {
            const char* what;
            vcl::TColor text, background;
        } pairs[] = {
            {"topics count caption", w.list().captionPanel()->Font().Color(), w.list().captionPanel()->Color()},
            {"selected topic caption", selectedTopic.Font().Color(), selectedTopic.Color()},
            {"comments count caption", w.comments().captionPanel()->Font().Color(), w.comments().captionPanel()->Color()},
            {"grid text on a cell", cells.textColor, cells.background},
            {"grid text on the grid", cells.textColor, w.list().grid()->Color()},
            {"grid text on a selected row", cells.textColor, grid.color(KS_Colors::SelGradientLo)},
            {"grid text on the focused row", cells.textColor, grid.color(KS_Colors::FocusGradientMid)},
            {"comment text on a comment", vcl::clBlack, w.comments().grid()->textElemTable()[1].background},
            {"button caption on its panel", buttonText, w.views().toolbar()->Color()},
            {"button caption on the list's panel", buttonText, w.list().buttonBar()->Color()},
            {"button caption while hovered", buttonText, hostColour(18)},
            {"button caption while pressed", buttonText, hostColour(14)},
        };
        // 4.5 is the WCAG AA minimum for normal text: mid-grey 0x808080 on white reaches only
        // about 3.9 and would fail. EXPECT lets one run report every failing pair.
        for (const auto& p : pairs)
            EXPECT_GE(contrast(p.text, p.background), 4.5)
                << "theme " << theme << ": " << p.what << std::hex << ", text " << vcl::colorToRgb(p.text)
                << " on " << vcl::colorToRgb(p.background);
    }
    host::useTheme(0);
}

// The host's grey background (the dark theme's) is where the grey of the
// secondary texts would not read: there the card and the details grid draw
// the author, the dates, the labels and the modifier black.
TEST_F(HostThemes, SecondaryTextsReadOnTheHostsGreyBackground)
{
    dx::initialize();
    // Two topics, so that one can be selected while the other's card stays not current.
    for (const wchar_t* title : {L"Wall", L"Roof"}) {
        Topic* topic = plugin->document()->newTopic();
        topic->Title = title;
        topic->CreationAuthor = L"anna";
        topic->ModifiedAuthor = L"carl";
        topic->Labels = {L"Walls"};
    }
    // Here the theme is set before the window opens, so its controls are created under it.
    host::useTheme(2);
    plugin->on_gui_colors_change();
    showTopicsWindow(*plugin, nullptr, false);
    testing_controls::pumpMessages();
    ASSERT_NE(_frm_topics, nullptr);
    Tfrm_topics& w = *_frm_topics;
    // Without the grey background the black secondary texts would not be put to the test.
    ASSERT_TRUE(plugin->isGrayBackground());
    w.selectTopic(plugin->document()->topicAt(0));
    testing_controls::pumpMessages();

    // Works out one cell's final colours without painting. The grid's own OnCellData handler runs
    // before resolveColors, so that what it sets for the cell is taken into account.
    auto resolved = [](KS_common_grid* grid, int col, int row) {
        GridCellData cell;
        cell.init(grid, col, 0, RECT{0, 0, 100, 17}, row);
        cell.columnId = col;
        grid->OnCellData(grid, cell);
        cell.resolveColors();
        return cell;
    };
    KS_common_grid* details = w.details().grid();
    // Each pair is a column, then a row, of the details grid.
    for (const auto& at : {std::pair{3, 2}, std::pair{3, 3}, std::pair{1, 5}, std::pair{1, 7}}) {
        const GridCellData cell = resolved(details, at.first, at.second);
        EXPECT_GE(contrast(cell.textColor(), cell.textElem.background), 4.5)
            << "details cell " << at.first << "," << at.second << std::hex << ": text "
            << vcl::colorToRgb(cell.textColor()) << " on " << vcl::colorToRgb(cell.textElem.background);
    }
    // The card that is not current, drawn on the list's own cell colour.
    const GridCellData card = resolved(w.list().grid(), 0, 1);
    // The text colour comes from the cards and only the background from the resolved cell; row 1
    // is the topic not selected above.
    EXPECT_GE(contrast(static_cast<vcl::TColor>(w.list().cards().secondaryTextColour()), card.textElem.background), 4.5)
        << std::hex << "card on " << vcl::colorToRgb(card.textElem.background);
    host::useTheme(0);
    plugin->on_gui_colors_change();
}

} // namespace
