/*
 * Answers false to every call and leaves the result list untouched.
 */
#include "gui/Gui_edit_checklist.h"

bool editChecklist(vcl::TComponent*, Plugin*, const std::vector<std::wstring>&, std::vector<std::wstring>&, bool)
{
    return false;
}
