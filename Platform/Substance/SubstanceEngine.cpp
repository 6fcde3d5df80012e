/*
 * Computes procedural texture outputs from linked data into RGBA8 mip chains. substanceHandleInit
 * parses the linked data into a handle; input pushes then overwrite values in it, output pushes
 * queue UIDs, and substanceHandleStart runs Compute for each queued UID, passing every finished
 * buffer to the context's output callback. A start does not empty the queue, so the next one
 * computes the same outputs again unless substanceHandleFlush came between. The code takes no
 * locks, and a handle only borrows its context, which must therefore outlive the handle's last
 * start.
 */
#include "Platform/Substance/SubstanceKit.h"
#include "Platform/Substance/SubstanceLinked.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace substance;

struct SubstanceContext
{
    SubstanceMallocCallback allocate = nullptr;
    SubstanceOutputCallback outputCompleted = nullptr;
};

struct SubstanceHandle
{
    SubstanceContext* context = nullptr;
    void* userData = nullptr;
    // Pushes overwrite the values in data.inputs, so these are the current ones; `defaults` keeps
    // the linked ones.
    LinkedData data;
    std::vector<uint32_t> queryable; // indices into data.inputs of the non-constant inputs
    std::vector<uint32_t> pending;   // outputs to compute, in push order, no repeats
    std::vector<float> defaults;     // the queryable inputs' values as linked, 4 a input
    struct Image
    {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels; // tight RGBA8 rows
    };
    std::vector<std::pair<uint32_t, Image>> images; // by input UID: the last pushed image

    // Constant inputs are searched too, so a recipe reads a fixed value the same way as a pushed
    // one.
    const LinkedInput* Input(uint32_t uid) const
    {
        for (const LinkedInput& input : data.inputs)
            if (input.uid == uid)
                return &input;
        return nullptr;
    }
    const LinkedRecipe* Recipe(uint32_t uid) const
    {
        for (const LinkedRecipe& recipe : data.recipes)
            if (recipe.uid == uid)
                return &recipe;
        return nullptr;
    }
    float Float(uint32_t uid, int component, float fallback) const
    {
        const LinkedInput* input = uid != 0 ? Input(uid) : nullptr;
        if (input == nullptr)
            return fallback;
        // The value slots hold raw 32-bit patterns, so the bytes are copied; a cast would convert
        // the number instead. UID 0 means no input and gives the fallback, as does an unknown UID.
        float f;
        std::memcpy(&f, &input->value[component], 4);
        return f;
    }
    int32_t Integer(uint32_t uid, int component, int32_t fallback) const
    {
        const LinkedInput* input = uid != 0 ? Input(uid) : nullptr;
        return input != nullptr ? int32_t(input->value[component]) : fallback;
    }
    // A float4 input's four values, or a float input's grey (v, v, v, 1).
    void Colour(uint32_t uid, float fallback, float rgba[4]) const
    {
        const LinkedInput* input = uid != 0 ? Input(uid) : nullptr;
        // A float input of 0.3 gives (0.3, 0.3, 0.3, 1). Without an input the fallback fills alpha
        // as well, so a missing colour A is (0, 0, 0, 0) and a missing B is (1, 1, 1, 1).
        const bool grey = input != nullptr && input->type == kSubstanceInputFloat;
        for (int c = 0; c < 4; ++c)
            rgba[c] = grey ? (c == 3 ? 1.0f : Float(uid, 0, fallback)) : Float(uid, c, fallback);
    }
    RecipeParameters Parameters(const LinkedRecipe& r) const
    {
        RecipeParameters p;
        p.recipe = r.recipe;
        Colour(r.colourA, 0.0f, p.colourA);
        Colour(r.colourB, 1.0f, p.colourB);
        p.cells = Float(r.cells, 0, 4.0f);
        p.seed = Integer(r.seed, 0, 0);
        if (r.recipe == Recipe::kImage)
            for (const auto& [uid, image] : images)
                if (uid == r.colourA && !image.pixels.empty())
                {
                    // Borrowed from the handle's stored copy, and valid only until that input gets
                    // another image. Compute has finished reading it before it calls the output
                    // callback, so a push from there does no harm to the output just made.
                    p.image = image.pixels.data();
                    p.imageWidth = image.width;
                    p.imageHeight = image.height;
                    p.imageRowBytes = image.width * 4;
                }
        return p;
    }
    int Compute(const LinkedOutput& output);
    int SetImage(uint32_t uid, const SubstanceImageInputDesc& desc)
    {
        // The width limit is tested before width * 4 is formed, so the product is at most 16384
        // and cannot wrap.
        if (desc.format != 0 || desc.width == 0 || desc.height == 0 || desc.width > (1u << kMaxLog2Size) ||
            desc.height > (1u << kMaxLog2Size) || desc.pixels == nullptr || desc.rowBytes < desc.width * 4)
            return kSubstanceInvalidArgument;
        Image image;
        image.width = desc.width;
        image.height = desc.height;
        image.pixels.resize(size_t(desc.width) * desc.height * 4);
        // Copied row by row because source rows may be padded: with width 3 and rowBytes 16, 12
        // bytes are taken and 4 skipped.
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(&image.pixels[size_t(y) * desc.width * 4],
                        static_cast<const uint8_t*>(desc.pixels) + size_t(y) * desc.rowBytes, size_t(desc.width) * 4);
        // A second push for the same input replaces its image, so there is at most one entry per
        // UID.
        for (auto& [held, old] : images)
            if (held == uid)
            {
                old = std::move(image);
                return kSubstanceOK;
            }
        images.emplace_back(uid, std::move(image));
        return kSubstanceOK;
    }
};

