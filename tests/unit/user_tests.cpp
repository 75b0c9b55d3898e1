/*
 * Checks how settings kept on disk behave and how they feed a loaded plugin: the value lists with
 * their defaults, the stored user type and custom name, the user name derived from them, and the
 * edit locks that depend on that name. The plain tests mostly work in a temporary folder and wrap
 * a config in Stored, so that what one object writes when it dies is read back by a second object
 * on the same path. The fixture tests drive the plugin through load and unload. Files in the
 * plugin's data folder outlive a single plugin object, so tests that change them remove the file
 * or reset the values at the end.
 */
#include "unit/Plugin_fixture.h"
#include "unit/Temp_folder.h"

#include "framework/Helpfunctions.h"
#include "gui/dialogs/Gui_user.h"
#include "model/Defaultconfig.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::wstring>;

// The built-in lists as the tests expect them. They are compared as whole vectors, so the order of
// entries counts as much as their text.
const Texts kStatuses = {L"Open", L"In Progress", L"Closed", L"ReOpened"};
const Texts kTypes = {L"Comment", L"Issue", L"Request", L"Solution"};
const Texts kStages = {L"Preliminary Planning End", L"Construction Start", L"Construction End"};
const Texts kPriorities = {L"Low", L"Normal", L"High", L"Critical"};
const Texts kLabels = {L"Architecture", L"Structure", L"Mechanical", L"Electrical", L"Specifications", L"Technology"};
const Texts kSnippetTypes = {L".ifc", L".ifcXML", L".xlsx"};

// Reads one list into a vector that already holds an entry. A getList that appended, or that left
// its output alone for an empty list or a bad index, would return the stray "left over" and fail
// the comparison.
Texts listOf(const DefaultConfig& config, uint8_t index)
{
    Texts values = {L"left over"};
    config.getList(index, values);
    return values;
}

} // namespace

TEST(DefaultLists, BuiltInValuesWithoutAFile)
{
    TempFolder dir;
    // Nothing has been written to the new folder, so the values read below can only come from the
    // class itself.
    Stored<DefaultConfig> config(dir.file(L"default.cfg"));
    // The row number is the list index, so rows must stay in index order, and a listCount above
    // seven would read past the table.
    const struct {
        Texts values;
        const wchar_t* defaultValue;
    } lists[] = {{kStatuses, L"Open"}, {kTypes, L"Issue"}, {kStages, L""},       {kPriorities, L""},
                 {kLabels, L""},       {kSnippetTypes, L""}, {Texts{}, L""}};
    for (uint8_t i = 0; i < DefaultConfig::listCount; ++i) {
        // The cast makes the message show a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(listOf(config, i), lists[i].values) << int(i);
        EXPECT_EQ(config.getDefault(i), lists[i].defaultValue) << int(i);
    }
    // 7 is the first index after the seven rows. The seeded entry from listOf must be gone too, so
    // a bad index still clears the output.
    EXPECT_EQ(listOf(config, 7), Texts{}) << "an index beyond the lists gives nothing";
    EXPECT_EQ(config.getDefault(7), L"");
}

TEST(DefaultLists, StoredListsReplaceTheBuiltInOnesWhole)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"default.cfg");
    // The file is written as raw bytes to fix the format independently of the saving code. It
    // holds an empty status list, a default and a label list, and leaves the other lists out. The
    // label bytes are UTF-8, and the d is spelled \x64 because a plain d after \xB3 would be read
    // as one more hex digit.
    writeBytes(path, "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<Object>\n"
                     "   <Property Name=\"Statuses.Strings\" Type=\"1\">\n   </Property>\n"
                     "   <Property Name=\"DefaultStatus\" Type=\"18\">Closed</Property>\n"
                     "   <Property Name=\"LabelList.Strings\" Type=\"1\">\n"
                     "      <Property Type=\"18\">Fire</Property>\n"
                     "      <Property Type=\"18\">\xC5\x81\xC3\xB3\x64\xC5\xBA</Property>\n"
                     "   </Property>\n"
                     "</Object>");
    Stored<DefaultConfig> config(path);
    EXPECT_EQ(listOf(config, DefaultConfig::topicStatuses), Texts{}) << "a stored empty list stays empty";
    // A default is not checked against its list: "Closed" is returned although the stored list is
    // empty.
    EXPECT_EQ(config.getDefault(DefaultConfig::topicStatuses), L"Closed");
    EXPECT_EQ(listOf(config, DefaultConfig::labels), (Texts{L"Fire", L"\u0141\u00f3d\u017a"}));
    EXPECT_EQ(listOf(config, DefaultConfig::topicTypes), kTypes) << "what the file lacks stays built in";
    EXPECT_EQ(config.getDefault(DefaultConfig::topicTypes), L"Issue");
}

