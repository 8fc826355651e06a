// The instrument's display has its own character set: its byte 0xDF is a
// degree sign, where Latin-1, the tool's byte code for data texts, has "ß".
// The three quantity names are shown and typed in the instrument's
// characters, so the default unit the tool sends as 0xDF 'C' reads "°C" in
// its echo and a "°" typed goes out as the display's degree sign.
//
// The two texts hold one byte per character, both in Latin-1 terms: the
// instrument's bytes, and the Latin-1 code of the character the windows
// show for each. Only 0xDF and 0xB0 differ: 0xDF is shown as "°" (0xB0), and
// 0xB0, which is no degree sign on the display, as "ß" (0xDF), so that every
// byte has a character of its own and reads back as the same byte.
#pragma once

#include <string>

namespace quorix {

// The characters to show for the instrument's bytes.
std::string TextoParaTela(std::string bytes);

// The instrument's bytes for the characters shown or typed.
std::string TextoParaInstrumento(std::string naTela);

// Latin-1 bytes as UTF-8, for the message boxes and the report.
std::string Latin1ParaUtf8(const std::string& bytes);

// The instrument's bytes as UTF-8, in the characters the windows show.
std::string InstrumentoParaUtf8(const std::string& bytes);

}  // namespace quorix
