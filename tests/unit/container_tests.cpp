// The topic container: topics and comments, shared viewpoints, pictures and
// view states, working folders, sorting and the body of comments.xml.
#include "Host.h"
#include "Png_fixture.h"
#include "Topic_fixture.h"
#include "unit/Language_keys.h"
#include "unit/Scripted_ui.h"

#include "framework/Helpfunctions.h"
#include "framework/Host_api.h"
#include "framework/Import_report.h"
#include "framework/Ks_plugin_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Built with the handle of the running test executable, since GetModuleHandleW(nullptr) names the
// process's own module, so no separate DLL is needed. The constructor also sets g_plugin, so code
// that reaches the plugin through that global finds this object from the moment it exists.
class TestPlugin : public vcl_ks::PluginBase {
public:
    TestPlugin() : vcl_ks::PluginBase(GetModuleHandleW(nullptr), L"test.dll") { g_plugin = this; }
};

// A loaded plugin object (for the data folder and texts), a stand-in host
// with the container's folder text, and the container the topics reach.
class Container : public GdiplusTest {
protected:
    void SetUp() override
    {
        host::reset();
        resetHostApiForTests();
        bindHostApi(host::lookup);
        host::state().texts["text.previewedDocuments"] = L"Previewed documents";
        plugin = std::make_unique<TestPlugin>();
        plugin->on_plugin_load(1, 0, nullptr);
        file = std::make_unique<VLCommentFile>(L"", plugin->dataFolder());
    }
    // Takes things down in the reverse order of SetUp: the container goes while the plugin is
    // still loaded, then the plugin is told to unload, and then the object itself goes.
    void TearDown() override
    {
        file.reset();
        plugin->on_plugin_unload();
        plugin.reset();
    }

    // Adds a topic at the end of the list and sets its title. The container owns the topic, so the
    // returned pointer is borrowed and ends with deleteTopic, removeTopicsOfOrigin, replaceTopic
    // or the container itself.
    Topic* topicWith(const std::wstring& title)
    {
        Topic* topic = file->newTopic();
        topic->Title = title;
        return topic;
    }

    // Copies the bytes into a new stream that the caller owns. An empty vector gives a stream
    // without content, which is not the same as a null stream: setSnapshot takes null as the order
    // to remove the picture.
    static std::unique_ptr<vcl::MemoryStream> streamOf(const std::vector<uint8_t>& bytes)
    {
        return std::make_unique<vcl::MemoryStream>(bytes);
    }

    // Declared before the container, so that even without TearDown the members would be destroyed
    // in the right order, the container first.
    std::unique_ptr<TestPlugin> plugin;
    std::unique_ptr<VLCommentFile> file;
    // Tests that expect silence check that its list of boxes is still empty after the call.
    ScriptedUi ui;
};

// Tells whether the key is among those recorded by askedKeys. The list is kept in a local vector,
// so both iterators of the search belong to one sequence.
bool asked(const std::string& key)
{
    const std::vector<std::string> keys = askedKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Removes every trailing backslash, so that two spellings of one folder compare equal, such as
// "C:\a\" and "C:\a". An empty string stays empty.
std::wstring withoutSlash(std::wstring folder)
{
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// Gives the titles in list order. The place in the list and the Index field are separate things,
// so tests check this together with indexes().
std::vector<std::wstring> titles(const CommentFile& file)
{
    std::vector<std::wstring> result;
    for (int32_t i = 0; i < file.topicCount(); ++i)
        result.push_back(file.topicAt(static_cast<size_t>(i))->Title);
    return result;
}

// Gives the Index values as stored, in list order. They may have gaps, repeat or be -1, because
// the container renumbers them in sortTopics but not on deletion.
std::vector<int32_t> indexes(const CommentFile& file)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < file.topicCount(); ++i)
        result.push_back(file.topicAt(static_cast<size_t>(i))->Index);
    return result;
}

} // namespace

// Follows one topic from its creation with the default values, through look-ups that must stay in
// range, to the deletion of comments and of a neighbouring topic.
TEST_F(Container, NewTopicsAndCommentsAndTheirLookUps)
{
    // The first four places are status, type, stage and priority. The fifth is the label default,
    // which a new topic does not take: its Labels are expected to be empty.
    file->defaults = {L"Open", L"Issue", L"Design", L"High", L"label", L"", L""};
    // Read before anything is created, so the topic's and the comment's dates can be compared with
    // it. The tolerance below is 1.0 / 24 of a day, which is one hour.
    const vcl::TDateTime before = vcl::now();
    Topic* topic = file->newTopic();
    EXPECT_EQ(topic->TopicStatus, L"Open");
    EXPECT_EQ(topic->TopicType, L"Issue");
    EXPECT_EQ(topic->Stage, L"Design");
    EXPECT_EQ(topic->Priority, L"High");
    EXPECT_TRUE(topic->Labels.empty());
    // A new topic has no place number yet. -1 stays until a caller sets Index or a sort numbers
    // the list.
    EXPECT_EQ(topic->Index, -1);
    // 36 characters are 32 hexadecimal digits and four hyphens. The next checks rule out braces
    // and capital letters.
    EXPECT_EQ(topic->Guid.size(), 36u);
    EXPECT_EQ(topic->Guid.text().find_first_of(L"{}"), std::wstring::npos);
    EXPECT_TRUE(std::none_of(topic->Guid.begin(), topic->Guid.end(), [](wchar_t c) { return c >= L'A' && c <= L'Z'; }));
    EXPECT_NEAR(topic->CreationDate, before, 1.0 / 24);

    // The stored GUID is in small letters, so finding the topic by the capital form proves that
    // the look-up ignores letter case.
    std::wstring upper = topic->Guid;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    EXPECT_EQ(file->topicByGuid(upper), topic);
    EXPECT_EQ(file->topicByGuid(L"no such guid"), nullptr);
    EXPECT_EQ(file->topicAt(0), topic);
    EXPECT_EQ(file->topicAt(1), nullptr);
    // -1 as size_t is the largest value the type can hold, so the range check must hold without
    // adding to the position. Callers that turn a negative int32_t into a position get null.
    EXPECT_EQ(file->topicAt(static_cast<size_t>(-1)), nullptr);
    EXPECT_TRUE(file->containsTopic(topic));

    Comment* first = file->newComment(topic);
    Comment* second = file->newComment(topic);
    EXPECT_EQ(first->TopicGuid, topic->Guid);
    EXPECT_NE(first->Guid, second->Guid);
    EXPECT_NEAR(first->Date, before, 1.0 / 24);
    EXPECT_EQ(topic->commentAt(1), second);
    EXPECT_EQ(topic->commentAt(2), nullptr);
    // Without a topic there is nothing to hold the comment, so none is made and the caller gets
    // null.
    EXPECT_EQ(file->newComment(nullptr), nullptr);

    // The second comment is made current and the first is deleted, which shows that a deletion
    // clears the current comment even when another one was removed. Callers have to choose a
    // current comment again.
    topic->setCurrentComment(second);
    EXPECT_TRUE(file->deleteComment(topic, first));
    EXPECT_EQ(topic->currentComment(), nullptr) << "whichever comment was current";
    EXPECT_EQ(topic->comments.size(), 1u);

    // Deleting the second of three keeps the others' Index values.
    Topic* a = topicWith(L"a");
    Topic* b = topicWith(L"b");
    a->Index = 1;
    b->Index = 2;
    topic->Index = 0;
    EXPECT_TRUE(file->deleteTopic(a));
    // The topic with Index 1 is gone and the others keep 0 and 2, so the gap stays. Code that uses
    // Index as a place in the list would go wrong here.
    EXPECT_EQ(indexes(*file), (std::vector<int32_t>{0, 2}));
}