TEST(DefaultLists, ChangesReachTheFileAndOnlyFourDefaultsAreStored)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"plugins\\remarkon\\default.cfg");
    // Unsorted, with a duplicate, an empty entry and characters that XML must escape. The list has
    // to come back exactly so, without sorting, merging or dropping.
    const Texts odd = {L"b", L"a", L"a", L"", L"x < y & \"z\""};
    {
        // The inner scope ends this object's life before the path is checked and opened again; no
        // explicit save is called.
        Stored<DefaultConfig> config(path);
        for (uint8_t i = 0; i < DefaultConfig::listCount; ++i) {
            config.setList(i, odd);
            config.setDefault(i, L"not in the list " + std::to_wstring(i));
        }
    }
    ASSERT_TRUE(fs::exists(path)) << "written on destruction, its folders made";
    Stored<DefaultConfig> again(path);
    for (uint8_t i = 0; i < DefaultConfig::listCount; ++i) {
        EXPECT_EQ(listOf(again, i), odd) << int(i);
        // The lists are stored for each index, the defaults only for 0 to 3. Index 4 was given
        // "not in the list 4" and reads back as empty text.
        EXPECT_EQ(again.getDefault(i), i < 4 ? L"not in the list " + std::to_wstring(i) : L"") << int(i);
    }
}

TEST(DefaultLists, ResetBringsTheBuiltInValuesBack)
{
    TempFolder dir;
    Stored<DefaultConfig> config(dir.file(L"default.cfg"));
    // A reset restores the default along with the list only for indexes 0 to 3. For 4 to 6 the
    // list goes back, but the "mine" set in the loop stays.
    const struct {
        Texts values;
        const wchar_t* defaultAfter;
    } lists[] = {{kStatuses, L"Open"}, {kTypes, L"Issue"},   {kStages, L""},   {kPriorities, L""},
                 {kLabels, L"mine"},   {kSnippetTypes, L"mine"}, {Texts{}, L"mine"}};
    for (uint8_t i = 0; i < DefaultConfig::listCount; ++i) {
        config.setList(i, {L"x"});
        config.setDefault(i, L"mine");
        config.resetList(i);
        EXPECT_EQ(listOf(config, i), lists[i].values) << int(i);
        EXPECT_EQ(config.getDefault(i), lists[i].defaultAfter) << int(i);
    }
    // An index beyond the lists must be ignored. List 0 is read afterwards to see that the call
    // did not land on a real list.
    config.resetList(9);
    EXPECT_EQ(listOf(config, 0), kStatuses);
}

TEST(UserSettingsFile, RoundTripsAndStartsWithTheLoginName)
{
    TempFolder dir;
    const std::wstring path = dir.file(L"user.cfg");
    {
        Stored<UserSettings> fresh(path);
        EXPECT_EQ(fresh.UserType, UserSettings::loginName);
        EXPECT_EQ(fresh.CustomUser, L"");
        fresh.UserType = UserSettings::loginAndDomain;
        // Outer blanks, markup characters and a letter outside ASCII, so trimming, escaping and
        // encoding are tested in one value.
        fresh.CustomUser = L" Anna <\u0141> & Co ";
    }
    const std::string file = readBytes(path);
    // loginAndDomain is stored as the number 3, so the enumerator values are part of the file
    // format: renumbering them would change the meaning of existing files.
    EXPECT_NE(file.find("<Property Name=\"UserType\" Type=\"2\">3</Property>"), std::string::npos) << file;
    EXPECT_NE(file.find("<Property Name=\"CustomUser\" Type=\"18\">"), std::string::npos) << file;
    // The blank between "Co" and the closing tag must be in the file itself. The leading blank is
    // covered by the comparison after reloading.
    EXPECT_NE(file.find("Anna &lt;\xC5\x81&gt; &amp; Co </Property>"), std::string::npos) << file;
    Stored<UserSettings> back(path);
    EXPECT_EQ(back.UserType, UserSettings::loginAndDomain);
    EXPECT_EQ(back.CustomUser, L" Anna <\u0141> & Co ") << "kept as typed, untrimmed";
}

