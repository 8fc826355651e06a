// What skipping noise costs the simulated instrument's frame reader: noise
// of growing size arrives in one piece and is cut to the end. The cost per
// byte must stay flat as the noise grows; a reader that drops noise a byte
// at a time from the front of its buffer grows with the square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "FrameReader.h"

namespace {

// Random bytes, the way a line with the wrong speed reads; and a run of one
// Modbus header that keeps announcing a long frame, the dearest noise for a
// reader that checks each announced frame's CRC.
std::string Noise(int kind, std::size_t size) {
  std::string noise;
  noise.reserve(size);
  if (kind == 0) {
    std::mt19937 random(1);
    while (noise.size() < size) noise += static_cast<char>(random() & 0xFF);
  } else {
    const std::string header{'\x02', '\x10', '\x00', '\x00', '\x00', '\x7B', '\xF6'};
    while (noise.size() < size) noise += header;
    noise.resize(size);
  }
  return noise;
}

void BM_SkipNoise(benchmark::State& state) {
  const std::string noise =
      Noise(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    quorix::sim::FrameReader reader;
    reader.Append(noise, 0);
    std::string skipped;
    while (reader.Next(std::uint8_t{1}, skipped)) {
    }
    benchmark::DoNotOptimize(skipped);
  }
  state.SetBytesProcessed(state.iterations() * state.range(1));
  state.SetComplexityN(state.range(1));
}
BENCHMARK(BM_SkipNoise)
    ->ArgNames({"kind", "bytes"})
    ->ArgsProduct({{0, 1}, {16 << 10, 64 << 10, 256 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
