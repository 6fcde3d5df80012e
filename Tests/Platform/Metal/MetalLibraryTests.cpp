#include "Platform/Metal/MetalLibrary.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The tests build their devices from this configuration, so a new setting that all of them need
// belongs here. Fields other than frameworkPresent keep the defaults of MetalStandInConfig.
MetalStandInConfig WithFramework()
{
    MetalStandInConfig config;
    config.frameworkPresent = true;
    return config;
}

// Every form the subset has: structs with attributes, the three function kinds, textures, samplers,
// swizzles, math, if, for, discard and writes.
const char* const kWholeSubset = R"(#include <metal_stdlib>
using namespace metal;

struct VertexIn
{
    float3 position [[attribute(0)]];
    float2 uv [[attribute(1)]];
};
struct VertexOut
{
    float4 position [[position]];
    half2 uv;
};
struct Globals
{
    float4x4 matrix;
    float4 tint;
    bool flags[3];
};

vertex VertexOut vert(VertexIn in [[stage_in]], constant Globals& globals [[buffer(1)]])
{
    VertexOut out;
    out.position = globals.matrix * float4(in.position, 1.0);
    out.uv = half2(in.uv.yx);
    return out;
}

fragment half4 frag(VertexOut in [[stage_in]], texture2d<half> tex [[texture(0)]], sampler s [[sampler(0)]],
                    constant Globals& globals [[buffer(0)]])
{
    half4 c = tex.sample(s, float2(in.uv));
    float sum = 0.0f;
    for (int i = 0; i < 3; i++)
    {
        if (globals.flags[i])
            sum += 1.0e-1f;
        else
            sum -= -2.5;
    }
    if (c.a < 0.5h)
        discard_fragment();
    return c * half(saturate(sum)) + half4(clamp(globals.tint.rgb, 0.0, 1.0), 1.0);
}

constexpr sampler clamped(coord::normalized, address::clamp_to_edge, filter::linear, mip_filter::linear);
fragment half4 fixedSampler(VertexOut in [[stage_in]], texture2d<half> tex [[texture(0)]])
{
    constexpr sampler local(filter::nearest);
    return tex.sample(clamped, float2(in.uv)) + tex.sample(local, float2(0.5));
}

kernel void fill(device uint* out [[buffer(0)]], texture2d<float, access::write> image [[texture(1)]],
                 uint2 id [[thread_position_in_grid]])
{
    out[id.x] = id.x * 3 + 1;
    image.write(float4(1.0), id);
}
)";
} // namespace

// A single compile has to accept all the constructs together, so one unsupported form in
// kWholeSubset fails the test before an entry point is looked up. Nothing is run here; the results
// of running kernels are checked by the tests further down.
TEST(MetalLibrary, TheWholeSubsetCompilesAndNamesItsEntryPoints)
{
    MTLDevice device(WithFramework());
    MTLRef<NSError> error;
    MTLRef<MTLLibrary> library = device.newLibraryWithSource(kWholeSubset, MTLCompileOptions(), &error);
    // The message tests error for null because it is evaluated exactly when the library is null,
    // and a compile that failed without filling in error would otherwise be dereferenced here.
    ASSERT_NE(nullptr, library) << (error != nullptr ? error->localizedFailureReason : "");
    // Success has to leave the error reference untouched, so callers may treat a non-null error as
    // a failure.
    EXPECT_EQ(nullptr, error);
    const struct
    {
        const char* name;
        MTLFunctionType type;
    } entries[] = {{"vert", MTLFunctionTypeVertex},
                   {"frag", MTLFunctionTypeFragment},
                   {"fixedSampler", MTLFunctionTypeFragment},
                   {"fill", MTLFunctionTypeKernel}};
    // Looking up all four names shows that two fragment functions can share a library and that
    // each function keeps its own stage.
    for (const auto& entry : entries)
    {
        MTLRef<MTLFunction> function = library->newFunctionWithName(entry.name);
        // Fatal, because the next two checks dereference the function.
        ASSERT_NE(nullptr, function) << entry.name;
        EXPECT_EQ(entry.type, function->functionType());
        EXPECT_EQ(entry.name, function->name());
    }
    // A function without a stage qualifier, and a name the source lacks, are no entry points.
    EXPECT_EQ(nullptr, library->newFunctionWithName("VertexIn"));
    // An unknown name and a null name both have to give a null function, not a stop or a crash, so
    // a caller can probe for an entry point and test the result.
    EXPECT_EQ(nullptr, library->newFunctionWithName("missing"));
    EXPECT_EQ(nullptr, library->newFunctionWithName(nullptr));
}

