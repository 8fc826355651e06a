// The traffic monitor's line model driven by any sequence of the writes and
// clears the window makes: a view that follows only the change notifications always shows the
// model's own lines, and the line cap holds. The whole view is compared only
// before a clear and at the end, where a difference would otherwise be lost;
// after every step only the line count and the last two lines, the ones a
// write touches.
#include <algorithm>
#include <vector>

#include "Harness.h"
#include "Monitor.h"

namespace {

class Mirror : public quorix::IMonitorObserver {
 public:
  std::vector<std::string> lines;
  void LinhaAcrescentada() override { lines.emplace_back(); }
  void LinhaApagada(int indice) override {
    FUZZ_CHECK(indice >= 0 && indice + 1 < static_cast<int>(lines.size()));
    lines.erase(lines.begin() + indice);
  }
  void TextoAcrescentado(int indice, const std::string& texto, const quorix::Atributos&) override {
    FUZZ_CHECK(indice >= 0 && indice < static_cast<int>(lines.size()));
    lines[static_cast<std::size_t>(indice)] += texto;
  }
  void Limpo() override { lines.assign(1, ""); }
};

void CheckWhole(const quorix::TMonitorLinhas& monitor, const Mirror& mirror) {
  for (int line = 0; line < monitor.TotalLinhas(); ++line)
    FUZZ_CHECK(mirror.lines[static_cast<std::size_t>(line)] == monitor.TextoLinha(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorix::TMonitorLinhas monitor;
  Mirror mirror;
  for (int line = 0; line < monitor.TotalLinhas(); ++line)
    mirror.lines.push_back(monitor.TextoLinha(line));
  monitor.SetObserver(&mirror);
  // Each step: one byte says what happens, the next says how many bytes
  // that write carries.
  std::size_t i = 0;
  while (i + 1 < size) {
    const std::uint8_t op = data[i];
    const std::size_t length = std::min<std::size_t>(data[i + 1], size - i - 2);
    const std::string bytes = fuzz::Bytes(data + i + 2, length);
    i += 2 + length;
    // Long runs of writes reach the line cap in few steps. A send takes its
    // lines whatever its length, so after the first write a run repeats only
    // the first byte: formatting 700 copies of the whole frame was most of a
    // run's time. Once a write has found the cap, the rest of the run would
    // find it too and change nothing: the run ends there.
    const int repeat = (op & 0x30) == 0x30 ? 700 : 1;
    const std::string again = bytes.substr(0, 1);
    for (int r = 0; r < repeat && (r == 0 || monitor.Count() < quorix::kMaxLinhasMonitor); ++r) {
      const std::string& frame = r == 0 ? bytes : again;
      // The window only ever writes frames and replies, and clears.
      switch (op % 3) {
        case 0:
          quorix::DisplayPorta(monitor, frame, 1);
          break;
        case 1:
          quorix::DisplayPorta(monitor, frame, 0);
          break;
        default:
          if (r == 0) {
            CheckWhole(monitor, mirror);
            monitor.ApagaRx();
          }
          break;
      }
    }
    FUZZ_CHECK(monitor.Count() >= 0 && monitor.Count() <= quorix::kMaxLinhasMonitor + 1);
    const int total = monitor.TotalLinhas();
    FUZZ_CHECK(static_cast<int>(mirror.lines.size()) == total);
    for (int line = std::max(0, total - 2); line < total; ++line)
      FUZZ_CHECK(mirror.lines[static_cast<std::size_t>(line)] == monitor.TextoLinha(line));
  }
  CheckWhole(monitor, mirror);
  return 0;
}
