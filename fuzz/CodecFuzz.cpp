// The parameter protocol: any bytes from the line decode without harm, and
// what decodes re-encodes to the same record; a button frame is always the
// two- or four-byte frame of its code.
#include "Codec.h"
#include "Harness.h"
#include "Instrumento.h"
#include "SysUtils.h"
#include "Variavel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);

  std::string reply = input;
  const std::vector<quorix::TRegistro> records = quorix::DecodificaResposta(reply);
  // Three bytes or fewer that cannot form a record wait for more; the rest
  // of the reply was consumed.
  FUZZ_CHECK(reply.size() <= 3);
  FUZZ_CHECK(input.size() < 4 || reply.size() < input.size());
  FUZZ_CHECK(input.compare(input.size() - reply.size(), reply.size(), reply) == 0);
  for (const quorix::TRegistro& record : records) {
    FUZZ_CHECK(record.ehTexto == quorix::instrumento::IsTextCode(record.codigo));
    if (record.ehTexto) continue;
    std::string again{'\0', static_cast<char>(record.codigo), static_cast<char>(record.valor >> 8),
                      static_cast<char>(record.valor & 0xFF)};
    const std::vector<quorix::TRegistro> one = quorix::DecodificaResposta(again);
    FUZZ_CHECK(one.size() == 1 && one[0] == record && again.empty());
  }

  if (size >= 1) {
    const auto code = static_cast<std::uint8_t>(input[0]);
    const std::string text = input.substr(1);
    const std::string frame = quorix::QuadroBotao(code, text);
    FUZZ_CHECK(frame.size() == 2 || frame.size() == 4);
    FUZZ_CHECK(frame[0] == '\0' && static_cast<std::uint8_t>(frame[1]) == code);
    // A value the instrument can hold travels as its two bytes.
    std::int32_t value = 0;
    if (code != quorix::instrumento::kZeroTotaliser && code != 27 && code != 28 &&
        vcl::TryStrToInt(text, value) && value >= 0 && value <= 0xFFFF) {
      FUZZ_CHECK(frame.size() == 4);
      FUZZ_CHECK(static_cast<std::uint8_t>(frame[2]) * 256 + static_cast<std::uint8_t>(frame[3]) ==
                 value);
    }
  }
  return 0;
}
