// The text rules for numbers: whole numbers against an independent model of
// their grammar, decimals against the whole numbers they contain, and the
// entry check of an edit never throwing whatever is typed.
#include <cctype>
#include <optional>

#include "Harness.h"
#include "SysUtils.h"
#include "Validacao.h"

namespace {

// Blanks, a sign, then decimal digits, or hexadecimal ones after "$", "x" or
// "0x"; decimal within signed 32 bits, hexadecimal within unsigned 32 bits
// and taken as its two's complement.
std::optional<std::int32_t> ModelInt(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  const std::string rest = text.substr(i);
  std::string digits = rest;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    digits = rest.substr(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    digits = rest.substr(2);
  }
  if (digits.empty()) return std::nullopt;
  unsigned long long magnitude = 0;
  for (char c : digits) {
    const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                               : std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!ok) return std::nullopt;
    const unsigned digit = std::isdigit(static_cast<unsigned char>(c))
                               ? static_cast<unsigned>(c - '0')
                               : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
    magnitude = magnitude * static_cast<unsigned>(base) + digit;
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 10 && magnitude > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);

  std::int32_t value = 0;
  const bool accepted = vcl::TryStrToInt(input, value);
  const std::optional<std::int32_t> model = ModelInt(input);
  FUZZ_CHECK(accepted == model.has_value());
  if (accepted) {
    FUZZ_CHECK(value == *model);
    FUZZ_CHECK(vcl::StrToInt(vcl::IntToStr(value)) == value);
  }

  double decimal = 0;
  if (vcl::TryStrToFloat(input, decimal)) FUZZ_CHECK(decimal == decimal);  // never NaN
  // A plain decimal whole number reads the same as a decimal number.
  if (accepted && input.find_first_of("$xX") == std::string::npos) {
    FUZZ_CHECK(vcl::TryStrToFloat(input, decimal));
    FUZZ_CHECK(decimal == static_cast<double>(value));
  }

  // The first line is the hint "<minimum>;<maximum>", the rest the entry.
  const std::size_t newline = input.find('\n');
  const std::string hint = input.substr(0, newline);
  const std::string entry = newline == std::string::npos ? "" : input.substr(newline + 1);
  const bool valid = quorix::EntradaValida(entry, hint, size % 2 == 1);
  if (valid) {
    FUZZ_CHECK(vcl::TryStrToFloat(entry, decimal));
  }
  return 0;
}
