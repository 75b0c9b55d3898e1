// The topic list's filter: which fields the search looks in, whether closed
// topics are hidden, and the topics that pass (the rows of the list).
#pragma once

#include "gui/Settings.h"

#include <vector>

class Plugin;
class Topic;

class Filter {
public:
    explicit Filter(Plugin* plugin) : plugin(plugin) { searchIn.fill(true); }

    Plugin* plugin;
    SearchFields searchIn{};
    bool hideClosed = false;
    std::vector<Topic*> topics;

    // Every search-in switch is on.
    bool searchesEverywhere() const
    {
        for (bool on : searchIn)
            if (!on)
                return false;
        return true;
    }
};
