/*
 * Keeps the topics window's options as plain fields, lists them by name for the configuration base
 * class, and converts groups of them to and from the forms the cards and the search use. The free
 * functions carry the object through its life: loadTopicsSettings() creates it and places the
 * window, placeDialogsBy() publishes its placements through the global g_windowsGeometry, and
 * saveTopicsSettings() records the window's placement and destroys it. That global is a plain
 * pointer into the settings object, so the destructor has to withdraw it.
 */
#include "gui/window/Settings.h"

#include "framework/Ks_window.h"
#include "platform/dx/Dx_controls.h"

Settings::Settings(std::wstring filePath) : KS_config(std::move(filePath)) {}

Settings::~Settings()
{
    // Only a pointer to this object's own placements is cleared. If placeDialogsBy() has since
    // been called with other settings, theirs stay in force; without the reset the global would
    // point into freed memory.
    if (g_windowsGeometry == &WindowsGeometry)
        g_windowsGeometry = nullptr;
}

const vcl::PropertyList& Settings::publishedProperties() const
{
    // Built on the first call and shared by all instances, which works because the entries hold
    // member pointers, not values. The name lists of the enum entries follow the enumerators'
    // order, as with Low 0, Medium 1, High 2, so a new enumerator needs its name at the same
    // place.
    static const vcl::PropertyList properties{
        vcl::published("WindowsGeometry", &Settings::WindowsGeometry),
        vcl::published("HorizontalSplitterPos", &Settings::HorizontalSplitterPos),
        vcl::published("VerticalSplitterPos", &Settings::VerticalSplitterPos),
        vcl::published("ShowOnlyImages", &Settings::ShowOnlyImages),
        vcl::published("ShowDescription", &Settings::ShowDescription),
        vcl::published("ShowAuthor", &Settings::ShowAuthor),
        vcl::published("ShowDate", &Settings::ShowDate),
        vcl::published("ShowModifiedDate", &Settings::ShowModifiedDate),
        vcl::published("ShowModifiedAuthor", &Settings::ShowModifiedAuthor),
        vcl::published("ShowDueDate", &Settings::ShowDueDate),
        vcl::published("ShowAssignedTo", &Settings::ShowAssignedTo),
        vcl::published("ShowStatus", &Settings::ShowStatus),
        vcl::published("ShowType", &Settings::ShowType),
        vcl::published("ShowStage", &Settings::ShowStage),
        vcl::published("ShowPriority", &Settings::ShowPriority),
        vcl::published("ShowLabels", &Settings::ShowLabels),
        vcl::published("SearchInTopic", &Settings::SearchInTopic),
        vcl::published("SearchInDescription", &Settings::SearchInDescription),
        vcl::published("SearchInType", &Settings::SearchInType),
        vcl::published("SearchInAuthor", &Settings::SearchInAuthor),
        vcl::published("SearchInStatus", &Settings::SearchInStatus),
        vcl::published("SearchInCreationDate", &Settings::SearchInCreationDate),
        vcl::published("SearchInPriority", &Settings::SearchInPriority),
        vcl::published("SearchInStage", &Settings::SearchInStage),
        vcl::published("SearchInLabels", &Settings::SearchInLabels),
        vcl::published("SearchInAssignedTo", &Settings::SearchInAssignedTo),
        vcl::published("SearchInDueDate", &Settings::SearchInDueDate),
        vcl::published("SearchInModifiedAuthor", &Settings::SearchInModifiedAuthor),
        vcl::published("SearchInModifiedDate", &Settings::SearchInModifiedDate),
        vcl::published("SearchInBimSippetReference", &Settings::SearchInBimSippetReference),
        vcl::published("SearchInBimSippetType", &Settings::SearchInBimSippetType),
        vcl::published("SearchInDocumentReferences", &Settings::SearchInDocumentReferences),
        vcl::published("SearchInRelatedTopics", &Settings::SearchInRelatedTopics),
        vcl::published("ExcelImagesExportQuality", &Settings::ExcelImagesExportQuality, {"Low", "Medium", "High"}),
        vcl::published("SortBy", &Settings::SortBy,
                       {"None", "Title", "Description", "Type", "Author", "Status", "Date", "Priority", "Stage",
                        "Labels", "AssignedTo", "DueDate", "ModifiedAuthor", "ModifiedDate", "BimSnippetReference",
                        "BimSnippetType", "DocumentReferences", "RelatedTopics"}),
        vcl::published("SortOrder", &Settings::SortOrder, {"None", "Ascending", "Descending"}),
    };
    return properties;
}