// Topics whose GUID changes after they are in the container (an import gives
// a topic its folder's GUID, a reading moves one topic in place of another)
// are found under the new GUID and no longer under the old one; of two
// topics of one GUID the first in list order is found.
TEST_F(Container, LookUpsFollowGuidChanges)
{
    Topic* a = file->newTopic();
    Topic* b = file->newTopic();
    // A copy, because the topic's own GUID is changed next and the old value is needed to show
    // that it no longer finds anything.
    const Guid firstOfA = a->Guid;
    ASSERT_EQ(file->topicByGuid(firstOfA), a);

    a->Guid = L"11111111-2222-4333-8444-555555555555";
    EXPECT_EQ(file->topicByGuid(L"11111111-2222-4333-8444-555555555555"), a);
    // The same question a second time: the first look-up may have to find the moved GUID anew, and
    // the answer must not change once it has.
    EXPECT_EQ(file->topicByGuid(L"11111111-2222-4333-8444-555555555555"), a) << "found through the index";
    EXPECT_EQ(file->topicByGuid(firstOfA), nullptr);

    b->Guid = L"11111111-2222-4333-8444-555555555555";
    EXPECT_EQ(file->topicByGuid(L"11111111-2222-4333-8444-555555555555"), a);
    // When a takes its first GUID back, the shared one must lead to b. An index that remembered a
    // alone for that GUID would now answer null or the wrong topic.
    a->Guid = firstOfA;
    EXPECT_EQ(file->topicByGuid(L"11111111-2222-4333-8444-555555555555"), b);
    EXPECT_EQ(file->topicByGuid(firstOfA), a);

    // A topic taken out is no longer found, whatever GUID it takes, and it
    // outlives the container that held it.
    std::unique_ptr<Topic> taken;
    {
        VLCommentFile other(L"", plugin->dataFolder());
        Topic* moving = other.newTopic();
        ASSERT_EQ(other.topicByGuid(moving->Guid), moving);
        // takeTopic hands ownership to a pointer declared outside this block, so the topic lives
        // on when the container is destroyed at the block's end.
        taken = other.takeTopic(moving);
        taken->Guid = L"99999999-2222-4333-8444-555555555555";
        EXPECT_EQ(other.topicByGuid(L"99999999-2222-4333-8444-555555555555"), nullptr);
    }
    // The container that held this topic no longer exists. Changing the GUID must therefore not
    // reach back into it, so taking a topic out has to cut every tie.
    taken->Guid = L"88888888-2222-4333-8444-555555555555";
    // The new topic takes b's place, the second in the list, and b is freed, so b must not be used
    // after this call. The old topic's GUID goes with it.
    file->replaceTopic(b, std::move(taken));
    EXPECT_EQ(file->topicByGuid(L"88888888-2222-4333-8444-555555555555"), file->topicAt(1));
    EXPECT_EQ(file->topicByGuid(L"11111111-2222-4333-8444-555555555555"), nullptr);
}

// The container must recognise its own topics and comments by address before it frees anything. A
// wrong pointer gives false and leaves the list as it was.
TEST_F(Container, DeletingWhatItDoesNotHoldIsRefused)
{
    Topic* held = topicWith(L"held");
    Comment* comment = file->newComment(held);
    // Lives on the stack, so freeing it would corrupt memory. A refusal is the one acceptable
    // answer to a request to delete it.
    Topic outside;
    outside.Guid = L"outside";
    auto stray = std::make_unique<Comment>();

    EXPECT_FALSE(file->deleteTopic(&outside));
    EXPECT_FALSE(file->deleteTopic(nullptr));
    EXPECT_FALSE(file->deleteComment(held, stray.get()));
    EXPECT_FALSE(file->deleteComment(&outside, comment)) << "a topic of another container";
    EXPECT_FALSE(file->deleteComment(held, nullptr));
    EXPECT_EQ(held->comments.size(), 1u);

    EXPECT_TRUE(file->deleteComment(held, comment));
    // The pointer is stale here and serves as a bare address: the container may compare it with
    // what it holds but must not read through it.
    EXPECT_FALSE(file->deleteComment(held, comment)) << "a second delete is no double free";
    EXPECT_TRUE(file->deleteTopic(held));
    EXPECT_FALSE(file->deleteTopic(held));
    EXPECT_EQ(file->topicCount(), 0);
}

// Topics with one origin number are removed wherever they stand, and the order of the rest is
// kept.
TEST_F(Container, TopicsOfAnOriginGoTogether)
{
    const uint64_t sibling = 77;
    const struct {
        const wchar_t* title;
        uint64_t origin;
    } topics[] = {{L"user", 0}, {L"m1", sibling}, {L"m2", sibling}, {L"other", 5}, {L"m3", sibling}};
    // Two matching topics stand side by side and a third stands last. A removal loop that steps
    // forward after erasing would skip m2, and one that stops at the first other topic would miss
    // m3.
    for (const auto& t : topics) {
        Topic* topic = topicWith(t.title);
        topic->originPluginId = t.origin;
        file->setSnapshot(topic, streamOf({1, 2, 3}));
    }
    // Copied now, because the topic it belongs to is freed by the next call.
    const std::wstring removedGuid = file->topicAt(1)->Guid;
    file->removeTopicsOfOrigin(sibling);
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"user", L"other"}));

    Topic probe;
    probe.Guid = removedGuid;
    EXPECT_EQ(file->snapshotStream(&probe), nullptr) << "their pictures go with them";
    EXPECT_NE(file->snapshotStream(file->topicAt(0)), nullptr);
}