namespace
{
uint8_t ToByte(float v)
{
    // Written as a negated comparison so that NaN also ends up as 0; converting it to an integer
    // would be undefined.
    if (!(v > 0.0f))
        return 0;
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

// Level l+1 from level l: the mean of each 2 x 2 block (sizes are powers of two), rounded.
void Downsample(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst)
{
    const uint32_t dw = std::max(1u, w / 2), dh = std::max(1u, h / 2);
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x)
        {
            // The clamps matter when a side is already 1: both columns (or rows) are then index 0
            // and the same texel counts twice, which keeps the divisor at 4.
            const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t sum = src[(y0 * w + x0) * 4 + c] + src[(y0 * w + x1) * 4 + c] +
                                     src[(y1 * w + x0) * 4 + c] + src[(y1 * w + x1) * 4 + c];
                // Adding 2 rounds halves up: 10, 10, 11 and 11 sum to 42, and 44 / 4 gives 11.
                dst[(y * dw + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
        }
}
} // namespace

int SubstanceHandle::Compute(const LinkedOutput& output)
{
    // The recipe behind the first channel alone decides the output's size; recipes read by the
    // other channels are evaluated at that size too.
    const LinkedRecipe* first = Recipe(output.desc.channels[0].sourceUID);
    if (first == nullptr)
        return kSubstanceUnknownUID;
    int32_t log2W = first->log2Width, log2H = first->log2Height;
    if (first->sizeInput != 0)
    {
        // The size input holds exponents, not texels: (9, 8) means 512 x 256.
        log2W = Integer(first->sizeInput, 0, log2W);
        log2H = Integer(first->sizeInput, 1, log2H);
    }
    // Must come before the shifts below, which are undefined for negative or too large counts. It
    // also bounds the buffer's size.
    if (log2W < 0 || log2H < 0 || log2W > int32_t(kMaxLog2Size) || log2H > int32_t(kMaxLog2Size))
        return kSubstanceInvalidSize;
    const uint32_t width = 1u << log2W, height = 1u << log2H;
    // The longer side sets the chain: 256 x 64 has max(8, 6) + 1 = 9 levels, down to 1 x 1. A
    // request for more levels than that is cut to the chain.
    const uint32_t chain = uint32_t(std::max(log2W, log2H)) + 1;
    const uint32_t levels = output.mipmaps == 0 ? chain : std::min(output.mipmaps, chain);
    size_t total = 0;
    // The whole chain goes into one buffer. For 4 x 2 with all levels that is 8 + 2 + 1 = 11
    // texels, or 44 bytes.
    for (uint32_t l = 0; l < levels; ++l)
        total += size_t(std::max(1u, width >> l)) * std::max(1u, height >> l) * 4;

    // The distinct recipes the four channels read, each evaluated once per row.
    struct Source
    {
        RecipeParameters parameters;
        uint32_t uid;
        std::vector<float> row;
    };
    std::vector<Source> sources;
    // Indices rather than pointers, because a later push_back may move the elements of `sources`.
    int sourceOf[4];
    for (int c = 0; c < 4; ++c)
    {
        const SubstanceLinkerChannel& ch = output.desc.channels[c];
        auto at = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return s.uid == ch.sourceUID; });
        if (at == sources.end())
        {
            const LinkedRecipe* recipe = Recipe(ch.sourceUID);
            if (recipe == nullptr)
                return kSubstanceUnknownUID;
            sources.push_back({Parameters(*recipe), ch.sourceUID, std::vector<float>(size_t(width) * 4)});
            at = sources.end() - 1;
        }
        sourceOf[c] = int(at - sources.begin());
    }
    // Allocated only after the checks that can fail, so no error return has a buffer to give back.
    // From here the function runs through to the callback, which takes the buffer over.
    auto* pixels = static_cast<uint8_t*>(context->allocate(total, 16));
    if (pixels == nullptr)
        return kSubstanceNoMemory;
    // When the channels are one recipe's own four in order and no levels apply, a row can be
    // converted in a single pass.
    const bool plain = output.desc.levels == 0 && sources.size() == 1 && output.desc.channels[0].sourceChannel == 0 &&
                       output.desc.channels[1].sourceChannel == 1 && output.desc.channels[2].sourceChannel == 2 &&
                       output.desc.channels[3].sourceChannel == 3;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (Source& s : sources)
            EvaluateRecipeRow(s.parameters, width, height, y, s.row.data());
        uint8_t* dst = pixels + size_t(y) * width * 4;
        if (plain)
        {
            const float* src = sources[0].row.data();
            for (uint32_t i = 0; i < width * 4; ++i)
                dst[i] = ToByte(src[i]);
            continue;
        }
        for (int c = 0; c < 4; ++c)
        {
            const SubstanceLinkerChannel& ch = output.desc.channels[c];
            // Starts at the wanted source channel; the stride of 4 below then stays on it.
            const float* src = sources[sourceOf[c]].row.data() + ch.sourceChannel;
            // With levelA 1 and levelB 0 the channel is inverted: a source value of 0.25 becomes
            // 0.75, stored as 191. Without the levels flag, 0 and 1 leave the value as it is.
            const float a = output.desc.levels != 0 ? ch.levelA : 0.0f;
            const float d = output.desc.levels != 0 ? ch.levelB - ch.levelA : 1.0f;
            for (uint32_t x = 0; x < width; ++x)
                dst[x * 4 + c] = ToByte(a + d * src[x * 4]);
        }
    }
    uint8_t* level = pixels;
    // Each level is made from the rounded bytes of the one before and written straight after it; w
    // and h are the size of the level being read.
    for (uint32_t l = 1; l < levels; ++l)
    {
        const uint32_t w = std::max(1u, width >> (l - 1)), h = std::max(1u, height >> (l - 1));
        uint8_t* next = level + size_t(w) * h * 4;
        Downsample(level, w, h, next);
        level = next;
    }
    // The narrowing casts lose nothing: a side is at most 4096 and there are at most 13 levels.
    // The record itself lives on this stack frame, so a callback that needs it later must copy it.
    SubstanceTextureResult result = {pixels, uint16_t(width), uint16_t(height), 0, 0, uint8_t(levels), 0};
    context->outputCompleted(this, userData, output.uid, &result);
    return kSubstanceOK;
}