TEST(MetalLibrary, WhatLeavesTheSubsetIsAnErrorWithItsLineAndText)
{
    MTLDevice device(WithFramework());
    const struct
    {
        const char* source;
        // Counted from 1 within source. Adding a line break to a row's source means adjusting this
        // number too.
        int line;
        // A part of the reason that must appear somewhere after the line prefix; the rest of the
        // wording is left open.
        const char* what;
    } rows[] = {
        {"fragment float4 f()\n{\n    while (true) {}\n}\n", 3, "'while' is not in the subset"},
        {"fragment float4 f()\n{\n    return colour;\n}\n", 3, "unknown name 'colour'"},
        {"#define N 3\n", 1, "directive '#define N 3'"},
        {"#include <other>\n", 1, "directive '#include <other>'"},
        {"vertex float4 v(uint id [[vertex_id]])\n{\n    return float4(0);\n}\n", 1,
         "attribute 'vertex_id' is not in the subset"},
        {"fragment float4 f(texture2d<float> t [[texture(0)]])\n{\n    return t.gather(0);\n}\n", 3,
         "method 'gather' is not in the subset"},
        {"fragment float4 f()\n{\n    double x = 1;\n    return float4(x);\n}\n", 3, "unknown type 'double'"},
        {"constant float k = 1;\n", 1, "'constant' is not in the subset at program scope"},
        {"fragment float4 f()\n{\n    return float4(1);\n", 4, "missing '}'"},
        {"fragment float4 f()\n{\n    float4 c = float4(1);\n    return c.xq;\n}\n", 4, "unknown member 'xq'"},
        {"fragment float4 f()\n{\n    return \"x\";\n}\n", 3, "string and character literals"},
        {"fragment float4 f()\n{\n    return float4(1) @ 2;\n}\n", 3, "character '@'"},
        {"constexpr sampler s(filter::cubic);\n", 1, "sampler setting 'filter::cubic'"},
        {"constexpr float k = 1;\n", 1, "only constexpr samplers"},
        {"float h(float x)\n{\n    return x;\n}\nfloat h(float x, float y)\n{\n    return y;\n}\n", 5,
         "function 'h' is defined twice"},
        {"kernel void k()\n{\n}\nkernel void k()\n{\n}\n", 4, "function 'k' is defined twice"},
    };
    for (const auto& row : rows)
    {
        // Declared inside the loop so that a row which fails to set an error can't pass on the one
        // left by the row before.
        MTLRef<NSError> error;
        MTLRef<MTLLibrary> library = device.newLibraryWithSource(row.source, MTLCompileOptions(), &error);
        EXPECT_EQ(nullptr, library) << row.source;
        // Fatal, unlike the check above it, since everything below reads through error. A failure
        // here ends the whole test and the later rows are not tried.
        ASSERT_NE(nullptr, error) << row.source;
        EXPECT_EQ(row.line, error->line) << row.source;
        // The description is the same fixed text for all rows; what tells them apart is in the
        // failure reason.
        EXPECT_EQ("Compilation failed", error->localizedDescription);
        const std::string& reason = error->localizedFailureReason;
        EXPECT_EQ(0u, reason.find("line " + std::to_string(row.line) + ": ")) << reason;
        EXPECT_NE(std::string::npos, reason.find(row.what)) << reason;
    }
    // The reason carries the offending line's text.
    MTLRef<NSError> error;
    // The returned library isn't needed, since the loop has already shown that this source is
    // refused. The index ties the check below to the 'while' row, so that row has to stay first in
    // the table.
    device.newLibraryWithSource(rows[0].source, MTLCompileOptions(), &error);
    ASSERT_NE(nullptr, error);
    // The leading line break and the four spaces are part of the match: the source line has to
    // stand on its own line of the reason with its indentation kept.
    EXPECT_NE(std::string::npos, error->localizedFailureReason.find("\n    while (true) {}"));
}

// Fills a descriptor, creates a state from it and reads the values back through the state. The
// label is read through an accessor of the state itself, so it has to be carried over along with
// the filter and address settings.
TEST(MetalLibrary, SamplerStatesKeepTheirDescriptor)
{
    MTLDevice device(WithFramework());
    MTLSamplerDescriptor desc;
    desc.minFilter = desc.magFilter = MTLSamplerMinMagFilterLinear;
    desc.mipFilter = MTLSamplerMipFilterLinear;
    desc.maxAnisotropy = 8;
    desc.sAddressMode = MTLSamplerAddressModeRepeat;
    desc.label = "s";
    MTLRef<MTLSamplerState> state = device.newSamplerStateWithDescriptor(desc);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(MTLSamplerMipFilterLinear, state->descriptor().mipFilter);
    EXPECT_EQ(8u, state->descriptor().maxAnisotropy);
    EXPECT_EQ(MTLSamplerAddressModeRepeat, state->descriptor().sAddressMode);
    EXPECT_EQ("s", state->label());
}