namespace {

// The search-in fields in the filter's order.
constexpr bool Settings::*kSearchFields[] = {
    &Settings::SearchInTopic,          &Settings::SearchInDescription,        &Settings::SearchInType,
    &Settings::SearchInAuthor,         &Settings::SearchInStatus,             &Settings::SearchInCreationDate,
    &Settings::SearchInPriority,       &Settings::SearchInStage,              &Settings::SearchInLabels,
    &Settings::SearchInAssignedTo,     &Settings::SearchInDueDate,            &Settings::SearchInModifiedAuthor,
    &Settings::SearchInModifiedDate,   &Settings::SearchInBimSippetReference, &Settings::SearchInBimSippetType,
    &Settings::SearchInDocumentReferences, &Settings::SearchInRelatedTopics,
};
// Catches a field added on one side only, but not two entries swapped: the order has to be kept by
// hand.
static_assert(std::size(kSearchFields) == std::tuple_size_v<SearchFields>);

} // namespace

// The values are passed by position and are all bool, so a swapped pair would still compile.
// ShowModifiedDate, ShowModifiedAuthor, ShowDueDate and ShowAssignedTo have no place among them.
CardSwitches Settings::cardSwitches() const
{
    return CardSwitches{ShowOnlyImages, ShowDescription, ShowAuthor,   ShowDate,  ShowStatus,
                        ShowType,       ShowStage,       ShowPriority, ShowLabels};
}

void Settings::setCardSwitches(const CardSwitches& cards)
{
    // Copied by name, unlike in cardSwitches(); the four switches that the cards lack keep their
    // values.
    ShowOnlyImages = cards.ShowOnlyImages;
    ShowDescription = cards.ShowDescription;
    ShowAuthor = cards.ShowAuthor;
    ShowDate = cards.ShowDate;
    ShowStatus = cards.ShowStatus;
    ShowType = cards.ShowType;
    ShowStage = cards.ShowStage;
    ShowPriority = cards.ShowPriority;
    ShowLabels = cards.ShowLabels;
}

// One index serves both arrays: fields[3] is read through the fourth member pointer,
// SearchInAuthor.
SearchFields Settings::searchIn() const
{
    SearchFields fields{};
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = this->*kSearchFields[i];
    return fields;
}

// The inverse of searchIn(), through the same table, so a round trip leaves each switch as it was.
void Settings::setSearchIn(const SearchFields& fields)
{
    for (size_t i = 0; i < fields.size(); ++i)
        this->*kSearchFields[i] = fields[i];
}

void Settings::keepListWidth(int width, bool onlyImages)
{
    // With a stored width of 350, a call with 500 and onlyImages set leaves 350; without it, 500
    // is stored.
    if (!onlyImages)
        VerticalSplitterPos = width;
}

// For a host from 100 to 1100 and a width of 400, left is (100 + 1100 - 400) / 2 = 400, leaving
// 300 on both sides. A window wider than its host sticks out equally: host 0 to 300 and width 500
// give -100.
POINT centredOn(const RECT& host, int width, int height)
{
    // Integer division truncates towards zero, also for a host left or above
    // the primary monitor.
    return POINT{(host.left + host.right - width) / 2, (host.top + host.bottom - height) / 2};
}

std::unique_ptr<Settings> loadTopicsSettings(const std::wstring& dataFolder, vcl::FormPlacement& window,
                                             const std::string& formName, HWND hostWindow)
{
    // Held by a pointer to the base, so deleting it relies on the virtual destructor to run the
    // part of Stored that writes the file.
    std::unique_ptr<Settings> settings = std::make_unique<Stored<Settings>>(dataFolder + L"topics.cfg");
    // A stored placement wins over centring, and the host window is then not looked at.
    if (const KS_window_config* stored = settings->WindowsGeometry.findById(formName)) {
        stored->restoreWindow(window);
    } else {
        RECT host{};
        // Without a host window to centre on, the window keeps its place.
        if (hostWindow && GetWindowRect(hostWindow, &host)) {
            // Only left and top change; the window keeps its size, which the calculation uses.
            const POINT at = centredOn(host, window.Width(), window.Height());
            window.setLeft(at.x);
            window.setTop(at.y);
        }
    }
    return settings;
}

// Keeps the address, not a copy, so placements added to the settings later are seen as well. A
// further call with other settings replaces the pointer.
void placeDialogsBy(Settings& settings) { g_windowsGeometry = &settings.WindowsGeometry; }

void saveTopicsSettings(std::unique_ptr<Settings>& settings, const vcl::FormPlacement& window,
                        const std::string& formName)
{
    // A second call lands here, since the first leaves the caller's pointer null.
    if (!settings)
        return;
    // Has to come before the reset: the file is written as the settings are destroyed, and a
    // placement stored later would have nowhere to go.
    settings->WindowsGeometry.storeWindow(formName, window, std::string());
    settings.reset();
}

void updateQualityButtons(const Settings& settings, TdxBarButton& low, TdxBarButton& medium, TdxBarButton& high)
{
    TdxBarButton* const buttons[] = {&low, &medium, &high};
    // The array follows the enum's values, so Medium, 1, picks the second button. The enum can
    // hold a number outside its three names, for which the range check prevents reading past the
    // array.
    const auto quality = static_cast<int32_t>(settings.ExcelImagesExportQuality);
    if (quality >= 0 && quality < 3)
        buttons[quality]->setDown(true);
}
