/*
 * Answers false to every call and leaves the caller's list untouched.
 */
#include "gui/Guidocumentreference.h"

#include "model/Documentreference.h"

bool editDocumentReferences(vcl::TWinControl*, Plugin*, std::vector<DocumentReference>&, bool) { return false; }
