// Which commands of the topics window are available, and the comment of a
// comments-grid row.
#include "Png_fixture.h"

#include "gui/window/Gui_topics_availability.h"

#include "model/Comments.h"
#include "model/Topic.h"
#include "model/Viewpoint.h"
#include "platform/vcl/Memory_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {


// As "1" and "0" in the order of the fields, so that a table row reads at once.
std::string flags(const CommandAvailability& a)
{
    std::string s;
    for (bool b : {a.buttonRemoveTopic, a.buttonMenuRemoveTopic, a.buttonAddComment, a.buttonRemoveComment,
                   a.buttonGotoView, a.buttonMenuGotoView, a.buttonReplaceView, a.buttonMenuReplaceView,
                   a.buttonTooltip, a.buttonMenuTooltip, a.buttonExportExcel, a.buttonShowDocuments,
                   a.buttonEditSnapshot})
        s += b ? '1' : '0';
    return s;
}

// A topic in an open container with three comments: Ann's with a view and
// its picture, Bob's with a view and its picture, and Ann's locked one
// without a view.
class TopicCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = std::make_unique<VLCommentFile>(L"", L"");
        topic = file->newTopic();
        const wchar_t* authors[] = {L"ann", L"bob", L"ann"};
        for (int i = 0; i < 3; ++i) {
            comments[i] = file->newComment(topic);
            comments[i]->Author = authors[i];
        }
        comments[0]->setViewpoint(new Viewpoint(L"11111111-2222-4333-8444-555555555555", 0, FileFormat::none), *topic);
        comments[1]->setViewpoint(new Viewpoint(L"99999999-2222-4333-8444-555555555555", 0, FileFormat::none), *topic);
        const std::string picture = tinyPng('c');
        const std::vector<uint8_t> pictureBytes(picture.begin(), picture.end());
        for (int i = 0; i < 2; ++i)
            comments[i]->viewpoint()->Snapshot = std::make_unique<vcl::MemoryStream>(pictureBytes);
        comments[2]->locked = true;
    }
    void TearDown() override
    {
        file.reset();
    }

    std::unique_ptr<CommentFile> file;
    Topic* topic = nullptr;
    Comment* comments[3] = {};
};

} // namespace

TEST_F(TopicCommands, CommentAtTakesTheGridsRowOrTheGivenOne)
{
    struct Case {
        bool withTopic;
        int row, currentRow;
        int expected; // index into comments, -1 for none
    };
    const Case cases[] = {
        {false, 0, 0, -1}, {true, -1, 1, 1}, {true, -1, -1, -1}, {true, 2, 0, 2},
        {true, 3, 0, -1},  {true, -2, 0, -1}, {true, 0, 5, 0},
    };
    for (const Case& c : cases) {
        Comment* expected = c.expected < 0 ? nullptr : comments[c.expected];
        EXPECT_EQ(commentAt(c.withTopic ? topic : nullptr, c.row, c.currentRow), expected)
            << "row " << c.row << ", current row " << c.currentRow;
    }
}

// Flags in the order: remove topic, its menu item; add comment; remove
// comment; go to view, its menu item; replace view, its menu item; label,
// its menu item; Excel export; documents; snapshot editor.
TEST_F(TopicCommands, AvailabilityFollowsTopicModelRowAndAuthor)
{
    struct Case {
        const char* what;
        bool withTopic, locked, model;
        int current;  // the topic's current comment, -1 for none
        const wchar_t* user;
        bool administrator;
        const char* expected;
    };
    const Case cases[] = {
        {"no topic", false, false, true, 0, L"ann", true, "0000000000000"},
        {"own comment with a view", true, false, true, 0, L"ann", false, "1111111111111"},
        {"no model: the tool bar's view commands only", true, false, false, 0, L"ann", false, "1111010101111"},
        {"locked topic", true, true, true, 0, L"ann", false, "0011110000111"},
        {"another author's comment", true, false, true, 1, L"ann", false, "1111111111110"},
        {"another author's comment, administrator", true, false, true, 1, L"ann", true, "1111111111111"},
        {"the user's name differs in case only", true, false, true, 0, L"Ann", false, "1111111111110"},
        // The picture shown then is the topic's, not the current comment's:
        // the comment is the target, so there is nothing of its own to annotate.
        {"locked comment without a view", true, false, true, 2, L"ann", false, "1110111111110"},
        {"no current comment", true, false, true, -1, L"ann", false, "1110111111101"},
        {"no current comment, another user", true, false, true, -1, L"bob", false, "1110111111100"},
        {"a view without a picture", true, false, true, 0, L"ann", true, "1111111111110"},
    };
    for (const Case& c : cases) {
        const bool pictureless = std::string(c.what) == "a view without a picture";
        for (int i = 0; i < 2; ++i)
            if (pictureless)
                comments[i]->viewpoint()->Snapshot.reset();
        topic->locked = c.locked;
        topic->setCurrentComment(c.current < 0 ? nullptr : comments[c.current]);
        CommandState state;
        state.topic = c.withTopic ? topic : nullptr;
        state.modelLoaded = c.model;
        state.userName = c.user;
        state.administrator = c.administrator;
        EXPECT_EQ(flags(availableCommands(state)), c.expected) << c.what;
    }
}