// Viewpoints are owned by the topic and counted by links: the topic's main link and the links of
// its comments. The steps below trace the count of the first one as 2, 3, 2, 1 and then deletion.
TEST_F(Container, AViewpointSharedByTopicAndCommentsLivesUntilItsLastLink)
{
    Topic* topic = topicWith(L"t");
    Comment* first = file->newComment(topic);
    Comment* second = file->newComment(topic);

    // Made with plain new because the topic takes ownership when a viewpoint is linked or added.
    // From then on the test must not delete them.
    auto* main = new Viewpoint(0, FileFormat());
    auto* other = new Viewpoint(0, FileFormat());
    auto* third = new Viewpoint(0, FileFormat());
    EXPECT_EQ(topic->setViewpoint(main), main);
    EXPECT_EQ(first->setViewpoint(main, *topic), main);
    EXPECT_EQ(second->setViewpoint(other, *topic), other);
    // With false the viewpoint joins the topic's list without a counted link. It stays there with
    // a count of zero, and the link made by a comment later brings the count to 1.
    EXPECT_TRUE(topic->addViewpoint(third, false));
    EXPECT_EQ(main->referenceCount(), 2);
    // Index is the place in the topic's list: 0, 1 and 2 in the order in which the viewpoints
    // arrived.
    EXPECT_EQ(main->Index, 0);
    EXPECT_EQ(other->Index, 1);
    EXPECT_EQ(third->Index, 2);
    EXPECT_EQ(topic->viewpoints().size(), 3u);
    EXPECT_EQ(topic->viewpointByGuid(other->Guid), other);
    std::wstring upper = other->Guid;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    EXPECT_EQ(topic->viewpointByGuid(upper), other) << "GUIDs compare without regard to letter case";

    // A second add of a GUID already there takes nothing but still counts.
    EXPECT_FALSE(topic->addViewpoint(main, true));
    EXPECT_EQ(main->referenceCount(), 3);
    // False means that the viewpoint is still there: the call took away one link, from 3 to 2, and
    // did not delete it. True is the answer when the last link goes.
    EXPECT_FALSE(topic->removeViewpoint(main));
    EXPECT_EQ(main->referenceCount(), 2);

    // The comment lets go: the topic keeps it with one link.
    EXPECT_TRUE(file->deleteComment(topic, first));
    EXPECT_EQ(main->referenceCount(), 1);
    EXPECT_EQ(topic->viewpoint(), main);

    // The topic lets go: it is deleted and the later ones move up.
    EXPECT_EQ(topic->setViewpoint(nullptr), nullptr);
    // The main viewpoint left place 0, so the other two move from 1 and 2 to 0 and 1.
    EXPECT_EQ(topic->viewpoints().size(), 2u);
    EXPECT_EQ(other->Index, 0);
    EXPECT_EQ(third->Index, 1);

    // Re-linking a comment releases its old viewpoint.
    EXPECT_EQ(second->setViewpoint(third, *topic), third);
    EXPECT_EQ(topic->viewpointByGuid(other->Guid) == nullptr, true) << "its only link went";
    EXPECT_EQ(third->Index, 0);
    EXPECT_EQ(third->referenceCount(), 1);
}

// A comment holds a plain pointer to a viewpoint that the topic owns, so the topic must clear that
// pointer when it deletes the viewpoint. Otherwise the comment's next picture call would use freed
// memory.
TEST_F(Container, NoLinkOutlivesADeletedViewpoint)
{
    Topic* topic = topicWith(L"t");
    Comment* comment = file->newComment(topic);
    auto* viewpoint = new Viewpoint(0, FileFormat());
    // Added without a counted link, so the comment's link in the next line makes the count 1. One
    // removal then brings it to zero.
    topic->addViewpoint(viewpoint, false);
    comment->setViewpoint(viewpoint, *topic);
    // The topic is told to let go while the comment still links it.
    EXPECT_TRUE(topic->removeViewpoint(viewpoint)) << "the comment's one reference was the last";
    EXPECT_EQ(comment->viewpoint(), nullptr);
    EXPECT_FALSE(comment->setSnapshot(streamOf({1}))) << "a comment without viewpoint refuses a picture";
    EXPECT_TRUE(file->deleteComment(topic, comment));
}

// Follows the two places a topic's picture can come from, the container's store and the main
// viewpoint, and the preview cached on the topic. Whatever changes the picture must drop that
// preview, or an old image would be shown.
TEST_F(Container, SnapshotsAndTheirPreviews)
{
    Topic* topic = topicWith(L"t");
    EXPECT_EQ(file->snapshotBitmap(topic, 60), nullptr) << "no snapshot, no preview";
    EXPECT_EQ(file->snapshotBitmap(nullptr, 60), nullptr);

    file->setSnapshot(topic, streamOf(makePng(40, 30)));
    vcl::MemoryStream* stored = file->snapshotStream(topic);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(topic->snapshot(), stored) << "the container's picture of a topic without main viewpoint";
    png::PngImage* preview = file->snapshotBitmap(topic, 60);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->height(), 60);
    // The width follows from the height asked for: 60 * 40 / 30 = 80.
    EXPECT_EQ(preview->width(), 80);
    // The height counts only when the preview is made. To get another size, the picture has to be
    // set again first.
    EXPECT_EQ(file->snapshotBitmap(topic, 120), preview) << "the cached preview, whatever height";

    // Handing back the stream it holds frees nothing.
    const std::vector<uint8_t> bytes = stored->bytes();
    // Wraps a pointer the container already owns, so for a moment there are two owners. The
    // container must notice that it is its own stream and let the new owner go without freeing.
    // The copy of the bytes taken above shows that the content survived.
    file->setSnapshot(topic, std::unique_ptr<vcl::MemoryStream>(stored));
    ASSERT_EQ(file->snapshotStream(topic), stored);
    EXPECT_EQ(stored->bytes(), bytes);
    Topic* other = topicWith(L"other");
    // The same stream offered for another topic is refused, again without freeing it. Storing it
    // twice would lead to two frees later on.
    file->setSnapshot(other, std::unique_ptr<vcl::MemoryStream>(stored));
    EXPECT_EQ(file->snapshotStream(other), nullptr) << "one stream is never stored twice";
    EXPECT_EQ(file->snapshotStream(topic), stored);

    // A new picture drops the preview; so does a null one, which removes the picture.
    file->setSnapshot(topic, streamOf(makePng(45, 20)));
    EXPECT_EQ(topic->previewImage, nullptr);
    preview = file->snapshotBitmap(topic, 7);
    ASSERT_NE(preview, nullptr);
    // 7 * 45 is 315, and 315 / 20 is 15.75, which whole-number division cuts to 15. Rounding would
    // give 16.
    EXPECT_EQ(preview->width(), 15) << "7 * 45 / 20 in whole numbers";
    file->setSnapshot(topic, nullptr);
    EXPECT_EQ(file->snapshotStream(topic), nullptr);
    EXPECT_EQ(topic->previewImage, nullptr);

    // Pictures that cannot give a preview give none.
    const std::vector<std::vector<uint8_t>> unusable = {
        pngHeaderOnly(10, 0), pngHeaderOnly(0, 10), {'n', 'o', 't', ' ', 'p', 'n', 'g'}, {}};
    // The first picture has no height, which the width is divided by, the second no width, the
    // third is no PNG and the last is empty. Each has to end in a null preview and not in a
    // failure.
    for (const auto& picture : unusable) {
        file->setSnapshot(topic, streamOf(picture));
        EXPECT_EQ(file->snapshotBitmap(topic, 60), nullptr);
    }
    file->setSnapshot(topic, streamOf(makePng(40, 30)));
    // The picture is good here, so the height of 0 alone is the reason for the null.
    EXPECT_EQ(file->snapshotBitmap(topic, 0), nullptr);

    // The main viewpoint's picture comes first; changing the viewpoint drops the preview.
    ASSERT_NE(file->snapshotBitmap(topic, 30), nullptr);
    auto* viewpoint = new Viewpoint(streamOf(makePng(10, 10)), 0, FileFormat());
    topic->setViewpoint(viewpoint);
    EXPECT_EQ(topic->previewImage, nullptr);
    EXPECT_EQ(topic->snapshot(), viewpoint->Snapshot.get());
    preview = file->snapshotBitmap(topic, 30);
    ASSERT_NE(preview, nullptr);
    // The viewpoint's picture is square, so 30 high gives 30 wide. The container's 40 by 30
    // picture would have given 40, so the width tells which one was used.
    EXPECT_EQ(preview->width(), 30);

    // Takes the container's own picture away by GUID. A GUID without a picture, as in the last
    // call, is quietly accepted.
    file->removeSnapshot(topic->Guid);
    EXPECT_EQ(file->snapshotStream(topic), nullptr);
    file->removeSnapshot(L"nothing there");
}

