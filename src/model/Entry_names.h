// The names of the entries the plugin writes into its own container and its
// BCF archives, and of the documents it extracts. Every such name is made
// here, from GUIDs and an index: a text read from a file (a bitmap reference,
// a document's name, a GUID that is none) becomes a name only through these
// functions, so no entry can take the place of another one or of
// comments.xml, and no name leads out of its archive or folder.
#pragma once

#include "base/Guid.h"

#include <cstddef>
#include <optional>
#include <string>

// The GUID a name is made from: the text itself when it is a GUID, otherwise
// a GUID derived from the text, the same for the same text and different for
// different ones.
std::wstring nameGuid(const std::wstring& text);

enum class EntryKind {
    topicSnapshot,        // <topic>.png
    topicViewState,       // <topic>.vs
    commentPicture,       // <comment>.png: the unedited picture, else the current one
    commentEditedPicture, // <comment>_edited.png
    commentViewState,     // <comment>.vs
    // A comment's own entries in its topic's folder (`owner` the comment),
    // where a GUID that the root names of another topic or comment share
    // cannot meet them.
    topicCommentPicture,       // <topic>\comment_<comment>.png
    topicCommentEditedPicture, // <topic>\comment_<comment>_edited.png
    topicCommentViewState,     // <topic>\comment_<comment>.vs
    viewFile,             // <topic>\viewpoint_<view>.bcfv
    viewSnapshot,         // <topic>\snapshot_<view>.png
    viewOriginalSnapshot, // <topic>\org_snapshot_<view>.png
    bitmap,               // <topic>/bitmap_<owner>-<index><extension of `from`>
    document,             // `from` when it is a plain path that takes no name of ours,
                          // else Documents\[<index>\]<file name of `from`>
};

// The one maker of entry names. `guid` is the topic's GUID, or the comment's
// for the comment kinds; `owner` the view's GUID for the view kinds and the
// bitmap's owner (view, comment or topic); `index` the bitmap's position or,
// above 0, the folder that keeps one document apart from another of the
// same name (the caller counts up until the name is free); `from` the name read from a file, of which only a plain file
// name (document) or extension (bitmap) is taken.
std::wstring entryName(EntryKind kind, const std::wstring& guid, const std::wstring& owner = std::wstring(),
                       size_t index = 0, const std::wstring& from = std::wstring());

// The folder a project's container that did not read is kept in, beside
// the one written in its place ("unread-container", "unread-container-2",
// ...): every name that starts so is the plugin's.
extern const wchar_t kUnreadContainerFolder[];

// Whether the name lies in a folder that keeps a container that did not
// read, in any letter case.
bool isKeptBesideName(const std::wstring& name);

// Whether the name is one the plugin gives its own entries: comments.xml,
// the archive documents of a BCF archive, a topic's or comment's pictures
// and view state, the markup, views, snapshots, bitmaps and comments'
// entries in a topic's folder, and what is kept beside a container that did
// not read. A document never takes one.
bool isReservedEntryName(const std::wstring& name);

// An entry name in the form that look-ups compare: A to Z upper-cased and
// '\' turned into '/'. Two names that fold alike name one entry. The UTF-8
// form folds the same bytes: no other byte of UTF-8 is one of these.
std::wstring foldedEntryName(std::wstring name);
std::string foldedEntryName(std::string utf8Name);

// The file that the entry `entryName` extracts to inside `folder`, with '\'
// separators; nothing when the name could lead outside the folder: an empty
// or absolute name, a drive or stream name (any ':'), or a ".." element.
// Every extraction of a name taken from an archive goes through this.
std::optional<std::wstring> safeExtractionPath(const std::wstring& folder, const std::wstring& entryName);

// The file-name part of a name read from a file, made safe as the last
// element of a path: no separators, drive or stream colons, control or
// wildcard characters, trailing dots or blanks, device names; bounded in
// length; never empty.
std::wstring safeFileName(const std::wstring& from);