namespace
{
// Runs kernel "k" over `threads` threads with one zeroed buffer of `count` elements at index 0, and
// `texture` at 0 and a sampler of `sampler` at 0 when given; empty when the source does not compile
// (the reason in `error`).
template <class T>
std::vector<T> RunKernel(MTLDevice& device, const std::string& source, size_t count, uint32_t threads,
                         std::string& error, const MTLRef<MTLTexture>& texture = nullptr,
                         const MTLSamplerDescriptor* sampler = nullptr)
{
    // Kept apart from the caller's string because it is filled only when compiling fails. A kernel
    // that stops while running leaves `error` as it was, so a result of `count` elements proves
    // that the source compiled, not that the kernel reached its end. Callers that care check the
    // console log.
    MTLRef<NSError> compileError;
    MTLRef<MTLLibrary> library = device.newLibraryWithSource(source, MTLCompileOptions(), &compileError);
    if (library == nullptr)
    {
        // Relies on the compiler setting an error whenever it returns no library, which the test
        // of refused sources checks.
        error = compileError->localizedFailureReason;
        return {};
    }
    MTLComputePipelineDescriptor desc;
    // The name is fixed, so sources passed to this helper have to call their kernel "k".
    desc.computeFunction = library->newFunctionWithName("k");
    MTLRef<MTLComputePipelineState> state = device.newComputePipelineStateWithDescriptor(desc, nullptr);
    MTLRef<MTLBuffer> buffer = device.newBufferWithLength(count * sizeof(T), 0);
    // Elements that no thread writes have to come back as 0. Several expected tables count on it,
    // such as {1, 2, 3, 0} for a kernel that returns before its last write, and so do the rows
    // where a dispatch stops without writing.
    std::memset(buffer->contents(), 0, count * sizeof(T));
    MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
    MTLRef<MTLCommandBuffer> commands = queue->commandBuffer();
    MTLRef<MTLComputeCommandEncoder> encoder = MTLNewComputeCommandEncoder(*commands);
    encoder->setComputePipelineState(state);
    encoder->setBuffer(buffer, 0, 0);
    // Left unbound when no texture is given, which is how one test reaches the "has no texture
    // bound" message. The sampler below works the same way.
    if (texture != nullptr)
        encoder->setTexture(texture, 0);
    if (sampler != nullptr)
        encoder->setSamplerState(device.newSamplerStateWithDescriptor(*sampler), 0);
    // Groups of one thread each, so the number of groups is the number of threads and
    // thread_position_in_grid.x runs from 0 to threads - 1 while y stays 0.
    encoder->dispatchThreadgroups(MTLSize{threads, 1, 1}, MTLSize{1, 1, 1});
    // Metal requires encoding to be ended before the command buffer is committed.
    encoder->endEncoding();
    commands->commit();
    // The kernel runs on a completion thread after the commit, so reading the buffer before this
    // returns could see zeros or half of the results.
    commands->waitUntilCompleted();
    const T* values = static_cast<const T*>(buffer->contents());
    // Copied out because `buffer` is a local reference and its memory can't be relied on after the
    // return.
    return std::vector<T>(values, values + count);
}
} // namespace

// In the first kernel the loop adds 0, subtracts 0.5, adds 2 and subtracts 0.5, leaving sum at 1.
// The clamp gives 0 and the square root 2, so thread i writes 1 + 2 * i + 2, which is 11 for
// thread 4.
TEST(MetalLibrary, KernelsRunOverTheirGrid)
{
    MTLDevice device(WithFramework());
    std::string error;
    // Locals, for, if/else, compound assignment, math, swizzles and constructors.
    const std::vector<float> floats = RunKernel<float>(device, R"(
kernel void k(device float* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])
{
    float sum = 0.0;
    for (int i = 0; i < 4; i++)
    {
        if (i % 2 == 0)
            sum += float(i);
        else
            sum -= 0.5;
    }
    float2 v = float2(id.x, 2.0);
    out[id.x] = max(sum, 0.0) + v.y * v.x + clamp(-3.0, 0.0, 1.0) + sqrt(4.0);
}
)",
                                                       5, 5, error);
    // An empty result means the source didn't compile. This must be fatal, because the loop below
    // indexes five elements.
    ASSERT_EQ(5u, floats.size()) << error;
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(1.0f + 2.0f * float(i) + 2.0f, floats[i]) << i;
    // Unsigned arithmetic wraps like the GPU's.
    const std::vector<uint32_t> wrapped =
        RunKernel<uint32_t>(device,
                            "kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n"
                            "{\n    out[id.x] = id.x - 1u;\n}\n",
                            2, 2, error);
    ASSERT_EQ(2u, wrapped.size());
    // Thread 0 computes 0 - 1 and has to wrap to the largest 32-bit value; thread 1 computes 1 -
    // 1. A kernel doing this arithmetic in a wider or signed type and converting late could differ
    // from the first.
    EXPECT_EQ(0xFFFFFFFFu, wrapped[0]);
    EXPECT_EQ(0u, wrapped[1]);
}

