// Which parts of a topic card the list shows, as the show menu flips them
// and the window's settings keep them (in the order of their published
// properties).
#pragma once

struct CardSwitches {
    bool ShowOnlyImages = false;
    bool ShowDescription = true;
    bool ShowAuthor = true;
    bool ShowDate = true;
    bool ShowStatus = true;
    bool ShowType = true;
    bool ShowStage = true;
    bool ShowPriority = true;
    bool ShowLabels = true;
};
