// The entries of topics whose elements did not read: guessed from the values
// their elements hold, read, and kept so that a save writes them back.
#pragma once

class CommentFile;

namespace own_container {

class EntryReader;

// Reads what belongs to the topics that did not read into the file, so that
// a save can write it back with their elements instead of dropping it.
void keepUnreadTopicEntries(EntryReader& entries, CommentFile& file);

} // namespace own_container