// Each row is one expression, evaluated by a single thread. Rows that add two calls weight one of
// them so that a mistake in either shows: step(0.5, 0.4) is 0 and step(0.5, 0.5) is 1, because the
// edge itself counts as passed, giving 0 + 1 * 10 = 10. Likewise round(2.5) goes away from zero to
// 3 and trunc(-1.7) gives -1, which makes 2. The second smoothstep lies beyond its upper edge and
// has to be held at 1.
TEST(MetalLibrary, KernelsRunTheVectorAndShapingFunctions)
{
    MTLDevice device(WithFramework());
    const struct
    {
        // Pasted to the right of "out[id.x] = ", so it has to be a scalar; vector results are
        // reduced with a swizzle such as .z or .y.
        const char* expression;
        float expected;
    } rows[] = {
        {"length(float2(3.0, 4.0))", 5.0f},
        {"normalize(float3(0.0, 3.0, 4.0)).z", 0.8f},
        {"distance(float2(1.0, 1.0), float2(4.0, 5.0))", 5.0f},
        {"rsqrt(16.0)", 0.25f},
        {"mix(2.0, 4.0, 0.25)", 2.5f},
        {"mix(float2(0.0), float2(8.0, 4.0), float2(0.5, 0.25)).y", 1.0f},
        {"fma(2.0, 3.0, 1.0)", 7.0f},
        {"step(0.5, 0.4) + step(0.5, 0.5) * 10.0", 10.0f},
        {"smoothstep(0.0, 2.0, 1.0)", 0.5f},
        {"smoothstep(0.0, 2.0, 3.0)", 1.0f},
        {"cross(float3(1.0, 0.0, 0.0), float3(0.0, 1.0, 0.0)).z", 1.0f},
        {"exp2(3.0) + log2(4.0)", 10.0f},
        {"sign(-2.0) + sign(0.0) * 5.0", -1.0f},
        {"round(2.5) + trunc(-1.7)", 2.0f},
    };
    for (const auto& row : rows)
    {
        std::string error;
        const std::string source =
            std::string("kernel void k(device float* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
                        "    out[id.x] = ") +
            row.expression + ";\n}\n";
        const std::vector<float> out = RunKernel<float>(device, source.c_str(), 1, 1, error);
        ASSERT_EQ(1u, out.size()) << row.expression << ": " << error;
        // The tolerance is there for results such as 0.8, which has no exact float form. Near 10
        // it leaves room for about one float step, so rows with much larger results would need a
        // wider one.
        EXPECT_NEAR(row.expected, out[0], 1e-6f) << row.expression;
    }
}

