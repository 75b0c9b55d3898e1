// The document references of a topic or a comment, edited in a dialog.
#pragma once

#include <vector>

class DocumentReference;
class Plugin;

namespace vcl {
class TWinControl;
}

// Shows the references in a modal dialog over `owner`; the list is written
// back only after OK and only when something differs. True when it was.
bool editDocumentReferences(vcl::TWinControl* owner, Plugin* plugin, std::vector<DocumentReference>& references,
                            bool readOnly);
