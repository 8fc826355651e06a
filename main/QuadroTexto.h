// The text frame that sends one of the three quantity texts to the
// instrument: 0x00, the code (37 name, 38 short name, 39 unit), then the text
// padded with blanks to 16 characters (code 37) or 4 (codes 38, 39).
#pragma once

#include <cstdint>
#include <string>

namespace quorix {

// Blanks are removed wherever they stand; a text of exactly "C" goes out as
// 0xDF 'C', the degree sign of the instrument's display. A text longer than
// its width (one loaded from a parameter file) is cut.
std::string QuadroTexto(std::uint8_t codigo, const std::string& texto);

}  // namespace quorix