TEST(MetalLibrary, KernelsKeepScopesEvaluationOrderAndPlaces)
{
    // What a compiled kernel must keep of the source: which declaration a name means, what each
    // assignment writes to, when a step applies and where a return stops. One thread; out[0..3].
    MTLDevice device(WithFramework());
    // The values are chosen so that a likely slip changes them. In the loop row, `twice` starts at
    // 0 each round and the sum is 0 + 2 + 4 + 6 = 12; carrying it over from round to round would
    // give 0 + 2 + 6 + 12 = 20. In the swizzle row, v.zx puts 30 in z and 10 in x, y becomes 2 *
    // 5, and w + r is 4 + 10 because r names the same component as x.
    const struct
    {
        const char* what;
        // Pasted into the kernel's braces, so it may hold several statements. In the division row
        // -7 / 2 is -3 and gives 7 after adding 10, where rounding down would give 6; -7 % 3 is -1
        // and gives 9. The return row has a loop bound of 10 over a buffer of 4, so it also
        // depends on the return being taken at i == 2.
        const char* body;
        // Covers the whole buffer, so a 0 here also states that the body must not have written
        // that element.
        uint32_t expected[4];
    } rows[] = {
        {"an inner local's initialiser sees the outer one; the outer one comes back after the block",
         "uint a = 1u;\n    {\n        uint a = a + 10u;\n        out[0] = a;\n    }\n    out[1] = a;",
         {11, 1, 0, 0}},
        {"a local of a loop's body is made anew each round",
         "uint sum = 0u;\n    for (uint i = 0u; i < 4u; i++)\n    {\n        uint twice;\n        twice += i * 2u;\n"
         "        sum += twice;\n    }\n    out[0] = sum;",
         {12, 0, 0, 0}},
        {"steps before and after on locals and buffer elements",
         "uint i = 5u;\n    out[0] = i++;\n    out[1] = ++i;\n    out[2] = i;\n    out[3]++;\n    out[3] += 2u;",
         {5, 7, 7, 3}},
        {"assignments through swizzles write those components",
         "uint4 v = uint4(1u, 2u, 3u, 4u);\n    v.zx = uint2(30u, 10u);\n    v.y *= 5u;\n    out[0] = v.x;\n"
         "    out[1] = v.y;\n    out[2] = v.z;\n    out[3] = v.w + v.r;",
         {10, 10, 30, 14}},
        {"conditionals, commas and logic",
         "uint a = 0u, b = 0u;\n    out[0] = a < 1u ? 7u : 9u;\n    a = 3u, b = a + 1u;\n    out[1] = b;\n"
         "    out[2] = (a > 2u && b == 4u) ? 1u : 2u;\n    out[3] = !(a == 3u) ? 5u : 6u;",
         {7, 4, 1, 6}},
        {"unsigned wrapping, integer division and remainder truncate toward zero",
         "uint z = 0u;\n    out[0] = z - 1u;\n    int n = -7;\n    out[1] = uint(n / 2 + 10);\n"
         "    out[2] = uint(n % 3 + 10);\n    out[3] = uint(float(7) / 2.0 * 2.0);",
         {0xFFFFFFFFu, 7, 9, 7}},
        {"a return inside a loop ends the function",
         "for (uint i = 0u; i < 10u; i++)\n    {\n        out[i] = i + 1u;\n        if (i == 2u)\n            return;\n"
         "    }\n    out[3] = 99u;",
         {1, 2, 3, 0}},
        {"a struct local member by member, a swizzle of a member",
         "Pair p;\n    p.a = 4u;\n    p.b = uint2(5u, 6u);\n    p.b.y += p.a;\n    out[0] = p.a;\n    out[1] = p.b.x;\n"
         "    out[2] = p.b.y;",
         {4, 5, 10, 0}},
    };
    for (const auto& row : rows)
    {
        // Pair is declared in front of all the kernels, though one row uses it, so that the rows
        // can share the same frame.
        const std::string source = std::string("struct Pair\n{\n    uint a;\n    uint2 b;\n};\n"
                                               "kernel void k(device uint* out [[buffer(0)]], "
                                               "uint2 id [[thread_position_in_grid]])\n{\n    ") +
                                   row.body + "\n}\n";
        // Created before the run, so that a message printed during the dispatch is caught, and
        // anew for each row, so that messages don't carry over.
        ConsoleCapture log;
        std::string error;
        const std::vector<uint32_t> out = RunKernel<uint32_t>(device, source, 4, 1, error);
        ASSERT_EQ(4u, out.size()) << row.what << ": " << error;
        // A stopped kernel still returns four elements, some of them zero. Checking for silence
        // keeps a row that expects zeros from passing after a stop.
        EXPECT_EQ("", log.Text()) << row.what;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(row.expected[i], out[i]) << row.what << ", out[" << i << "]";
    }
}