// View states are byte blocks with shared ownership, kept per topic. Replacing them must put a new
// block in place and never write into the old one, because a comment may still hold it.
TEST_F(Container, ViewStatesByTopic)
{
    Topic* topic = topicWith(L"t");
    EXPECT_EQ(file->viewStateBytes(topic), nullptr);
    file->setViewStateBytes(topic, std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2}));
    const std::vector<uint8_t>* stored = file->viewStateBytes(topic);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, (std::vector<uint8_t>{1, 2}));
    // Hands the container the block it already holds. The address and the content must stay the
    // same, so the old block must not be let go before the new one is taken.
    file->setViewStateBytes(topic, file->sharedViewStateBytes(topic));
    EXPECT_EQ(file->viewStateBytes(topic), stored);
    EXPECT_EQ(*stored, (std::vector<uint8_t>{1, 2}));
    // A comment that shares them keeps them when the topic's are replaced.
    Comment* comment = file->newComment(topic);
    comment->viewStateBytes = file->sharedViewStateBytes(topic);
    file->setViewStateBytes(topic, std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{3}));
    EXPECT_EQ(*file->viewStateBytes(topic), std::vector<uint8_t>{3});
    EXPECT_EQ(*comment->viewStateBytes, (std::vector<uint8_t>{1, 2}));
    file->setViewStateBytes(topic, nullptr);
    EXPECT_EQ(file->viewStateBytes(topic), nullptr);
    // Without a topic there is no key to store under, so the bytes are dropped and the look-up
    // with null gives null.
    file->setViewStateBytes(nullptr, std::make_unique<std::vector<uint8_t>>(1));
    EXPECT_EQ(file->viewStateBytes(nullptr), nullptr);
}

// The first edit moves the picture taken with the view aside as the original, and later edits
// replace the edited picture alone. The byte values 1, 2 and 3 stand for the original and two
// edits.
TEST_F(Container, EditedCommentPicturesKeepTheUneditedOne)
{
    Topic* topic = topicWith(L"t");
    Comment* comment = file->newComment(topic);
    EXPECT_FALSE(comment->setSnapshot(streamOf({9}))) << "no viewpoint: nothing to edit";
    EXPECT_FALSE(comment->setOriginalSnapshot(streamOf({9})));
    EXPECT_EQ(comment->snapshotOrOriginal(), nullptr);

    auto* viewpoint = new Viewpoint(streamOf({1}), 0, FileFormat());
    // Remembered as an address, so the checks can show that the very same stream becomes the
    // original and is not copied.
    vcl::MemoryStream* taken = viewpoint->Snapshot.get();
    comment->setViewpoint(viewpoint, *topic);
    EXPECT_EQ(comment->originalSnapshot(), nullptr);

    EXPECT_TRUE(comment->setSnapshot(streamOf({2})));
    EXPECT_EQ(comment->originalSnapshot(), taken) << "the picture taken with the view";
    // The file name of the original is made in the same step and built from the viewpoint's GUID.
    EXPECT_EQ(viewpoint->OriginalSnapshotFileName, L"org_snapshot_" + viewpoint->Guid + L".png");
    EXPECT_EQ(comment->snapshot()->bytes(), std::vector<uint8_t>{2});

    // An original exists by now, so the picture with byte 2 is simply replaced. If it were moved
    // aside too, the picture taken with the view would be lost.
    EXPECT_TRUE(comment->setSnapshot(streamOf({3})));
    EXPECT_EQ(comment->originalSnapshot(), taken);
    EXPECT_EQ(comment->snapshot()->bytes(), std::vector<uint8_t>{3});
    topic->setCurrentComment(comment);
    EXPECT_EQ(topic->currentCommentOriginalSnapshot(), taken);
    EXPECT_EQ(topic->firstCommentOriginalSnapshot(), taken);

    // Streams the viewpoint holds are not taken again.
    vcl::MemoryStream* current = comment->snapshot();
    // False says that nothing was taken. The stream still belongs to the viewpoint, so the
    // temporary owner must give it up without freeing it, which the byte checks below confirm.
    EXPECT_FALSE(comment->setSnapshot(std::unique_ptr<vcl::MemoryStream>(current)));
    EXPECT_FALSE(comment->setOriginalSnapshot(std::unique_ptr<vcl::MemoryStream>(taken)));
    EXPECT_EQ(comment->snapshot()->bytes(), std::vector<uint8_t>{3});
    EXPECT_EQ(comment->originalSnapshot()->bytes(), std::vector<uint8_t>{1});

    comment->setSnapshot(nullptr);
    // Without an edited picture the original is the one given back.
    EXPECT_EQ(comment->snapshotOrOriginal(), taken);
}

// The search goes through the topics in list order and passes over references whose GUIDs the
// caller names, so a caller can ask whether anybody else still uses a document.
TEST_F(Container, InternalDocumentsAreFoundByNameOutsideTheGivenReferences)
{
    Topic* a = topicWith(L"a");
    Topic* b = topicWith(L"b");
    Comment* c = file->newComment(a);
    c->DocumentReferences = {internalReference()};
    b->DocumentReferences = {internalReference(), externalReference()};
    // Each reference has a GUID of its own although both share one file name. Excluding this one
    // makes the search go on to b.
    const std::wstring commentGuid = c->DocumentReferences[0].Guid;

    EXPECT_EQ(file->findInternalDocument(L"Documents\\plan.pdf", {}), &c->DocumentReferences[0])
        << "a's comment comes before b";
    EXPECT_EQ(file->findInternalDocument(L"Documents\\plan.pdf", {commentGuid}), &b->DocumentReferences[0]);
    EXPECT_EQ(file->findInternalDocument(L"documents\\plan.pdf", {}), nullptr) << "exact names only";
    EXPECT_EQ(file->findInternalDocument(L"Documents\\plan.pdf", {commentGuid, b->DocumentReferences[0].Guid}),
              nullptr);
}

// --- Working folders -----------------------------------------------------------

