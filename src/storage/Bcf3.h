// BCF 3.0 archives, read through the 2.1 readers: their markups and
// visualization files are rewritten into the 2.1 shape first, and their value
// lists come from "extensions.xml". Nothing is written in 3.0.
#pragma once

#include "platform/xml/Xml_document.h"

#include <array>
#include <set>
#include <string>
#include <vector>

// Whether a version document's VersionId names a 3.x archive.
bool isBcf3Version(const std::wstring& versionId);

// The markup in the 2.1 shape: the containers of labels, links, document
// references and related topics opened up, the comments and the view list
// moved out of the Topic to the root. What 2.1 has no place for goes by name
// into `notKept`.
xml::Document markupAs21(const xml::Document& markup, std::set<std::wstring>& notKept);

// The visualization in the 2.1 shape: the bitmaps moved out of their
// container, each with its format in the 2.1 form.
xml::Document visualizationAs21(const xml::Document& visualization, std::set<std::wstring>& notKept);

// The value lists of "extensions.xml" in the order of the container's lists
// (status, type, stage, priority, label, snippet type, user); a list the
// document does not name stays empty.
std::array<std::vector<std::wstring>, 7> extensionListsOf(const xml::Document& extensions);
