// The topics window's three image lists, at the indexes the window, its
// menus and its painters use; the pictures are the built-in icons.
#include "gui/window/Gui_topics.h"

#include "platform/Icons.h"
#include "platform/vcl/Image_list.h"

namespace {

vcl::TImageList* makeList(vcl::TComponent* owner, const wchar_t* name, int side)
{
    auto* list = new vcl::TImageList(owner);
    list->Name = name;
    list->Width = side;
    list->Height = side;
    return list;
}

} // namespace

void Tfrm_topics::createImageLists()
{
    images = makeList(this, L"images", 16);
    // 0 clear filter, 1 comment footer, 7 and 8 the sort marks (descending,
    // ascending), 9 the cards' comment count.
    addIcons(*images, {"cross", "page", "dot", "dot", "dot", "dot", "dot", "down", "up", "bubble"});
    imagesNormal = makeList(this, L"imagesNormal", 20);
    // 0 go to view, 1 replace view, 3 add, 4 remove, 5 snapshot and settings,
    // 6 view settings, 8 tooltip, 9 sort, 10 and 11 the filter's two states,
    // 12 documents, 13 Excel export.
    addIcons(*imagesNormal, {"eye", "swap", "dot", "plus", "minus", "gear", "lines", "dot", "note", "updown",
                             "funnel", "funnel_off", "page", "sheet"});
    imagesLarge = makeList(this, L"imagesLarge", 32);
    // 0 comment, 1 document.
    addIcons(*imagesLarge, {"note", "page"});
}
