/*
 * Answers false to every call and leaves the caller's date unchanged.
 */
#include "gui/Gui_date_time_picker.h"

bool pickDateTime(Plugin*, vcl::TWinControl*, vcl::TDateTime&) { return false; }
