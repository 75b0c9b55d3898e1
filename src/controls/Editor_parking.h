// The one rule by which an in-place editor steps aside while its cell is
// scrolled out of view, for every host that shows such an editor (the
// editors grid, the schedule chart): the editor is hidden with its text
// kept, and shown over the cell again when the cell returns. A focused
// editor hands the focus to its host before it hides and takes it back
// when it shows, while the focus still waits in the host. Neither move is
// the focus leaving the editor: the host form's record of its active
// control moves with the system focus, so no exit or enter runs, and
// `moving` is set meanwhile for a host that watches the system focus itself.
#pragma once

namespace vcl {
class TWinControl;
}

namespace editor_parking {

// `focused`: the editor holds the focus, which goes to the host first.
void park(vcl::TWinControl& editor, vcl::TWinControl& host, bool focused, bool& moving);
// `hostFocused`: the focus waits in the host, and goes back to the editor.
void unpark(vcl::TWinControl& editor, vcl::TWinControl& host, bool hostFocused, bool& moving);

} // namespace editor_parking
