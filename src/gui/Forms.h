// The forms that the DLL exports as data symbols; null while a form does not exist.
#pragma once

class Tfrm_topics;
class Tfrm_color;
class TFormAddingLink;
class TEditorView;

extern "C" {
extern Tfrm_topics* _frm_topics;
extern Tfrm_color* _frm_color;
extern TFormAddingLink* _FormAddingLink;
extern TEditorView* _EditorView;
}
