#include "platform/vcl/Hint_window.h"

namespace vcl {

HintWindowMaker HintWindowClass = &makeHintWindow<THintWindow>;

} // namespace vcl
