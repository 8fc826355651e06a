// Modbus RTU: the CRC of a frame with its CRC appended is 0; any reply parses
// without harm; a register reply built for some registers parses back to
// them; the station of any echo text is that text's low byte.
#include <vector>

#include "Harness.h"
#include "ModbusRtu.h"
#include "SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::Bytes(data, size);

  std::string framed = input;
  AppendModbusCrc(framed);
  FUZZ_CHECK(ModbusCrc16(framed, framed.size()) == 0);
  if (!input.empty()) {
    std::string damaged = framed;
    damaged[0] = static_cast<char>(damaged[0] ^ 0x01);
    FUZZ_CHECK(ModbusCrc16(damaged, damaged.size()) != 0);
  }

  ParseModbusReply(input);

  if (size >= 3) {
    std::vector<std::uint16_t> registers;
    for (std::size_t i = 3; i + 1 < size && registers.size() < 4; i += 2)
      registers.push_back(static_cast<std::uint16_t>(data[i] * 256 + data[i + 1]));
    const std::uint8_t function = (data[1] & 1) ? 3 : 4;
    ParseModbusReply(BuildModbusReadReply(data[0], function, registers));
    std::uint32_t expected = 0;
    if (registers.size() == 1) expected = registers[0];
    if (registers.size() >= 2) expected = registers[0] * 65536u + registers[1];
    FUZZ_CHECK(ModbusRegisters[1] == static_cast<std::int32_t>(expected));

    BuildModbusRequest(data[0], data[1], static_cast<std::uint16_t>(data[2] * 256 + data[0]),
                       data[1]);
    FUZZ_CHECK(ModbusRequest.size() == 8);
    FUZZ_CHECK(ModbusCrc16(ModbusRequest, 8) == 0);
  }

  std::int32_t value = 0;
  const std::uint8_t station = ModbusStation(input);
  FUZZ_CHECK(vcl::TryStrToInt(input, value) ? station == static_cast<std::uint8_t>(value & 0xFF)
                                            : station == 1);
  return 0;
}
