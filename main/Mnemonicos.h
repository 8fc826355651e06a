// The Alt letters of a window's buttons, chosen from their captions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorix {

// For each caption (UTF-8), in the order given, which is the order of
// precedence, the upper-case ASCII letter it is pressed with, or 0 when
// none of its letters is left. A caption takes the first free initial of
// its words, else its first free letter; letters in `reservadas` (the
// menus' titles, say) and those taken by an earlier caption are not free.
// Accented letters are passed over, as no keyboard gives them with Alt on
// a single key everywhere.
std::vector<char> Mnemonicos(const std::vector<std::string>& legendas, std::string_view reservadas);

}  // namespace quorix
