// Settings objects whose published properties live in an XML file of their
// own: read right after construction, written right before destruction.
//
// A settings class derives from KS_config, holds its values as fields with
// their defaults and lists them in publishedProperties() (platform/vcl/
// Published.h shows a whole declaration). Objects are made as Stored<Class>,
// which runs the load after the class's constructor and the save before its
// destructor:
//     Stored<UserSettings> user(path);                       // on the stack
//     std::unique_ptr<UserSettings> s = std::make_unique<Stored<UserSettings>>(path);
#pragma once

#include "platform/vcl/Form_placement.h"
#include "platform/vcl/Published.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

class Xml_Tree_Node;
class Xml_Writer;

class KS_config : public vcl::TPersistent {
public:
    explicit KS_config(std::wstring filePath);
    ~KS_config() override;
    KS_config(const KS_config&) = delete;
    KS_config& operator=(const KS_config&) = delete;

    // Reads the file (a non-empty `path` replaces the stored one first). A
    // missing file leaves every value as it is. A file that cannot be read or
    // parsed is moved aside to "<name>.bad" and the values stay; when it
    // cannot be moved either, this object never writes over it. Never throws.
    void load(const std::wstring& path = std::wstring());
    // Writes every property to a temporary file beside the settings file and
    // then puts it in place, creating missing folders; the old file survives
    // any failure. Nothing happens without a path. Never throws.
    void save(const std::wstring& path = std::wstring());

    const std::wstring& filePath() const { return filePath_; }
    // False after a save that did not complete.
    bool savedOk() const { return savedOk_; }

protected:
    // Fills the published properties from the file's root element; a property
    // that cannot be read keeps its value.
    virtual void readComponent(const Xml_Tree_Node& root);
    // Writes the body of the file at an indentation level.
    virtual void writeComponent(Xml_Writer& out, int level);
    // Called after every load of an existing file.
    virtual void afterLoad() {}

private:
    // Implemented by Stored<> alone, so that no settings object exists that
    // would skip its load or save.
    virtual void madeByStored() = 0;

    void keepAside();

    std::wstring filePath_;
    bool savedOk_ = true;
    bool protectFile_ = false;
};

template <class Settings>
class Stored final : public Settings {
public:
    template <class... Args>
    explicit Stored(Args&&... args) : Settings(std::forward<Args>(args)...)
    {
        this->load();
    }
    ~Stored() override { this->save(); }

private:
    void madeByStored() override {}
};

// The first item whose Id equals `id` exactly (case-sensitive); null when none.
template <class Item>
Item* findItemById(vcl::TCollectionOf<Item>& items, const std::string& id)
{
    for (size_t i = 0; i < items.count(); ++i)
        if (items[i].Id == id)
            return &items[i];
    return nullptr;
}

// The stored position of one window, found by the window's name.
class KS_window_config : public vcl::TCollectionItem {
public:
    static constexpr int32_t kNotSet = INT32_MIN;

    const vcl::PropertyList& publishedProperties() const override;

    // Sets the form's size and position from what is set, keeping at least
    // 100 pixels of it on the work area of the monitor nearest the stored
    // rectangle (so no window lands in a gap between monitors), then its
    // window state. Returns Data.
    std::string restoreWindow(vcl::FormPlacement& form) const;
    std::string restoreWindow(vcl::FormPlacement& form, const std::vector<RECT>& workAreas) const;
    std::string restoreWindow(vcl::FormPlacement& form, const RECT& desktop) const;
    // Takes the form's normal bounds and whether it is maximized; a minimized
    // window is stored as normal. Nothing changes when the system cannot tell.
    void readPlacement(const vcl::FormPlacement& form, const std::string& data);

    std::string Id; // the form's name, 8-bit
    int32_t Left = kNotSet;
    int32_t Top = kNotSet;
    int32_t Width = kNotSet;
    int32_t Height = kNotSet;
    vcl::TWindowState WindowState = vcl::wsNormal;
    std::string Data; // the owner's own text
};

class KS_windows_config : public vcl::TCollectionOf<KS_window_config> {
public:
    // Exact, case-sensitive match; null when none.
    KS_window_config* findById(const std::string& id);
    // Finds or adds the item of `id` and reads the form into it; nothing for an empty id.
    void storeWindow(const std::string& id, const vcl::FormPlacement& form, const std::string& data);
};

namespace config {

// One column of a saved grid layout.
class GridColumn : public vcl::TCollectionItem {
public:
    const vcl::PropertyList& publishedProperties() const override;

    std::string Name; // the column's Id
    int32_t Width = 0;
    bool Hidden = false;
};

// The saved layout of one grid: its columns in display order.
class Grid : public vcl::TCollectionItem {
public:
    const vcl::PropertyList& publishedProperties() const override;

    std::string Id;
    bool Align = false; // the defined align column was in use
    bool OneLineList = false;
    vcl::TCollectionOf<GridColumn> Columns;
};

// The layouts of an application's grids, an item per grid Id.
class Grids : public vcl::TCollectionOf<Grid> {
public:
    Grid* findById(const std::string& id) { return findItemById(*this, id); }
};

} // namespace config
