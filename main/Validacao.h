// The range check run when the focus leaves a parameter edit.
#pragma once

#include <string>

namespace quorix {

// Whether `texto` is an acceptable entry for an edit whose hint is
// "<minimum>;<maximum>". The maximum is compared with the number truncated
// toward zero and the minimum with the number itself, so 64.5 passes "0;64"
// and 0.5 fails "1;10". The Parshall width edit also needs one of the
// flume's nominal widths.
bool EntradaValida(const std::string& texto, const std::string& hint, bool calhaParshall);

}  // namespace quorix