TEST(MetalLibrary, StressOneLibrarysKernelOnTwoQueuesAtOnce)
{
    // A library's compiled functions are shared; each completion thread runs them over its own
    // scratch. Two queues dispatch the same function at once, each thread its own sums.
    MTLDevice device(WithFramework());
    MTLRef<NSError> compileError;
    MTLRef<MTLLibrary> library = device.newLibraryWithSource(
        "kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
        "    uint sum = 0u;\n    for (uint i = 0u; i <= id.x; i++)\n        sum += i;\n    out[id.x] = sum;\n}\n",
        MTLCompileOptions(), &compileError);
    ASSERT_NE(nullptr, library);
    MTLComputePipelineDescriptor desc;
    // One function and one pipeline state serve both threads on purpose; the queue, buffer and
    // command buffers are made per thread inside the lambda.
    desc.computeFunction = library->newFunctionWithName("k");
    MTLRef<MTLComputePipelineState> state = device.newComputePipelineStateWithDescriptor(desc, nullptr);
    constexpr uint32_t kThreads = 32;
    // Each thread writes its own element and the main thread reads them after both joins, so the
    // flags need neither a lock nor an atomic.
    bool right[2] = {true, true};
    // Captures by reference, so device, state and right have to outlive both threads; the joins
    // below see to that.
    auto dispatcher = [&](int who)
    {
        MTLRef<MTLCommandQueue> queue = device.newCommandQueue();
        MTLRef<MTLBuffer> buffer = device.newBufferWithLength(kThreads * sizeof(uint32_t), 0);
        // Repeating the dispatch gives the two queues many chances to overlap, which one round
        // might miss.
        for (int round = 0; round < 40; ++round)
        {
            // Cleared each round, or the correct sums of the round before would hide a dispatch
            // that wrote nothing.
            std::memset(buffer->contents(), 0, kThreads * sizeof(uint32_t));
            MTLRef<MTLCommandBuffer> commands = queue->commandBuffer();
            MTLRef<MTLComputeCommandEncoder> encoder = MTLNewComputeCommandEncoder(*commands);
            encoder->setComputePipelineState(state);
            encoder->setBuffer(buffer, 0, 0);
            encoder->dispatchThreadgroups(MTLSize{kThreads, 1, 1}, MTLSize{1, 1, 1});
            encoder->endEncoding();
            commands->commit();
            commands->waitUntilCompleted();
            const uint32_t* out = static_cast<const uint32_t*>(buffer->contents());
            // Thread i adds 0 to i, which is i * (i + 1) / 2, or 496 for the last thread, 31. A
            // loop counter or sum shared between the two runs would disturb some of these. Once
            // false, the flag stays false for the remaining rounds.
            for (uint32_t i = 0; i < kThreads; ++i)
                right[who] = right[who] && out[i] == i * (i + 1) / 2;
        }
    };
    std::thread a(dispatcher, 0), b(dispatcher, 1);
    a.join();
    b.join();
    EXPECT_TRUE(right[0]);
    EXPECT_TRUE(right[1]);
}

TEST(MetalLibrary, AKernelLeavingWhatRunsStopsWithOneError)
{
    MTLDevice device(WithFramework());
    const struct
    {
        const char* source;
        const char* what;
    } rows[] = {
        {"kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
         "    out[id.x + 5] = 1;\n}\n",
         "index 5 is outside its buffer of 2"},
        {"kernel void k(device uint* out [[buffer(0)]], texture2d<float, access::write> t [[texture(0)]], "
         "uint2 id [[thread_position_in_grid]])\n{\n    out[id.x] = 1;\n}\n",
         "parameter 't' has no texture bound"},
        {"kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
         "    out[id.x] = uint(asin(1.0));\n}\n",
         "'asin' is not run"},
        // A function the stand-in does not run stops the kernel even where no thread goes.
        {"kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
         "    out[id.x] = 1;\n    if (id.x > 5)\n        out[id.x] = uint(acos(1.0));\n}\n",
         "line 5: 'acos' is not run"},
        // A declaration stopping at a local array has run its earlier names' initialisers first.
        {"kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
         "    out[id.x] = 1;\n    if (id.x > 5)\n    {\n        int a = int(acos(1.0)), b[2];\n    }\n}\n",
         "line 6: 'acos' is not run"},
        {"kernel void k(device uint* out [[buffer(0)]], uint2 id [[thread_position_in_grid]])\n{\n"
         "    int a = int(out[id.x + 5]), b[2];\n}\n",
         "index 5 is outside its buffer of 2"},
    };
    for (const auto& row : rows)
    {
        ConsoleCapture log;
        std::string error;
        RunKernel<uint32_t>(device, row.source, 2, 2, error);
        // Still empty because compiling succeeded; the stop is reported through the log alone.
        EXPECT_EQ("", error);
        // Exactly one message for the whole dispatch, not one per thread.
        EXPECT_EQ(1u, log.Count("Metal stand-in: kernel 'k' stopped")) << log.Text();
        EXPECT_TRUE(log.Contains(row.what)) << log.Text();
    }
}

