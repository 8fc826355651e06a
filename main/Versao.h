// The program's version and date, as the main window and --version show
// them.
#pragma once

namespace quorix {

inline constexpr const char* kVersaoPrograma = "2.0.0";
inline constexpr const char* kDataPrograma = "07/08/2007";

}  // namespace quorix
