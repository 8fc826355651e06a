// The serial settings file: any text either reads or fails with the file
// errors the start-up reports; whatever was read writes back to a text that
// reads to the same settings.
#include "CommCnf.h"
#include "Harness.h"
#include "SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TComPort port;
  try {
    ReadCommCnf(fuzz::Bytes(data, size), port);
  } catch (const vcl::EInOutError&) {
  } catch (const vcl::ERangeError&) {
  }
  const std::string written = FormatCommCnf(port);
  TComPort again;
  ReadCommCnf(written, again);
  FUZZ_CHECK(FormatCommCnf(again) == written);
  return 0;
}