TEST(ContainerFolders, OnlyOwnSubfoldersOfTheDataFolder)
{
    const std::wstring data = L"C:\\Users\\u\\AppData\\Local\\Vistrel\\plugins\\remarkon\\";
    // One row gives the data folder, the container's path, the host's folder text and the two
    // names expected below the data folder. The rows hold pointers into the string above, which
    // must not change while they are in use.
    const struct {
        const wchar_t* dataFolder;
        const wchar_t* path;
        const wchar_t* text;
        const wchar_t* working;
        const wchar_t* previewed;
    } cases[] = {
        {data.c_str(), L"C:\\models\\house.ifc", L"Previewed documents", L"house.ifc\\",
         L"house.ifc - Previewed documents\\"},
        {data.c_str(), L"", L"Previewed documents", L"", L"Previewed documents\\"},
        {data.c_str(), L"D:house.ifc", L"Docs", L"house.ifc\\", L"house.ifc - Docs\\"},
        {data.c_str(), L"C:/models/house.ifc", L"Docs", L"house.ifc\\", L"house.ifc - Docs\\"},
        // The host has no text: never the data folder itself.
        {data.c_str(), L"", L"", L"", L""},
        {data.c_str(), L"", L"  ", L"", L""},
        {data.c_str(), L"C:\\models\\house.ifc", L"", L"house.ifc\\", L"house.ifc - \\"},
        // Texts that would lead elsewhere.
        {data.c_str(), L"", L"..", L"", L""},
        {data.c_str(), L"", L"..\\..\\Documents", L"", L""},
        {data.c_str(), L"", L"a/b", L"", L""},
        {data.c_str(), L"C:\\models\\", L"Docs", L"", L""},
        {data.c_str(), L"C:\\models\\..", L"Docs", L"", L""},
        {data.c_str(), L"C:", L"Docs", L"", L""},
        {L"", L"C:\\models\\house.ifc", L"Docs", L"", L""},
    };
    for (const auto& c : cases) {
        const ContainerFolders folders = containerFolders(c.dataFolder, c.path, c.text);
        const std::wstring base = c.dataFolder;
        // An empty expectation stands for no folder at all, not for the data folder itself. This
        // matters because a container removes its folders when it goes, and the data folder holds
        // the settings files.
        EXPECT_EQ(folders.working, *c.working ? base + c.working : L"") << wideToUtf8(c.path) << " | " << wideToUtf8(c.text);
        EXPECT_EQ(folders.previewedDocuments, *c.previewed ? base + c.previewed : L"")
            << wideToUtf8(c.path) << " | " << wideToUtf8(c.text);
    }
}

// The data folder holds the settings files; the test makes those that are
// missing and takes them away again, so other tests find the folder as it was.
class WorkingFolders : public Container {
protected:
    // The base class goes first, because the data folder is known only once the plugin is loaded.
    void SetUp() override
    {
        Container::SetUp();
        data = plugin->dataFolder();
        fs::create_directories(data);
        for (const wchar_t* name : settingsFiles) {
            const fs::path path(data + name);
            // A file that is already there is neither written to nor noted, so TearDown leaves it
            // alone.
            if (fs::exists(path))
                continue;
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // on disk before a container is made.
            std::ofstream(path) << "<keep/>";
            made.push_back(path);
        }
    }
    // Removes just the files this test made, then lets the base class unload the plugin.
    void TearDown() override
    {
        for (const fs::path& path : made)
            fs::remove(path);
        Container::TearDown();
    }
    // Looks whether the settings files still exist. Their content is not compared.
    bool kept() const
    {
        for (const wchar_t* name : settingsFiles)
            if (!fs::exists(fs::path(data + name)))
                return false;
        return true;
    }

    static constexpr const wchar_t* settingsFiles[] = {L"default.cfg", L"user.cfg", L"topics.cfg"};
    std::wstring data;
    std::vector<fs::path> made;
};

TEST_F(WorkingFolders, MadeAndRemovedWithTheContainer)
{
    // Each running host has folders of its own.
    const std::wstring own = data + L"session-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    {
        VLCommentFile model(L"C:\\models\\house.ifc", plugin->dataFolder());
        // The container puts a folder named after the process between the data folder and the name
        // made from its file, so two running hosts with the same model do not remove each other's
        // files.
        EXPECT_EQ(model.workingFolder, own + L"house.ifc\\");
        EXPECT_EQ(model.previewedDocumentsFolder, own + L"house.ifc - Previewed documents\\");
        ASSERT_TRUE(fs::is_directory(fs::path(model.workingFolder)));
        ASSERT_TRUE(fs::is_directory(fs::path(model.previewedDocumentsFolder)));
        // Files and a subfolder are put inside, so the removal at the end of the block has to work
        // on a folder that is not empty and go down into it.
        std::ofstream(fs::path(model.workingFolder + L"extracted.pdf")) << "x";
        fs::create_directories(fs::path(model.workingFolder + L"Documents"));
        std::ofstream(fs::path(model.workingFolder + L"Documents\\a.txt")) << "y";
    }
    EXPECT_FALSE(fs::exists(fs::path(own + L"house.ifc")));
    EXPECT_FALSE(fs::exists(fs::path(own + L"house.ifc - Previewed documents")));
    EXPECT_TRUE(kept());
    EXPECT_TRUE(asked("text.previewedDocuments"));
    EXPECT_TRUE(englishTexts().count("text.previewedDocuments"));
}

// With an empty text a container might arrive at the data folder as its own folder and delete it
// with the settings on its way out. Paths without a usable file name raise the same danger, so
// several are tried.
TEST_F(WorkingFolders, AnEmptyFolderTextNeverRemovesTheDataFolder)
{
    host::state().texts["text.previewedDocuments"] = L"";
    for (const wchar_t* path : {L"", L"C:\\models\\", L"C:\\models\\..", L"C:\\models\\house.ifc"}) {
        {
            VLCommentFile model(path, plugin->dataFolder());
            // Compared without the closing backslash, because a removal would hit the data folder
            // with either spelling. The inner block ends before the next checks, so the container
            // has done its removal by then.
            EXPECT_NE(withoutSlash(model.workingFolder), withoutSlash(data));
            EXPECT_NE(withoutSlash(model.previewedDocumentsFolder), withoutSlash(data));
        }
        EXPECT_TRUE(kept()) << wideToUtf8(path);
        EXPECT_TRUE(fs::is_directory(fs::path(data))) << wideToUtf8(path);
    }
}

// --- Sorting ---------------------------------------------------------------------

