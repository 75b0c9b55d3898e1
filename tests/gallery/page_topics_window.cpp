// The page "topics-window": the plugin's topics window as the plugin makes it
// for the stand-in host, at its designed size, at work: four topics with
// pictures in their cards, the first one selected with its details and its
// comments.
#include "Gallery.h"
#include "Gallery_plugin.h"

#include "framework/Plugin_base.h"
#include "gui/window/Gui_topics.h"
#include "model/Comments.h"
#include "model/Topic.h"
#include "platform/dx/Gp_canvas.h"
#include "platform/png/Png_image.h"
#include "platform/vcl/Date_time.h"
#include "platform/vcl/Memory_stream.h"
#include "plugin/Plugin.h"

#include <memory>
#include <string>

namespace {

using gallery::pagePlugin;

// A picture of a house as a 3-D view shows it, in the topic's own light.
std::unique_ptr<vcl::MemoryStream> housePicture(COLORREF sky, COLORREF walls, COLORREF roof)
{
    // Later shapes paint over earlier ones, so the order matters: the ground starts at 300, the
    // walls reach down to 320 and hide part of it, and the roof, with its eaves at 175, covers the
    // top edge of the walls at 170.
    dx::TdxGPCanvas c(720, 400);
    const dx::GpPen none{0, 1.0f, dx::GpDash::solid, 0};
    c.clear(sky, 255);
    c.polygon({{0, 300}, {720, 300}, {720, 400}, {0, 400}}, RGB(150, 175, 120), 255, none);
    c.polygon({{220, 170}, {500, 170}, {500, 320}, {220, 320}}, walls, 255, none);
    c.polygon({{200, 175}, {360, 80}, {520, 175}}, roof, 255, none);
    c.polygon({{330, 240}, {380, 240}, {380, 320}, {330, 320}}, RGB(110, 80, 50), 255, none);
    c.polygon({{250, 200}, {300, 200}, {300, 240}, {250, 240}}, RGB(140, 180, 220), 255, none);
    c.polygon({{420, 200}, {470, 200}, {470, 240}, {420, 240}}, RGB(140, 180, 220), 255, none);
    const auto png = c.png();
    // Without a PNG the result is null, and addTopics passes that on to setSnapshot as it is.
    return png ? std::make_unique<vcl::MemoryStream>(png->bytes()) : nullptr;
}

// Gives a time in May 2024 at a quarter past the hour: dayOf(6, 9) is 6 May, 09:15. The success
// flag is not looked at, so day and hour must be valid.
vcl::TDateTime dayOf(int day, int hour)
{
    vcl::TDateTime value = 0;
    vcl::tryEncodeDateTime({2024, 5, day, hour, 15, 0, 0}, value);
    return value;
}

// The texts are literals, but comments only refers to an array that lives as long as the samples
// array it is written in; a copy of a Sample must not outlive that.
struct Sample {
    const wchar_t* title;
    const wchar_t* description;
    const wchar_t* type;
    const wchar_t* status;
    const wchar_t* priority;
    COLORREF sky, walls, roof;
    std::initializer_list<const wchar_t*> comments;
};

// Fills the plugin's document and returns the first topic, so that the caller can select it. The
// plugin must have a document by then.
Topic* addTopics(Plugin& plugin)
{
    const Sample samples[] = {
        {L"Crack along the living room window", L"The plaster cracks from the lintel\r\ndown to the sill.", L"Issue",
         L"Open", L"High", RGB(205, 225, 245), RGB(225, 215, 195), RGB(160, 80, 60),
         {L"Seen on the site visit: about 1.2 m long.", L"The painters start on Monday; please repair it first."}},
        {L"Door frame clashes with the wall", L"The frame sits 3 cm inside the wall.", L"Clash", L"In progress",
         L"Normal", RGB(235, 220, 200), RGB(210, 210, 210), RGB(90, 90, 120), {L"Moved in the model, check again."}},
        {L"Roof drainage missing", L"No gutter on the north side.", L"Request", L"Open", L"Low", RGB(190, 210, 230),
         RGB(230, 200, 170), RGB(120, 60, 40), {}},
        {L"Window sizes differ from the plan", L"Two windows are 10 cm narrower.", L"Issue", L"Closed", L"Normal",
         RGB(220, 235, 215), RGB(240, 230, 210), RGB(150, 100, 70), {L"Agreed with the architect.", L"Closed."}},
    };
    CommentFile& file = *plugin.document();
    Topic* first = nullptr;
    // The topics fall on successive days, 6 to 9 May, each created at 09:15 with its comments from
    // 10:15 on.
    int day = 6;
    for (const Sample& s : samples) {
        Topic* topic = file.newTopic();
        topic->Title = s.title;
        topic->Description = s.description;
        topic->TopicType = s.type;
        topic->TopicStatus = s.status;
        topic->Priority = s.priority;
        topic->Stage = L"Design";
        topic->Labels = {L"Architecture"};
        topic->CreationAuthor = L"ana@example.com";
        topic->CreationDate = dayOf(day, 9);
        file.setSnapshot(topic, housePicture(s.sky, s.walls, s.roof));
        int hour = 10;
        for (const wchar_t* text : s.comments) {
            Comment* comment = file.newComment(topic);
            comment->Text = text;
            // The hour also tells the comments apart: the first, at 10, is by ana and later ones
            // are by ben. It has to be read here before the next statement advances it.
            comment->Author = hour == 10 ? L"ana@example.com" : L"ben@example.com";
            comment->Date = dayOf(day, hour++);
        }
        ++day;
        if (!first)
            first = topic;
    }
    return first;
}

vcl::TForm* makeTopicsWindow() { return new Tfrm_topics(&pagePlugin()); }

void buildTopicsWindow(vcl::TForm& form)
{
    // The cast holds because the page is registered with makeTopicsWindow, which creates this very
    // type.
    auto& window = static_cast<Tfrm_topics&>(form);
    Topic* first = addTopics(pagePlugin());
    RECT frame{0, 0, 1004, 705};
    // Turns the wanted client size of 1004 by 705 into an outer size. The left and top edges can
    // go negative, hence the differences below: with 8 pixels of frame on each side, -8 to 1012
    // gives a width of 1020.
    AdjustWindowRectEx(&frame, GetWindowLongW(window.Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(window.Handle(), GWL_EXSTYLE));
    window.setBounds(20, 20, frame.right - frame.left, frame.bottom - frame.top);
    window.Show();
    // The window was made before the topics were added, so its list is refreshed before one of
    // them is selected.
    window.refreshTopics(false);
    window.selectTopic(first);
}

gallery::PageRegistration topicsWindowPage("topics-window", &buildTopicsWindow, &makeTopicsWindow);

} // namespace
