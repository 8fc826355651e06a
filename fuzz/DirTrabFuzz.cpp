// DirTrab.Cnf: any text reads, and what it reads writes back to a file that
// reads the same.
#include "DirTrab.h"
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorix::TDirTrab lido = quorix::LeDirTrabCnf(fuzz::Bytes(data, size));
  FUZZ_CHECK(lido.pasta.find_first_of("\r\n") == std::string::npos);
  const quorix::TDirTrab relido = quorix::LeDirTrabCnf(quorix::FormataDirTrabCnf(lido));
  FUZZ_CHECK(relido.pasta == lido.pasta);
  FUZZ_CHECK(relido.drive == lido.drive);
  return 0;
}
