// LzfCodec's compress-and-decompress of 1 MiB of save text against the same liblzf calls made
// directly into buffers sized once (the codec adds its sizing and the copies into exact arrays).
#include "Game/Core/LzfCodec.h"

#include <benchmark/benchmark.h>
#include <liblzf/lzf.h>
#include <random>
#include <string>

namespace
{
// Times a compress and decompress round trip on generated XML-like text, once through
// Game::LzfCodec and once through liblzf directly. SaveText runs before each timed loop, so
// generation is not measured, and both benchmarks report bytes of the uncompressed text.
std::vector<uint8_t> SaveText()
{
    std::vector<uint8_t> text;
    // The fixed seed makes both benchmarks compress the same text.
    std::mt19937 rng(9);
    while (text.size() < (size_t(1) << 20))
    {
        std::string piece = "    <SavedState xsi:type=\"PuzzleItemState\">\n      <objectName>Item" +
                            std::to_string(rng() % 1000) + "</objectName>\n      <State>" + std::to_string(rng() % 3) +
                            "</State>\n      <angle>" + std::to_string(float(rng() % 36000) / 100.0f) +
                            "</angle>\n    </SavedState>\n";
        text.insert(text.end(), piece.begin(), piece.end());
    }
    // The loop ends at or past the target, so this cuts the last piece to exactly 1 MiB.
    text.resize(size_t(1) << 20);
    return text;
}

void BM_LzfCodecRoundTrip_1MiB(benchmark::State& state)
{
    const std::vector<uint8_t> text = SaveText();
    std::vector<uint8_t> out;
    std::string error;
    for (auto _ : state)
    {
        std::vector<uint8_t> packed = Game::LzfCodec::Compress(text);
        Game::LzfCodec::Decompress(packed.data(), packed.size(), out, error);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel("vs BM_LzfDirectRoundTrip_1MiB");
}
BENCHMARK(BM_LzfCodecRoundTrip_1MiB);

void BM_LzfDirectRoundTrip_1MiB(benchmark::State& state)
{
    const std::vector<uint8_t> text = SaveText();
    // Twice the input leaves room even for text that does not shrink; lzf_compress returns 0 when
    // its output does not fit.
    std::vector<uint8_t> packed(text.size() * 2);
    std::vector<uint8_t> out(text.size());
    for (auto _ : state)
    {
        unsigned n = lzf_compress(text.data(), unsigned(text.size()), packed.data(), unsigned(packed.size()));
        // Takes the packed length n, not the buffer's size, since the bytes beyond n are not part
        // of this stream.
        unsigned m = lzf_decompress(packed.data(), n, out.data(), unsigned(out.size()));
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LzfDirectRoundTrip_1MiB);
} // namespace
