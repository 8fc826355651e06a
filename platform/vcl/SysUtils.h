// Run-time library services the program relies on: its exception family and
// its text rules for numbers. One implementation, so every window, file reader
// and frame builder reads a number the same way.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

// Base of every failure the program reports in the application error box;
// what() is the message shown.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
};
class EInOutError : public Exception {
  using Exception::Exception;
};

// Whole numbers: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow.
// Decimal values must fit 32 bits signed; hexadecimal ones 32 bits unsigned
// and are taken as their two's-complement value ("$FFFFFFFF" is -1).
bool TryStrToInt(const std::string& text, std::int32_t& value);
// Throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);
std::string IntToStr(std::int64_t value);

// Decimal numbers typed by the technician: leading blanks, optional sign,
// digits with an optional "." and decimals, optional exponent. "." is the
// decimal point whatever the locale.
bool TryStrToFloat(const std::string& text, double& value);

}  // namespace vcl
