// Start and end of the component pack: GDI+ lives between the two.
#pragma once

namespace dx {

// Idempotent: the load path may call it more than once.
void initialize();
void finalize();
bool initialized();

} // namespace dx