namespace {

using Setter = void (*)(Topic&, const std::wstring&);

// Pairs a sort column with the way to fill the field it sorts by. The setters are plain function
// pointers, which works because the lambdas capture nothing.
struct TextColumn {
    SortColumn column;
    Setter set;
};

const TextColumn textColumns[] = {
    {SortColumn::Title, [](Topic& t, const std::wstring& v) { t.Title = v; }},
    {SortColumn::Description, [](Topic& t, const std::wstring& v) { t.Description = v; }},
    {SortColumn::Type, [](Topic& t, const std::wstring& v) { t.TopicType = v; }},
    {SortColumn::Author, [](Topic& t, const std::wstring& v) { t.CreationAuthor = v; }},
    {SortColumn::Status, [](Topic& t, const std::wstring& v) { t.TopicStatus = v; }},
    {SortColumn::Priority, [](Topic& t, const std::wstring& v) { t.Priority = v; }},
    {SortColumn::Stage, [](Topic& t, const std::wstring& v) { t.Stage = v; }},
    {SortColumn::Labels,
     [](Topic& t, const std::wstring& v) {
         // An empty value leaves the topic without labels, instead of giving it one label with
         // empty text.
         if (!v.empty())
             t.Labels = {v};
     }},
    {SortColumn::AssignedTo, [](Topic& t, const std::wstring& v) { t.AssignedTo = v; }},
    {SortColumn::ModifiedAuthor, [](Topic& t, const std::wstring& v) { t.ModifiedAuthor = v; }},
    {SortColumn::BimSnippetReference,
     [](Topic& t, const std::wstring& v) {
         if (v.empty())
             return; // no snippet sorts with an empty reference
         t.bimSnippet = std::make_unique<BimSnippet>();
         t.bimSnippet->Reference = v;
     }},
    {SortColumn::BimSnippetType,
     [](Topic& t, const std::wstring& v) {
         // Made for an empty value too, so this column also covers a snippet whose type is empty.
         t.bimSnippet = std::make_unique<BimSnippet>();
         t.bimSnippet->SnippetType = v;
     }},
    {SortColumn::DocumentReferences,
     [](Topic& t, const std::wstring& v) {
         // The fixture gives a complete reference and its description is overwritten, so the
         // topics differ in the text this column sorts by.
         DocumentReference reference = externalReference();
         reference.Description = v;
         t.DocumentReferences = {reference};
     }},
    {SortColumn::RelatedTopics, [](Topic& t, const std::wstring& v) { t.relatedTopicTexts = {v}; }},
};

} // namespace

// Fills one field at a time in a new container, so the other fields cannot decide the order, and
// checks the list order and the renumbered Index after each sort.
TEST_F(Container, EachTextColumnSortsInNaturalOrder)
{
    // Letter case ignored, digit runs by value: "a9" before "A10".
    const std::vector<std::wstring> values = {L"b", L"A10", L"", L"a9", L"topic 2"};
    const std::vector<std::wstring> ascending = {L"", L"a9", L"A10", L"b", L"topic 2"};
    for (const TextColumn& column : textColumns) {
        // Adds the column's number to a failure message, since the same checks run for every entry
        // of the table.
        SCOPED_TRACE(static_cast<int>(column.column));
        VLCommentFile sorted(L"", plugin->dataFolder());
        for (const std::wstring& v : values) {
            Topic* topic = sorted.newTopic();
            // The GUID carries the value, so the order can be read in the same way for every
            // column. The prefix of three characters is cut off again by substr(3).
            topic->Guid = L"id-" + v; // which topic is where
            column.set(*topic, v);
        }
        auto order = [&] {
            std::vector<std::wstring> result;
            for (int32_t i = 0; i < sorted.topicCount(); ++i)
                result.push_back(sorted.topicAt(static_cast<size_t>(i))->Guid.text().substr(3));
            return result;
        };
        sorted.sortTopics(column.column, SortType::Ascending);
        EXPECT_EQ(order(), ascending);
        // Sorting also writes the new places into Index. The topics started with -1, so 0 to 4 can
        // only come from the sort.
        EXPECT_EQ(indexes(sorted), (std::vector<int32_t>{0, 1, 2, 3, 4}));
        sorted.sortTopics(column.column, SortType::Descending);
        EXPECT_EQ(order(), std::vector<std::wstring>(ascending.rbegin(), ascending.rend()));
        sorted.sortTopics(column.column, SortType::None);
        EXPECT_EQ(order(), std::vector<std::wstring>(ascending.rbegin(), ascending.rend()))
            << "no order with a column is descending";
        EXPECT_EQ(indexes(sorted), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
}

TEST_F(Container, TitlesWithNumbersAndJoinedLists)
{
    for (const wchar_t* t : {L"topic 10", L"Topic 2", L"topic 1"})
        topicWith(t);
    file->sortTopics(SortColumn::Title, SortType::Ascending);
    // By plain character order "topic 10" would come before "Topic 2". Here 1, 2 and 10 compare as
    // numbers, and the capital letter does not matter.
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"topic 1", L"Topic 2", L"topic 10"}));

    // Lists compare as their elements, each followed by one blank.
    file->topicAt(0)->Labels = {L"A", L"B"};
    // The joined texts are "A B " for topic 1, "A " for Topic 2 and "A A " for topic 10. The
    // shortest is a beginning of the others and comes first, then "A A " before "A B ".
    file->topicAt(1)->Labels = {L"A"};
    file->topicAt(2)->Labels = {L"A", L"A"};
    file->sortTopics(SortColumn::Labels, SortType::Ascending);
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"Topic 2", L"topic 10", L"topic 1"}));
}

// A sort may not rely on the result of the last one: the fields are public and change unnoticed,
// so the keys and the Index values have to be looked at on every call.
TEST_F(Container, AListSortedBeforeIsSortedAgainOnceAKeyChanges)
{
    for (const wchar_t* t : {L"b", L"a", L"c"})
        topicWith(t);
    file->sortTopics(SortColumn::Title, SortType::Ascending);
    file->sortTopics(SortColumn::Title, SortType::Ascending); // nothing changed
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Fields change without telling the container.
    file->topicAt(0)->Title = L"z";
    file->sortTopics(SortColumn::Title, SortType::Ascending);
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"b", L"c", L"z"}));
    file->sortTopics(SortColumn::Title, SortType::Descending);
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"z", L"c", L"b"}));
    // The titles are already in descending order, so the sort has nothing to move. It must still
    // set this topic's Index from 0 back to 2.
    file->topicAt(2)->Index = 0; // a place out of step with its Index
    file->sortTopics(SortColumn::Title, SortType::Descending);
    EXPECT_EQ(indexes(*file), (std::vector<int32_t>{0, 1, 2}));
}

// Dates are numbers of days, with the time of day as the fraction, and they compare as numbers. A
// date of 0 means no date and is the smallest.
TEST_F(Container, DateColumnsSortByValueWithNoDateFirst)
{
    using DateField = vcl::TDateTime Topic::*;
    const struct {
        SortColumn column;
        DateField field;
    } columns[] = {
        {SortColumn::Date, &Topic::CreationDate},
        {SortColumn::DueDate, &Topic::DueDate},
        {SortColumn::ModifiedDate, &Topic::ModifiedDate},
    };
    for (const auto& c : columns) {
        VLCommentFile sorted(L"", plugin->dataFolder());
        // 45000.5 and 45000.25 are the same day at noon and at six in the morning, so a sort by
        // whole days would not be enough.
        const double dates[] = {45000.5, 0, 45000.25, 44000};
        for (double d : dates) {
            Topic* topic = sorted.newTopic();
            topic->Title = std::to_wstring(d);
            topic->*(c.field) = d;
        }
        sorted.sortTopics(c.column, SortType::Ascending);
        std::vector<double> order;
        for (int32_t i = 0; i < sorted.topicCount(); ++i)
            order.push_back(sorted.topicAt(static_cast<size_t>(i))->*(c.field));
        EXPECT_EQ(order, (std::vector<double>{0, 44000, 45000.25, 45000.5}));
        sorted.sortTopics(c.column, SortType::Descending);
        EXPECT_EQ(sorted.topicAt(3)->*(c.field), 0.0) << "no date comes last descending";
    }
}

