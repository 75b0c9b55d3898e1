// The switches of the topic card painter that the topics window sets; they
// are the live values while the window runs.
#pragma once

#include <string>

struct TopicPainter {
    static bool ShowOnlyImages;
    static bool ShowDescription;
    static bool ShowAuthor;
    static bool ShowDate;
    static bool ShowStatus;
    static bool ShowType;
    static bool ShowStage;
    static bool ShowPriority;
    static bool ShowLabels;
    static bool grayBackground;
    // Shown in the list when no topic passes the filter.
    static std::wstring noTopicsText;
};