TEST(MetalLibrary, KernelsSampleLevelZeroThroughTheirSamplers)
{
    // A mipmapped 2x2 RGBA8 texture, red 0, 100 (top row), 200, 250 (bottom) (A8: those as alpha); its 1x1 level 1 is
    // 77, which no kernel sample reads (kernels have no derivatives). Thread i writes red x 255.
    MTLDevice device(WithFramework());
    MTLSamplerDescriptor nearest, linearClamp, linearRepeat;
    linearClamp.minFilter = linearClamp.magFilter = MTLSamplerMinMagFilterLinear;
    linearClamp.mipFilter = MTLSamplerMipFilterLinear;
    // Copied after linearClamp has its filters, so the two differ just in their address modes.
    // Moving this line up would leave linearRepeat with the default filters.
    linearRepeat = linearClamp;
    linearRepeat.sAddressMode = linearRepeat.tAddressMode = MTLSamplerAddressModeRepeat;
    // The two parameter lists that go into the kernel's signature: one takes the sampler from
    // index 0, the other leaves it to a constexpr sampler in the body.
    const char* const bound = "texture2d<float> t [[texture(0)]], sampler s [[sampler(0)]]";
    const char* const own = "texture2d<float> t [[texture(0)]]";
    const struct
    {
        const char* what;
        const char* parameters;
        const char* body;
        const MTLSamplerDescriptor* sampler; // bound at index 0 (none: null)
        uint32_t format;
        // Red is scaled back to 0..255 by the body. The middle of the texture weighs all four
        // texels equally: (0 + 100 + 200 + 250) / 4 = 137.5. At u = 0 half of the weight falls
        // beyond the left edge; repeating takes the 100 from the right column and gives 50, while
        // clamping takes the 0 again. v = 0.25 is the centre of the top row, so the bottom row
        // adds nothing.
        float expected; // with `error`: the dispatch stops, writing nothing
        // Null when the kernel has to finish silently; otherwise a phrase the log must contain.
        const char* error;
    } rows[] = {
        {"nearest", bound, "out[0] = t.sample(s, float2(0.75, 0.25)).x * 255.0;", &nearest, MTLPixelFormatRGBA8Unorm,
         100, nullptr},
        {"linear at the middle", bound, "out[0] = t.sample(s, float2(0.5, 0.5)).x * 255.0;", &linearClamp,
         MTLPixelFormatRGBA8Unorm, 137.5f, nullptr},
        {"linear repeating across the left edge", bound, "out[0] = t.sample(s, float2(0.0, 0.25)).x * 255.0;",
         &linearRepeat, MTLPixelFormatRGBA8Unorm, 50, nullptr},
        {"linear clamped at the left edge", bound, "out[0] = t.sample(s, float2(0.0, 0.25)).x * 255.0;", &linearClamp,
         MTLPixelFormatRGBA8Unorm, 0, nullptr},
        {"a constexpr sampler of the function", own,
         "constexpr sampler c(filter::nearest, address::clamp_to_edge);\n"
         "    out[0] = t.sample(c, float2(0.25, 0.75)).x * 255.0;",
         nullptr, MTLPixelFormatRGBA8Unorm, 200, nullptr},
        {"glyph coverage (A8) is alpha over black", bound,
         "out[0] = t.sample(s, float2(0.75, 0.75)).w * 255.0 + t.sample(s, float2(0.75, 0.75)).x;", &nearest,
         MTLPixelFormatA8Unorm, 250, nullptr},
        {"no sampler bound", bound, "out[0] = t.sample(s, float2(0.5, 0.5)).x;", nullptr, MTLPixelFormatRGBA8Unorm, 0,
         "parameter 's' has no sampler bound"},
        {"a float texture", bound, "out[0] = t.sample(s, float2(0.5, 0.5)).x;", &nearest, MTLPixelFormatR32Float, 0,
         "sampling texture 0 of pixel format 55 in a kernel"},
    };
    for (const auto& row : rows)
    {
        const std::string source = std::string("kernel void k(device float* out [[buffer(0)]], ") + row.parameters +
                                   ", uint2 id [[thread_position_in_grid]])\n{\n    " + row.body + "\n}\n";
        // The last argument asks for mip levels, which a 2x2 texture needs in order to have the
        // 1x1 level filled below.
        MTLRef<MTLTexture> texture = device.newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(row.format, 2, 2, true));
        ASSERT_NE(nullptr, texture) << row.what;
        if (row.format == MTLPixelFormatRGBA8Unorm)
        {
            const uint8_t level0[16] = {0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 250, 0, 0, 255};
            // A value that none of the expected results contains, so a sample that picked or
            // blended in level 1 would be noticed, above all with linearClamp, whose mip filter is
            // linear.
            const uint8_t level1[4] = {77, 0, 0, 255};
            // The last argument is the bytes per row: two texels of four bytes. The A8 upload
            // below passes 2, for two texels of one byte.
            texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, level0, 8);
            texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 1, level1, 4);
        }
        if (row.format == MTLPixelFormatA8Unorm)
        {
            const uint8_t coverage[4] = {0, 100, 200, 250};
            texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, coverage, 2);
        }
        ConsoleCapture log;
        std::string error;
        const std::vector<float> result = RunKernel<float>(device, source, 1, 1, error, texture, row.sampler);
        ASSERT_EQ(1u, result.size()) << row.what << ": " << error;
        const float out = result[0];
        if (row.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count("Metal stand-in: kernel 'k' stopped")) << row.what << ": " << log.Text();
            EXPECT_TRUE(log.Contains(row.error)) << row.what << ": " << log.Text();
            // The stop has to come before the write, so the element still holds the zero that
            // RunKernel put there.
            EXPECT_EQ(0.0f, out) << row.what;
            continue;
        }
        EXPECT_EQ("", log.Text()) << row.what;
        // Looser than an exact comparison because the value has been divided by 255 and multiplied
        // again on the way.
        EXPECT_NEAR(row.expected, out, 1e-3f) << row.what;
    }
}

