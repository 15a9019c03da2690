// Tag reading and writing, splitting and removal over large GBK texts: the time per byte
// must stay flat from 64 KiB to 1 MiB.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/markup.h"
#include "foundation/text.h"

namespace {

// Binding-record-like items joined with "|||", full of double-byte characters (some
// with ASCII second bytes), and the looked-for element at the very end.
std::string MakeGbkText(std::size_t size) {
  // The literals are split after the last escape of each run because a hex escape is greedy, so
  // "\xB0a" would be read as one escape rather than a byte followed by 'a'.
  const std::string item =
      "<ip>10.0.0.1</ip><note>\xD5\xFD\xB3\xA3\xB0"
      "a\xB7\xFE\xCE\xF1\xC6\xF7"
      "b]</note>|||";
  std::string text;
  // The loop can overshoot size by up to one item, and the closing element adds 17 bytes, so this
  // reserve keeps the string from reallocating while it grows.
  text.reserve(size + item.size() + 64);
  // The text is size rounded up to whole items: each item is 47 bytes, so 64 KiB takes 1395 items
  // (65565 bytes), plus 17 for the last element, giving 65582.
  while (text.size() < size) {
    text += item;
  }
  // The sought element follows every item, so a lookup has to pass over the whole text before it
  // finds it.
  text += "<last>\xD5\xFD\xB3\xA3</last>";
  return text;
}

void BM_GetTagValue(benchmark::State& state) {
  const std::string text = MakeGbkText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(krv::GetTagValue(text, "<last>", "</last>"));
  }
  // Throughput per byte is what the flat-cost target in the header is read from.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_SetTagValue(benchmark::State& state) {
  const std::string original = MakeGbkText(static_cast<std::size_t>(state.range(0)));
  std::string text = original;
  for (auto _ : state) {
    // The text is edited in place and never restored, so every iteration after the first works on
    // the text the previous one left.
    krv::SetTagValue(text, "\xD0\xC2\xD6\xB5", "<last>", "</last>", true);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_SplitText(benchmark::State& state) {
  const std::string text = MakeGbkText(static_cast<std::size_t>(state.range(0)));
  // The list lives outside the loop, so each call receives the same container.
  krv::TextList pieces;
  for (auto _ : state) {
    benchmark::DoNotOptimize(krv::SplitText(text, "|||", pieces, true, 3));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_RemoveAllText(benchmark::State& state) {
  const std::string text = MakeGbkText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(krv::RemoveAllText(text, "|||"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

constexpr std::int64_t kKiB = 1024;

}  // namespace

// The sizes are a factor of four apart, so equal bytes per second across them show the cost grows
// linearly.
BENCHMARK(BM_GetTagValue)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(1024 * kKiB);
BENCHMARK(BM_SetTagValue)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(1024 * kKiB);
BENCHMARK(BM_SplitText)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(1024 * kKiB);
BENCHMARK(BM_RemoveAllText)->Arg(64 * kKiB)->Arg(256 * kKiB)->Arg(1024 * kKiB);