// A number that is no sort column must change neither the list nor the Index values, not even to
// renumber them. The uneven values 7, -1 and 7 would show it.
TEST_F(Container, NoColumnLeavesEverythingAsItIs)
{
    for (const wchar_t* t : {L"c", L"a", L"b"})
        topicWith(t);
    file->topicAt(0)->Index = 7;
    file->topicAt(1)->Index = -1;
    file->topicAt(2)->Index = 7;
    for (int column : {0, 18, -1, 1000})
        for (SortType order : {SortType::None, SortType::Ascending, SortType::Descending}) {
            file->sortTopics(static_cast<SortColumn>(column), order);
            EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"c", L"a", L"b"}));
            EXPECT_EQ(indexes(*file), (std::vector<int32_t>{7, -1, 7}));
        }

    file->sortTopicsByIndex();
    // -1 comes first. The two topics with 7 keep the order they had, c before b, so the sort by
    // Index must be stable.
    EXPECT_EQ(titles(*file), (std::vector<std::wstring>{L"a", L"c", L"b"})) << "by Index, not renumbered";
    EXPECT_EQ(indexes(*file), (std::vector<int32_t>{-1, 7, 7}));
}

// --- The body of comments.xml -----------------------------------------------------

TEST_F(Container, BodyRoundTripSkipsABrokenTopicAndLoadsTheRest)
{
    file->valueLists[0] = {L"Open", L"Closed"};
    file->defaults[0] = L"Open";
    file->valueLists[4] = {L"Architecture"};
    file->defaults[4] = L""; // written without "Default"
    file->valueLists[6] = {};
    const wchar_t* guids[] = {L"11111111-0000-4000-8000-000000000001", L"22222222-0000-4000-8000-000000000002",
                              L"33333333-0000-4000-8000-000000000003", L"44444444-0000-4000-8000-000000000004"};
    for (int i = 0; i < 4; ++i) {
        Topic* topic = topicWith(L"Title " + std::to_wstring(i + 1));
        topic->Guid = guids[i];
        topic->Index = 10 + i;
        fillTopic(*topic);
        // Set again together with title and Index, so that values filled in by the fixture do not
        // count. The comments must then name the same topic GUID.
        topic->Guid = guids[i];
        topic->Title = i == 0 ? L"Wall (north)" : L"Title " + std::to_wstring(i + 1);
        topic->Index = 10 + i;
        for (auto& comment : topic->comments)
            comment->TopicGuid = topic->Guid;
        // Each topic points to the next one and to the first. The first therefore points to the
        // second and itself, and the fourth, by 4 % 4 = 0, to the first twice.
        topic->RelatedTopics = {guids[(i + 1) % 4], guids[0]};
    }

    xml::Document written;
    written.addRoot(L"REMARKON");
    file->writeCommentsBody(written);
    std::string text = written.save();
    // Seven value lists, written even when they have no values, and four topics.
    EXPECT_EQ(childNames(written.root()).size(), 7u + 4u);

    // The second topic loses its GUID: it cannot be read.
    const std::string second = "<Topic Guid=\"22222222";
    ASSERT_NE(text.find(second), std::string::npos);
    // Only the attribute's name changes and its length stays the same, so the XML is still well
    // formed and the topic alone is unreadable.
    text.replace(text.find(second), second.size(), "<Topic Lost=\"22222222");
    // The fourth topic holds a tooltip without IfcGuid and a bad Index: it loses those alone.
    const std::string fourth = "<Topic Guid=\"44444444";
    const size_t at = text.find(fourth);
    ASSERT_NE(at, std::string::npos);
    // The search starts at the fourth topic, so the tooltips of the earlier ones stay whole. Seven
    // characters are replaced and the equals sign stays.
    text.replace(text.find("IfcGuid=", at), 7, "IfcGxid");
    text.replace(text.find("<Index>13</Index>", at), 17, "<Index>x</Index>");

    VLCommentFile read(L"", plugin->dataFolder());
    read.valueLists[1] = {L"kept"};
    // Given a value before reading, to show that the list in the file replaces it and is not added
    // to it.
    read.valueLists[4] = {L"replaced"};
    read.defaults[4] = L"label default";
    const ReadOptions options = readingOptions();
    ImportReport report;
    read.readCommentsBody(xml::Document::parse(text), options, report);

    EXPECT_TRUE(ui.boxes.empty()) << "the reader's caller tells";
    EXPECT_EQ(report.count(ImportReport::unreadableMarkup), 1u);
    // The report holds the unreadable topic alone. The lost tooltip and Index of the fourth topic
    // are not counted.
    EXPECT_EQ(report.total(), 1u);
    EXPECT_EQ(read.fileFormat, FileFormat(FileFormat::comments_2));
    EXPECT_EQ(read.valueLists[0], (std::vector<std::wstring>{L"Open", L"Closed"}));
    EXPECT_EQ(read.defaults[0], L"Open");
    EXPECT_EQ(read.valueLists[4], std::vector<std::wstring>{L"Architecture"});
    EXPECT_EQ(read.defaults[4], L"label default") << "no Default attribute: the default stays";

    ASSERT_EQ(read.topicCount(), 3);
    EXPECT_EQ(titles(read), (std::vector<std::wstring>{L"Wall (north)", L"Title 3", L"Title 4"}));
    // The third topic keeps its 12 although it now stands second. The fourth had 13, made
    // unreadable above, and gets -1 like a topic without a place.
    EXPECT_EQ(indexes(read), (std::vector<int32_t>{10, 12, -1})) << "Index values from the file";
    Topic* last = read.topicAt(2);
    EXPECT_FALSE(last->tooltip);
    EXPECT_EQ(last->comments.size(), 2u);
    EXPECT_EQ(last->Labels, read.topicAt(0)->Labels);
    // Related texts made after the read: a missing topic shows its GUID.
    EXPECT_EQ(read.topicAt(0)->relatedTopicTexts,
              (std::vector<std::wstring>{guids[1], std::wstring(L"Wall (north) (") + guids[0] + L")"}));
    EXPECT_EQ(read.topicAt(1)->relatedTopicTexts[0], std::wstring(L"Title 4 (") + guids[3] + L")");

    // And back: the display texts give the GUIDs, parentheses in titles or not.
    for (int32_t i = 0; i < read.topicCount(); ++i)
        read.topicAt(static_cast<size_t>(i))->RelatedTopics.clear();
    read.updateRelatedTopicGuids();
    // The title "Wall (north)" has parentheses of its own, so the GUID has to be taken from the
    // last pair. A text that is just a GUID is taken as it is.
    EXPECT_EQ(read.topicAt(0)->RelatedTopics, (std::vector<::Guid>{guids[1], guids[0]}));
    // The topic that pointed to the first one twice gets both entries back, so equal links are not
    // merged.
    EXPECT_EQ(read.topicAt(2)->RelatedTopics, (std::vector<::Guid>{guids[0], guids[0]}));

    // Two broken topics: both reported, the others read.
    std::string twice = text;
    twice.replace(twice.find("<Topic Guid=\"33333333"), 20, "<Topic Lost=\"33333333");
    VLCommentFile again(L"", plugin->dataFolder());
    ImportReport reportAgain;
    again.readCommentsBody(xml::Document::parse(twice), options, reportAgain);
    EXPECT_EQ(reportAgain.count(ImportReport::unreadableMarkup), 2u);
    EXPECT_EQ(again.topicCount(), 2);
}