TEST(UserName, FromTheUserTypeAndTheSystemsNames)
{
    SystemNames office;
    office.login = L"jan";
    office.computer = L"WS-12";
    office.dnsDomain = L"firma.local";
    office.netBiosName = L"WS-12";

    // Takes a copy of office, lets the caller alter it and returns it, so each variant differs
    // from office only in what its lambda sets.
    auto with = [&](auto change) {
        SystemNames n = office;
        change(n);
        return n;
    };
    const SystemNames noDomain = with([](SystemNames& n) { n.dnsDomain = L""; });
    // These names are absent altogether, in contrast to noDomain, where the domain is present but
    // empty.
    const SystemNames nothing = with([](SystemNames& n) { n.computer = n.dnsDomain = n.netBiosName = std::nullopt; });
    const SystemNames noLogin = with([](SystemNames& n) { n.login.clear(); });
    const SystemNames padded = with([](SystemNames& n) { n.login = L"  jan\t"; });
    // Both names are one character over the limit of 15. The table expects such a name to be
    // passed over whole, not cut short.
    const SystemNames longNames = with([](SystemNames& n) {
        n.computer = L"ABCDEFGHIJKLMNOP"; // 16
        n.dnsDomain = L"sixteen-chars.pl";
    });
    // Exactly 15 characters, the longest name that is still used.
    const SystemNames longest = with([](SystemNames& n) {
        n.computer = L"ABCDEFGHIJKLMNO"; // 15
        n.dnsDomain = L"fifteen-char.pl";
    });

    // Type 0 gives the login, 1 adds the computer after " / ", 2 takes the custom text, and 3 adds
    // the domain after "@". A missing half drops the separator too, and "unknown" is the answer
    // when nothing is left or the type is above 3. With longNames, type 3 skips the 16-character
    // domain and reaches netBiosName, giving "jan@WS-12", while type 1 has no such fallback and
    // gives "jan". The custom literal is split after \x01 because the A of "Anna" would otherwise
    // count as a hex digit.
    const struct {
        int type;
        const wchar_t* custom;
        const SystemNames& names;
        const wchar_t* expected;
    } cases[] = {
        {0, L"x", office, L"jan"},
        {0, L"", padded, L"jan"},
        {0, L"", noLogin, L"unknown"},
        {1, L"", office, L"jan / WS-12"},
        {1, L"", nothing, L"jan"},
        {1, L"", longNames, L"jan"},
        {1, L"", longest, L"jan / ABCDEFGHIJKLMNO"},
        {1, L"", noLogin, L"WS-12"},
        {2, L"  Anna Nowak  ", office, L"Anna Nowak"},
        {2, L" \x01" L"Anna\r\n", office, L"Anna"},
        {2, L"   ", office, L"unknown"},
        {2, L"", office, L"unknown"},
        {3, L"", office, L"jan@firma.local"},
        {3, L"", noDomain, L"jan@WS-12"},
        {3, L"", longNames, L"jan@WS-12"},
        {3, L"", longest, L"jan@fifteen-char.pl"},
        {3, L"", nothing, L"jan"},
        {3, L"", noLogin, L"firma.local"},
        {4, L"Anna", office, L"unknown"},
        {7, L"Anna", office, L"unknown"},
        {255, L"Anna", office, L"unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userNameFrom(static_cast<uint8_t>(c.type), c.custom, c.names), c.expected)
            << "type " << c.type << " custom '" << wideToUtf8(c.custom) << "'";

    // On this machine: whatever the system gives, never empty.
    TempFolder dir;
    // There is no file yet, so CustomUser is empty; that is why the expected name below is
    // computed with an empty custom text. Type 2 then gives "unknown", which still is not empty.
    Stored<UserSettings> settings(dir.file(L"user.cfg"));
    for (uint8_t type = 0; type < 5; ++type) {
        const std::wstring name = currentUserName(settings, type);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name, userNameFrom(type, L"", SystemNames::current()));
    }
}

TEST_F(LoadedPluginTest, LoadTakesTheUserFromUserCfg)
{
    const std::wstring path = plugin->userConfigPath();
    const std::wstring login = userNameFrom(0, L"", SystemNames::current());
    // The row with 2 + 256 stores 258, whose low byte is 2, so the custom name is used. Taken at
    // full width it would be an unknown type.
    const struct {
        bool file;
        int32_t type;
        const wchar_t* custom;
        std::wstring expected;
    } cases[] = {
        {false, 0, L"", login},
        {true, 2, L"  Anna  ", L"Anna"},
        {true, 2 + 256, L"Bob", L"Bob"}, // only the low byte counts
        {true, 7, L"Carl", L"unknown"},
    };
    for (const auto& c : cases) {
        // The load and the previous row leave a file behind, and the row without a file needs it
        // gone.
        fs::remove(path);
        if (c.file) {
            // Saved when this block ends, so the file is complete before the plugin loads.
            Stored<UserSettings> settings(path);
            settings.UserType = c.type;
            settings.CustomUser = c.custom;
        }
        // A name that no row expects, so a load that left the user alone cannot pass.
        plugin->setUserName(L"someone else");
        chooseEditEverything(*plugin, true);
        plugin->on_plugin_load(kHandle, 0, nullptr);
        loaded = true;
        EXPECT_EQ(plugin->currentUser().name, c.expected) << c.type;
        // Looked at before the unload, so the write belongs to the load. The first row is the
        // telling one, since it started without a file.
        EXPECT_TRUE(fs::exists(path)) << "the settings are written back";
        plugin->on_plugin_unload();
    }
    fs::remove(path);
}

TEST(PluginDefaults, KeptInTheDataFolderAcrossPluginObjects)
{
    // There is no fixture here, so the host state and the function bindings are set up by hand
    // before the plugin object is made.
    host::reset();
    resetHostApiForTests();
    bindHostApi(host::lookup);
    auto plugin = std::make_unique<TestablePlugin>();
    const std::wstring path = plugin->dataFolder() + L"default.cfg";
    // With an earlier file gone, the existence check after plugin.reset() can only be met by this
    // object's own write.
    fs::remove(path);
    EXPECT_EQ(plugin->defaultConfig().filePath(), path);
    EXPECT_EQ(plugin->currentUser().name, L"unknown");
    EXPECT_FALSE(plugin->currentUser().editEverything);
    plugin->defaultConfig().setDefault(DefaultConfig::topicStatuses, L"Closed");
    plugin.reset();
    ASSERT_TRUE(fs::exists(path)) << "the plugin's end writes the lists";

    plugin = std::make_unique<TestablePlugin>();
    EXPECT_EQ(plugin->defaultConfig().getDefault(DefaultConfig::topicStatuses), L"Closed");
    plugin.reset();
    // Destroying a plugin can write default.cfg, so the file is removed after the object, not
    // before.
    fs::remove(path);
}

TEST_F(LoadedPluginTest, LoadOpensAnEmptyDocumentWithTheDefaultLists)
{
    plugin->defaultConfig().setList(DefaultConfig::stages, {L"Design", L"Build"});
    plugin->defaultConfig().setDefault(DefaultConfig::stages, L"Build");
    plugin->defaultConfig().setDefault(DefaultConfig::labels, L"Fire");
    // The name, the modified mark and the tooltip mode are made dirty on purpose, so the checks
    // after the load show that it clears them.
    PluginTestAccess::documentName(*plugin) = L"C:\\old.bcf";
    PluginTestAccess::modified(*plugin) = true;
    PluginTestAccess::placingTooltip(*plugin) = true;
    load();

    ASSERT_NE(plugin->document(), nullptr);
    EXPECT_EQ(plugin->document()->valueLists[DefaultConfig::topicStatuses], kStatuses);
    EXPECT_EQ(plugin->document()->valueLists[DefaultConfig::stages], (Texts{L"Design", L"Build"}));
    EXPECT_EQ(plugin->document()->defaults[DefaultConfig::stages], L"Build");
    EXPECT_EQ(plugin->document()->defaults[DefaultConfig::labels], L"Fire");
    EXPECT_EQ(plugin->currentTopic(), nullptr);
    EXPECT_FALSE(plugin->isModified());
    EXPECT_FALSE(plugin->placingTooltip());
    EXPECT_EQ(plugin->documentName(), L"");

    // A new topic takes the document's defaults; the button counts it.
    host::state().texts["btn_topics"] = L"Topics";
    EXPECT_EQ(plugin->document()->newTopic()->Stage, L"Build");
    plugin->document()->newTopic();
    plugin->updateTopicsButton();
    // Two topics, because the newTopic call inside the expectation above counts as well.
    EXPECT_EQ(button(plugin->buttons().topics).text, L"Topics (2)");

    // Unloaded by hand so the test can see the document go; loaded is then cleared to match.
    plugin->on_plugin_unload();
    loaded = false;
    EXPECT_EQ(plugin->document(), nullptr);
    // The defaults live in the data folder and would reach later tests. resetList also restores
    // the default for stages, but leaves the one for labels alone, so that one is emptied
    // separately.
    plugin->defaultConfig().resetList(DefaultConfig::stages);
    plugin->defaultConfig().setDefault(DefaultConfig::labels, L"");
}

TEST_F(LoadedPluginTest, TheModifiedMarkReachesTheHostOnlyWithTopics)
{
    load();
    // Returns the save-related calls since the last look and empties the log, so each expectation
    // sees only the calls of the step before it.
    const auto hostFlags = [] {
        std::vector<std::string> calls;
        for (const auto& c : host::state().calls)
            if (c.name == "need_save_vlf" || c.name == "need_save_changes")
                calls.push_back(c.name + " " + wideToUtf8(c.args));
        host::state().calls.clear();
        return calls;
    };
    // Drops what the load itself logged.
    host::state().calls.clear();
    plugin->setDataModified(true);
    EXPECT_EQ(hostFlags(), std::vector<std::string>{});
    EXPECT_FALSE(plugin->isModified()) << "frozen while the document is empty";

    plugin->document()->newTopic();
    plugin->setDataModified(true);
    EXPECT_EQ(hostFlags(), std::vector<std::string>{"need_save_changes 7, 1"});
    EXPECT_TRUE(plugin->isModified());
    // Once house.vlf is the model file, the mark goes out through need_save_vlf instead of
    // need_save_changes. The last argument is the mark itself, 0 for cleared.
    host::state().modelFiles = {L"C:\\m\\house.vlf"};
    plugin->setDataModified(false);
    EXPECT_EQ(hostFlags(), std::vector<std::string>{"need_save_vlf 7, 0"});
    EXPECT_FALSE(plugin->isModified());
}

TEST_F(LoadedPluginTest, EditLocksFollowTheAuthors)
{
    load();
    // Set after the load, because loading takes the user from user.cfg and would overwrite it.
    plugin->setUserName(L"anna");
    // A topic is free only if its author and the authors of its comments are the user. A comment
    // is free only if it and those after it are the user's: with anna, bob, anna the first is
    // locked although it is her own, because bob wrote after it. Edit everything lifts both rules.
    const struct {
        const wchar_t* topicAuthor;
        std::vector<const wchar_t*> commentAuthors;
        bool editEverything;
        bool topicLocked;
        std::vector<bool> commentsLocked;
    } cases[] = {
        {L"anna", {}, false, false, {}},
        {L"bob", {}, false, true, {}},
        {L"Anna", {}, false, true, {}},                                  // names differ in case
        {L"bob", {L"bob", L"anna"}, false, true, {true, false}},         // the last word is the user's
        {L"anna", {L"bob", L"anna"}, false, true, {true, false}},        // an earlier comment by another
        {L"anna", {L"anna", L"bob", L"anna"}, false, true, {true, true, false}},
        {L"anna", {L"anna", L"anna"}, false, false, {false, false}},
        {L"anna", {L"ANNA"}, false, true, {true}},
        {L"bob", {L"bob", L"carl"}, true, false, {false, false}},
    };
    // The setting holds for the whole plugin, not for a topic, so the rows are run in two passes,
    // each on a fresh document.
    for (const bool everything : {false, true}) {
        chooseEditEverything(*plugin, everything);
        plugin->openCommentFile(L"");
        for (const auto& c : cases) {
            if (c.editEverything != everything)
                continue;
            Topic* topic = plugin->document()->newTopic();
            topic->CreationAuthor = c.topicAuthor;
            topic->locked = !c.topicLocked; // every flag is replaced
            for (const wchar_t* author : c.commentAuthors) {
                Comment* comment = plugin->document()->newComment(topic);
                comment->Author = author;
                comment->locked = true;
            }
        }
        plugin->updateEditLocks();
        // Counts only the rows of this pass, in the order their topics were created; the table's
        // own index would not match topicAt.
        int32_t t = 0;
        for (const auto& c : cases) {
            if (c.editEverything != everything)
                continue;
            const Topic* topic = plugin->document()->topicAt(static_cast<size_t>(t++));
            EXPECT_EQ(topic->locked, c.topicLocked) << wideToUtf8(c.topicAuthor) << " " << t;
            std::vector<bool> locks;
            for (const auto& comment : topic->comments)
                locks.push_back(comment->locked);
            EXPECT_EQ(locks, c.commentsLocked) << wideToUtf8(c.topicAuthor) << " " << t;
        }
    }

    // Another user: the same document locks the other way round.
    chooseEditEverything(*plugin, false);
    plugin->openCommentFile(L"");
    Topic* topic = plugin->document()->newTopic();
    topic->CreationAuthor = L"anna";
    plugin->document()->newComment(topic)->Author = L"anna";
    plugin->updateEditLocks();
    EXPECT_FALSE(topic->locked);
    // The locks are flags stored in the topic and its comments, so they are worked out again after
    // the user changes.
    plugin->setUserName(L"bob");
    plugin->updateEditLocks();
    EXPECT_TRUE(topic->locked);
    EXPECT_TRUE(topic->comments[0]->locked);
}
