// The topics window's settings in topics.cfg: its placement and the
// placements of the plugin's dialogs, the pane sizes, the parts of a topic
// card shown, the fields the search looks in, the sort of the list and the
// picture quality of the Excel export.
#pragma once

#include "base/Ks_config.h"
#include "gui/painters/Card_switches.h"
#include "model/Comments.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

class TdxBarButton;

// The image mode handed to the Excel export.
enum class ImagesExportQuality : int32_t { Low = 0, Medium = 1, High = 2 };

// The search-in switches in the order of the filter's fields: title,
// description, type, author, status, creation date, priority, stage, labels,
// assigned to, due date, modified author, modified date, snippet reference,
// snippet type, document references, related topics.
using SearchFields = std::array<bool, 17>;

class Settings : public KS_config {
public:
    // Build as Stored<Settings>: the file is read after construction and
    // written before destruction.
    explicit Settings(std::wstring filePath);
    // The dialogs stop placing themselves by these settings' placements.
    ~Settings() override;

    const vcl::PropertyList& publishedProperties() const override;

    CardSwitches cardSwitches() const;
    void setCardSwitches(const CardSwitches& cards);
    SearchFields searchIn() const;
    void setSearchIn(const SearchFields& fields);
    // The list pane's width is the user's choice only outside picture-only
    // mode, where the pane has a fixed width; there the stored one stays.
    void keepListWidth(int width, bool onlyImages);

    KS_windows_config WindowsGeometry;
    int32_t HorizontalSplitterPos = 190;
    int32_t VerticalSplitterPos = 350;
    bool ShowOnlyImages = false;
    bool ShowDescription = true;
    bool ShowAuthor = true;
    bool ShowDate = true;
    // The next four are kept in the file and written back as read; the
    // window has no use for them.
    bool ShowModifiedDate = true;
    bool ShowModifiedAuthor = true;
    bool ShowDueDate = true;
    bool ShowAssignedTo = true;
    bool ShowStatus = true;
    bool ShowType = true;
    bool ShowStage = true;
    bool ShowPriority = true;
    bool ShowLabels = true;
    bool SearchInTopic = true;
    bool SearchInDescription = true;
    bool SearchInType = true;
    bool SearchInAuthor = true;
    bool SearchInStatus = true;
    bool SearchInCreationDate = true;
    bool SearchInPriority = true;
    bool SearchInStage = true;
    bool SearchInLabels = true;
    bool SearchInAssignedTo = true;
    bool SearchInDueDate = true;
    bool SearchInModifiedAuthor = true;
    bool SearchInModifiedDate = true;
    bool SearchInBimSippetReference = true;
    bool SearchInBimSippetType = true;
    bool SearchInDocumentReferences = true;
    bool SearchInRelatedTopics = true;
    ImagesExportQuality ExcelImagesExportQuality = ImagesExportQuality::Medium;
    SortColumn SortBy = SortColumn::None;
    SortType SortOrder = SortType::None;
};

// Where a window of `width` × `height` stands centred on `host`; each half
// truncated towards zero.
POINT centredOn(const RECT& host, int width, int height);

// Opens the settings file "topics.cfg" of the data folder (which ends with a
// separator) and places `window` by its stored placement under `formName`
// or, without one, centres it on `hostWindow`.
std::unique_ptr<Settings> loadTopicsSettings(const std::wstring& dataFolder, vcl::FormPlacement& window,
                                             const std::string& formName, HWND hostWindow);

// From now on the plugin's dialogs place themselves by the settings' stored
// placements (g_windowsGeometry), until the settings are deleted.
void placeDialogsBy(Settings& settings);

// Stores the window's placement under `formName`, then writes and deletes
// the settings; the dialogs' placements go with them. Nothing without
// settings.
void saveTopicsSettings(std::unique_ptr<Settings>& settings, const vcl::FormPlacement& window,
                        const std::string& formName);

// Sets down the button of the stored export quality, which lets the others
// of its group up; a quality out of range marks none and changes nothing.
void updateQualityButtons(const Settings& settings, TdxBarButton& low, TdxBarButton& medium, TdxBarButton& high);
