// How one read of a file takes its texts, and what it had to leave out. Each
// read carries its own, so that two reads in one process never see each
// other's settings or counts.
#pragma once

struct ReadOptions {
    // Files that write ISO dates and '.' numbers set both; the older ones
    // (the user's regional formats) leave them off.
    bool datesAsIso8601 = false;
    bool tooltipNumbersAsText = false;
    // Values that had to be left out: a date or a boolean whose text is no
    // such value costs that field only. Readers of whole files report once
    // when it has grown.
    int unreadFieldCount = 0;
};