// Damage inside one topic costs single values, while a topic that cannot be read at all is kept as
// text and written out again, so saving a file does not lose what could not be understood.
TEST_F(Container, BadDatesAndBooleansCostTheirFieldsAndAnUnreadTopicIsSavedAgain)
{
    const wchar_t* guids[] = {L"11111111-0000-4000-8000-000000000001", L"22222222-0000-4000-8000-000000000002"};
    for (const wchar_t* guid : guids) {
        Topic* topic = topicWith(L"Title");
        fillTopic(*topic);
        topic->Guid = guid;
        for (auto& comment : topic->comments)
            comment->TopicGuid = guid;
    }
    xml::Document written;
    written.addRoot(L"REMARKON");
    file->writeCommentsBody(written);
    std::string text = written.save();
    // The first topic: a comment's date and a document's external mark are no such values.
    const std::string date = "<Date>2024-03-05T10:00:00.000Z</Date>";
    ASSERT_NE(text.find(date), std::string::npos);
    // The text has the shape of a date, but February has no 31st day, so checking the shape alone
    // would let it pass.
    text.replace(text.find(date), date.size(), "<Date>2024-02-31T10:00:00.000Z</Date>");
    const std::string external = "isExternal=\"true\"";
    // Searched from the first document reference on, so the mark that is spoilt is the one checked
    // below as DocumentReferences[0].
    const size_t reference = text.find(external, text.find("<DocumentReference"));
    ASSERT_NE(reference, std::string::npos);
    text.replace(reference, external.size(), "isExternal=\"maybe\"");
    // The second topic cannot be read at all.
    text.replace(text.find("<Topic Guid=\"22222222"), 20, "<Topic Lost=\"22222222");

    VLCommentFile read(L"", plugin->dataFolder());
    const ReadOptions options = readingOptions();
    ImportReport report;
    read.readCommentsBody(xml::Document::parse(text), options, report);
    EXPECT_TRUE(ui.boxes.empty()) << "the reader's caller tells";
    EXPECT_EQ(report.count(ImportReport::unreadableMarkup), 1u);
    // Two values of the first topic were spoilt and the count is 1, so this number does not say
    // how many values were lost.
    EXPECT_EQ(report.count(ImportReport::droppedField), 1u);
    ASSERT_EQ(read.topicCount(), 1);
    const Topic& topic = *read.topicAt(0);
    EXPECT_EQ(topic.Title, file->topicAt(0)->Title);
    // The comment with the bad date is still there with its text, and the one after it is read in
    // full.
    ASSERT_EQ(topic.comments.size(), 2u) << "every comment is read";
    EXPECT_EQ(topic.comments[0]->Text, file->topicAt(0)->comments[0]->Text);
    EXPECT_EQ(topic.comments[1]->Date, file->topicAt(0)->comments[1]->Date);
    ASSERT_EQ(topic.DocumentReferences.size(), 2u);
    // A mark that is neither true nor false reads as not external, and the description beside it
    // is kept.
    EXPECT_FALSE(topic.DocumentReferences[0].isExternal) << "the mark alone is lost";
    EXPECT_EQ(topic.DocumentReferences[0].Description, file->topicAt(0)->DocumentReferences[0].Description);

    // Saving again keeps the topic that did not read, as it was.
    xml::Document again;
    again.addRoot(L"REMARKON");
    read.writeCommentsBody(again);
    const std::string rewritten = again.save();
    const size_t lost = text.find("<Topic Lost=\"22222222");
    // Cuts the topic out of the text from its opening to its closing tag, whose eight characters
    // are added to the position found. The rewritten body must hold this piece character for
    // character.
    const std::string lostTopic = text.substr(lost, text.find("</Topic>", lost) + 8 - lost);
    EXPECT_NE(rewritten.find(lostTopic), std::string::npos);
}

// Writes value lists and reads them back, with the cases that are easy to mix up: an empty value,
// an empty default, a repeated element, a missing element and one without values.
TEST(ValueLists, WrittenAndReadAsElements)
{
    xml::Document document;
    document.addRoot(L"REMARKON");
    // The empty value in the middle is written as an empty element but left out on reading, so a
    // list with empty entries comes back shorter.
    writeValueList(document, L"TopicStatus", {L"a", L"", L"b"}, L"a");
    writeValueList(document, L"Label", {L"x"}, L"");
    // A second element of the same name is added and does not replace the first. The reader below
    // takes the first one.
    writeValueList(document, L"TopicStatus", {L"second"}, L"second");
    EXPECT_EQ(document.save(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<REMARKON>\n"
              "  <TopicStatus Default=\"a\">\n"
              "    <Value>a</Value>\n"
              "    <Value />\n"
              "    <Value>b</Value>\n"
              "  </TopicStatus>\n"
              "  <Label>\n"
              "    <Value>x</Value>\n"
              "  </Label>\n"
              "  <TopicStatus Default=\"second\">\n"
              "    <Value>second</Value>\n"
              "  </TopicStatus>\n"
              "</REMARKON>\n");

    // Filled beforehand, so that the checks can tell a value that was replaced from one that was
    // left alone.
    std::vector<std::wstring> list = {L"old"};
    std::wstring value = L"old default";
    readValueList(document, L"TopicStatus", list, value);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"b"})) << "the first element, without empty values";
    EXPECT_EQ(value, L"a");
    readValueList(document, L"Label", list, value);
    EXPECT_EQ(list, std::vector<std::wstring>{L"x"});
    EXPECT_EQ(value, L"a") << "no Default attribute leaves the default";
    readValueList(document, L"Stage", list, value);
    EXPECT_EQ(list, std::vector<std::wstring>{L"x"}) << "a missing element leaves the list";

    // The element exists but has no Value child, so the list is emptied. That differs from a
    // missing element, which leaves the list as it was. The Default attribute follows the same
    // rule: present but empty, it clears the default.
    const xml::Document empty = xml::Document::parse("<R><Priority Default=''><Other>z</Other></Priority></R>");
    readValueList(empty, L"Priority", list, value);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(value, L"") << "an empty attribute is an empty default";
}