int substanceContextInit(SubstanceContext** context, SubstanceMallocCallback allocate,
                         SubstanceOutputCallback outputCompleted)
{
    if (context == nullptr || allocate == nullptr || outputCompleted == nullptr)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceContext{allocate, outputCompleted};
    return *context != nullptr ? kSubstanceOK : kSubstanceNoMemory;
}

int substanceContextRelease(SubstanceContext* context)
{
    // Handles made with this context still point to it, so none of them may be started after this.
    delete context;
    return kSubstanceOK;
}

int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size,
                        void* userData)
{
    if (handle == nullptr || context == nullptr || linkedData == nullptr)
        return kSubstanceInvalidArgument;
    auto* made = new (std::nothrow) SubstanceHandle();
    if (made == nullptr)
        return kSubstanceNoMemory;
    // On a parse failure the caller's handle pointer is left untouched.
    if (!ReadLinkedData(linkedData, size, made->data))
    {
        delete made;
        return kSubstanceInvalidData;
    }
    made->context = context;
    made->userData = userData;
    // Callers' input indices count only non-constant inputs. If the first of three inputs is
    // constant, `queryable` is {1, 2} and index 0 means data.inputs[1].
    for (uint32_t i = 0; i < made->data.inputs.size(); ++i)
        if (!made->data.inputs[i].constant)
            made->queryable.push_back(i);
    made->defaults.resize(made->queryable.size() * 4);
    // All 16 bytes are copied as bit patterns, so integer inputs survive in the float array
    // unchanged.
    for (size_t q = 0; q < made->queryable.size(); ++q)
        std::memcpy(&made->defaults[q * 4], made->data.inputs[made->queryable[q]].value, 16);
    *handle = made;
    return kSubstanceOK;
}

