// Moving the documents a reading extracted into the open document's folder.
#pragma once

#include <string>

class Topic;

// Removes the folder with everything in it; what cannot be removed stays.
void removeFolderTree(const std::wstring& folder);

// The documents a topic extracted under `from` move to the same place under
// `to`, replacing what is there; one that cannot be moved stays where it is.
void moveDocuments(Topic& topic, const std::wstring& from, const std::wstring& to);
