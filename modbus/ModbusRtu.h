// Modbus RTU as the tool uses it: the CRC-16, the 8-byte read request and the
// reading of a register reply. The tool keeps the last request and the
// registers of the last reply in two process-wide variables, read by the live
// panel after each call; the reply builders serve the simulated instrument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The CRC-16 of Modbus RTU over the first n bytes (polynomial 0xA001 reflected,
// start 0xFFFF, no final XOR). Over a whole frame, its CRC included, it is 0.
std::uint16_t ModbusCrc16(const std::string& bytes, std::size_t n);

// The last request built: station, function, start and count high byte first,
// then the CRC low byte first. Always 8 bytes once built.
extern std::string ModbusRequest;
// Only the low byte of station and function goes into the frame.
void BuildModbusRequest(std::uint16_t station, std::uint16_t function, std::uint16_t start,
                        std::uint16_t count);

// Registers of the last reply, indexed 1 to 4 (element 0 is unused). After
// ParseModbusReply element 1 holds the value read; 2 to 4 hold the second to
// fourth register as received.
using ModbusRegisterArray = std::array<std::int32_t, 5>;
extern ModbusRegisterArray ModbusRegisters;
// Reads a function 3 or 4 reply, CRC included (the caller has checked it).
// Any other function leaves element 1 at 0. Only registers wholly inside the
// reply count, at most four are kept, and two or more combine as
// first * 65536 + second wrapped to signed 32 bits.
void ParseModbusReply(const std::string& reply);

// The station a reading addresses: the text of the station number echo read
// as a whole number, its low 8 bits; 1 when the text is not a number.
std::uint8_t ModbusStation(const std::string& echoText);

// Appends the CRC of the whole string, low byte first.
void AppendModbusCrc(std::string& frame);
// A register reply: station, function, byte count, registers high byte
// first, CRC.
std::string BuildModbusReadReply(std::uint8_t station, std::uint8_t function,
                                 const std::vector<std::uint16_t>& registers);
// An exception reply: station, function with its top bit set, exception code,
// CRC.
std::string BuildModbusExceptionReply(std::uint8_t station, std::uint8_t function,
                                      std::uint8_t exceptionCode);