// Four threads work on a 2x2 texture, thread i reading column i % 2 and row i / 2 in the first
// row. The size adds 2 * 10 + 2 = 22 to each texel, so the first thread gets 1.5 + 22 = 23.5. In
// the row that writes 7, all threads store the same value before reading it, so the result doesn't
// depend on the order they run in.
TEST(MetalLibrary, KernelsReadAndWriteTheirTexturesTexelByTexel)
{
    MTLDevice device(WithFramework());
    // Row by row from the top: 1.5 and -2 in the first row, 0.25 and 8 in the second. They include
    // a negative and values above 1, which a format limited to 0..1 would not keep.
    const float texels[] = {1.5f, -2.0f, 0.25f, 8.0f};
    const struct
    {
        const char* what;
        uint32_t format;
        const char* body;
        float expected[4]; // out[0..3]; NaN: the dispatch stops
        // Decides which log check applies: null asks for silence, a phrase asks for one stop
        // message that contains it. The expected values are compared in both cases.
        const char* error;
    } rows[] = {
        {"R32 float read, width and height",
         MTLPixelFormatR32Float,
         "out[id.x] = t.read(uint2(id.x % 2, id.x / 2)).x + float(t.get_width() * 10 + t.get_height());",
         {23.5f, 20.0f, 22.25f, 30.0f},
         nullptr},
        {"a read outside the texture is 0",
         MTLPixelFormatR32Float,
         "out[id.x] = t.read(uint2(id.x + 2, 0)).x + 1.0;",
         {1.0f, 1.0f, 1.0f, 1.0f},
         nullptr},
        {"a write outside changes nothing, one inside is read back by a later dispatch's thread",
         MTLPixelFormatR32Float,
         "t.write(float4(float(id.x) * 100.0), uint2(id.x, 5));\n    t.write(float4(7.0), uint2(1, 1));\n"
         "    out[id.x] = t.read(uint2(1, 1)).x;",
         {7.0f, 7.0f, 7.0f, 7.0f},
         nullptr},
        {"a coordinate that is not a number reads 0 and writes nothing",
         MTLPixelFormatR32Float,
         "float nan = 0.0 / 0.0;\n    t.write(float4(9.0), float2(nan, 0.0));\n"
         "    out[id.x] = t.read(float2(0.0, nan)).x + t.read(uint2(0, 0)).x;",
         {1.5f, 1.5f, 1.5f, 1.5f},
         nullptr},
        {"another format stops the dispatch",
         MTLPixelFormatRGBA16Float,
         "out[id.x] = t.read(uint2(0, 0)).x;",
         {0, 0, 0, 0},
         "pixel format 115 is not run"},
    };
    for (const auto& row : rows)
    {
        // The texture is declared read_write because some bodies both write a texel and read it
        // back in the same kernel.
        const std::string source = std::string("kernel void k(device float* out [[buffer(0)]], texture2d<float, "
                                               "access::read_write> t [[texture(0)]], "
                                               "uint2 id [[thread_position_in_grid]])\n{\n    ") +
                                   row.body + "\n}\n";
        MTLRef<MTLTexture> texture = device.newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(row.format, 2, 2, false));
        ASSERT_NE(nullptr, texture) << row.what;
        // The eight bytes per row are two 32-bit floats. The other format gets no texels, since
        // its dispatch has to stop before one matters.
        if (row.format == MTLPixelFormatR32Float)
            texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels, 8);
        ConsoleCapture log;
        std::string error;
        const std::vector<float> out = RunKernel<float>(device, source, 4, 4, error, texture);
        ASSERT_EQ(4u, out.size()) << row.what << ": " << error;
        if (row.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count("Metal stand-in: kernel 'k' stopped")) << row.what << ": " << log.Text();
            EXPECT_TRUE(log.Contains(row.error)) << row.what << ": " << log.Text();
        }
        else
        {
            EXPECT_EQ("", log.Text()) << row.what;
        }
        // Runs for the stopped row too, where zeros show that no thread wrote its element.
        // Comparing exactly works because the texels are stored as 32-bit floats and the sums have
        // exact float forms.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(row.expected[i], out[i]) << row.what << ", thread " << i;
    }
}