int substanceHandleRelease(SubstanceHandle* handle)
{
    delete handle;
    return kSubstanceOK;
}

int substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->queryable.size())
        return kSubstanceIndexOutOfRange;
    // The default value handed out points into the handle: it stays valid until the release and
    // does not follow later pushes.
    const LinkedInput& input = handle->data.inputs[handle->queryable[index]];
    *desc = {input.uid, input.type, &handle->defaults[index * 4]};
    return kSubstanceOK;
}

int substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t type,
                                const void* value)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->queryable.size())
        return kSubstanceIndexOutOfRange;
    LinkedInput& input = handle->data.inputs[handle->queryable[index]];
    if (type != input.type)
        return kSubstanceInvalidType;
    // Hints return only after the index and type checks, so a wrong hint still fails, while its
    // value may be null.
    if ((flags & kSubstanceHint) != 0)
        return kSubstanceOK;
    if (value == nullptr)
        return kSubstanceInvalidArgument;
    // Image inputs pass a descriptor rather than components, and SetImage copies its pixels, so
    // the caller may free them afterwards.
    if (type == kSubstanceInputImage)
        return handle->SetImage(input.uid, *static_cast<const SubstanceImageInputDesc*>(value));
    // Strings and fonts are taken and unused: no recipe reads them.
    std::memcpy(input.value, value, size_t(SubstanceInputComponents(type)) * 4);
    return kSubstanceOK;
}

int substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, size_t count)
{
    if (handle == nullptr || (uids == nullptr && count != 0) ||
        (flags != kSubstanceOutputsPush && flags != (kSubstanceOutputsPush | kSubstanceHint)))
        return kSubstanceInvalidArgument;
    // All UIDs are checked before any is queued, so a failing push leaves the queue as it was.
    for (size_t i = 0; i < count; ++i)
        if (std::none_of(handle->data.outputs.begin(), handle->data.outputs.end(),
                         [&](const LinkedOutput& o) { return o.uid == uids[i]; }))
            return kSubstanceUnknownUID;
    if ((flags & kSubstanceHint) != 0)
        return kSubstanceOK;
    // Repeats are dropped and the first position kept: pushing 5, 5, 7 queues 5, 7.
    for (size_t i = 0; i < count; ++i)
        if (std::find(handle->pending.begin(), handle->pending.end(), uids[i]) == handle->pending.end())
            handle->pending.push_back(uids[i]);
    return kSubstanceOK;
}

int substanceHandleSetHardResources(SubstanceHandle* handle, const void* record)
{
    if (handle == nullptr || record == nullptr)
        return kSubstanceInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint64_t budget;
    // Copied bytewise because the record need not be aligned for a 64-bit read. No size is passed,
    // so the caller must supply at least 80 bytes.
    std::memcpy(&budget, bytes + 72, 8);
    RecordHardResources(bytes + 4, budget);
    return kSubstanceOK;
}

int substanceHandleStart(SubstanceHandle* handle, uint32_t flags)
{
    (void)flags;
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    uint64_t computed = 0;
    int code = kSubstanceOK;
    // The output callback may push or flush: the start computes what was pushed when it began.
    const std::vector<uint32_t> pending = handle->pending;
    for (uint32_t uid : pending)
    {
        for (const LinkedOutput& output : handle->data.outputs)
            if (output.uid == uid)
            {
                code = handle->Compute(output);
                break;
            }
        // The first failure ends the start, but outputs already handed to the callback stay with
        // the host. If the third of four fails, two are counted below and the third's code is
        // returned.
        if (code != kSubstanceOK)
            break;
        ++computed;
    }
    if (computed != 0)
        CountComputed(computed);
    return code;
}

int substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    // Only the output queue is emptied; input values and pushed images stay.
    handle->pending.clear();
    return kSubstanceOK;
}
