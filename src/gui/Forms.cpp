/*
 * Defines the form pointers with C linkage, each starting as null.
 */
#include "gui/Forms.h"

extern "C" {
Tfrm_topics* _frm_topics = nullptr;
Tfrm_color* _frm_color = nullptr;
TFormAddingLink* _FormAddingLink = nullptr;
TEditorView* _EditorView = nullptr;
}
