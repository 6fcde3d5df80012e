// The pending insertion of dynamic property sheets: 64 pending floats, vectors and matrices into
// a sheet of 256 properties, against a plain stable merge of the same arrays into new ones. Each
// run flushes a batch of prepared sheets (prepared outside the timing). Figures: release preset,
// `tarvo_shaderdata_bench`; pair in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/ShaderData/DynamicPropertySheet.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Times the insertion of pending properties into 64 sheets per iteration, once through
// FlushPendingProperties and once through a hand-written merge of flat vectors. TypeOfProperty and
// TypeOfPending give both sides the same mix of types. A flush changes its sheet, so the first
// benchmark refills the sheets with the clock paused. The plain merge writes to separate output
// vectors and can repeat on unchanged input.
constexpr int kSheets = 64;
constexpr int kProperties = 256; // 128 floats, 96 vectors, 32 matrices
constexpr int kPending = 64;

// Indices 0 to 127, 128 to 223 and 224 to 255 each form one unbroken run of a type. The plain
// merge depends on that, because it addresses a type by its start and end index.
ShaderPropertyType TypeOfProperty(int i)
{
    return i < 128 ? kShaderPropFloat : i < 224 ? kShaderPropVector : kShaderPropMatrix;
}

// Cycles through the type values 0, 1 and 2, so neighbouring pending entries differ in type and
// have to be sorted apart.
ShaderPropertyType TypeOfPending(int i)
{
    return static_cast<ShaderPropertyType>(i % 3);
}

void Fill(DynamicPropertySheet& sheet)
{
    sheet.Clear(true);
    for (int i = 0; i < kProperties; ++i)
        sheet.AddProperty(1000 + i, TypeOfProperty(i), 1);
    // IDs 5000 to 5063 do not meet the existing 1000 to 1255, so each pending property is a new
    // one.
    for (int i = 0; i < kPending; ++i)
        sheet.AddPendingProperty(5000 + i, TypeOfPending(i), 1);
}

void BM_DynamicSheetFlushPending(benchmark::State& state)
{
    std::vector<std::unique_ptr<DynamicPropertySheet>> sheets;
    for (int s = 0; s < kSheets; ++s)
        sheets.push_back(std::make_unique<DynamicPropertySheet>());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& sheet : sheets)
            Fill(*sheet);
        state.ResumeTiming();
        for (auto& sheet : sheets)
            sheet->FlushPendingProperties();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSheets);
}
BENCHMARK(BM_DynamicSheetFlushPending)->Unit(benchmark::kMicrosecond);

struct PlainSheet
{
    // Type t occupies the indices from typeStart[t] up to, but not including, typeStart[t + 1],
    // hence the extra slot.
    int typeStart[kShaderPropTypeCount + 1] = {};
    std::vector<int32_t, bench::SystemAllocator<int32_t>> names, mergedNames;
    std::vector<uint32_t, bench::SystemAllocator<uint32_t>> descs, mergedDescs;
    std::vector<DynamicPropertySheet::PendingProperty, bench::SystemAllocator<DynamicPropertySheet::PendingProperty>>
        pending;
};

void BM_DynamicSheetPlainStableMerge(benchmark::State& state)
{
    std::vector<PlainSheet> sheets(kSheets);
    for (PlainSheet& sheet : sheets)
    {
        for (int i = 0; i < kProperties; ++i)
        {
            sheet.names.push_back(1000 + i);
            sheet.descs.push_back(static_cast<uint32_t>(i * 16));
            ++sheet.typeStart[TypeOfProperty(i) + 1];
        }
        // The counts were stored one slot up, so a running sum turns them into starts: 128, 96 and
        // 32 become 0, 128, 224 and 256.
        for (int t = 1; t <= kShaderPropTypeCount; ++t)
            sheet.typeStart[t] += sheet.typeStart[t - 1];
        for (int i = 0; i < kPending; ++i)
            sheet.pending.push_back({TypeOfPending(i), 5000 + i, static_cast<uint32_t>(i * 16)});
        // Room for all 320 results, and clear() keeps it, so the timed loop does not reallocate.
        sheet.mergedNames.reserve(kProperties + kPending);
        sheet.mergedDescs.reserve(kProperties + kPending);
    }
    for (auto _ : state)
    {
        for (PlainSheet& sheet : sheets)
        {
            sheet.mergedNames.clear();
            sheet.mergedDescs.clear();
            for (int t = 0; t < kShaderPropTypeCount; ++t)
            {
                for (int i = sheet.typeStart[t]; i < sheet.typeStart[t + 1]; ++i)
                {
                    sheet.mergedNames.push_back(sheet.names[static_cast<size_t>(i)]);
                    sheet.mergedDescs.push_back(sheet.descs[static_cast<size_t>(i)]);
                }
                // One pass over the pending list per type keeps entries of equal type in the order
                // they were added, behind the existing ones.
                for (const auto& p : sheet.pending)
                    if (p.type == t)
                    {
                        sheet.mergedNames.push_back(p.id);
                        sheet.mergedDescs.push_back(p.desc);
                    }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSheets);
}
BENCHMARK(BM_DynamicSheetPlainStableMerge)->Unit(benchmark::kMicrosecond);
} // namespace
