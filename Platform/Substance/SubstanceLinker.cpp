/*
 * Merges packages into one handle, lets the host create and select outputs there, and serialises
 * the result as bytes that ReadLinkedData parses back. A push turns package inputs into
 * LinkedInput and package outputs into LinkedRecipe; a LinkedOutput only picks channels of those
 * recipes. All three share one UID space in the handle, so a push may rename what it adds. Calls
 * build on each other: context, handle, pushes, created outputs and constants, selection, link. A
 * link copies from the handle, which can then be changed and linked again.
 */
#include "Platform/Substance/SubstanceKit.h"
#include "Platform/Substance/SubstanceLinked.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>

namespace substance
{
namespace
{
constexpr uint32_t kLinkedMagic = 0x4C425354; // "TSBL"
constexpr uint32_t kLinkedVersion = 1;

// A package's integer value as int32 bits: truncated toward zero, saturated (a finite float past
// the int32 range has no conversion).
uint32_t IntegerBits(float v)
{
    // 2^31 is exact as a float and INT32_MAX is not, hence >= here. So 3e9 gives INT32_MAX, and
    // -2.7 gives -2, stored as 0xFFFFFFFE. NaN must not get here, since both tests are false for
    // it and the cast is then undefined; ReadPackage accepts finite values only.
    if (v >= 2147483648.0f)
        return uint32_t(INT32_MAX);
    if (v <= -2147483648.0f)
        return uint32_t(INT32_MIN);
    return uint32_t(int32_t(v));
}

// Integer kit types keep int32 bits in a linked value, the others float bits.
bool IsIntegerType(uint32_t type)
{
    // Every type numbered from kSubstanceInputInteger2 up counts as an integer one, so a new float
    // type must be numbered below it.
    return type == kSubstanceInputInteger || type >= kSubstanceInputInteger2;
}
} // namespace

// ReadLinkedData takes the fields in this very order and divides by the record sizes, so a field
// added here needs the reader, its divisor and kLinkedVersion changed too.
std::vector<unsigned char> WriteLinkedData(const LinkedData& data)
{
    ByteWriter w;
    w.U32(kLinkedMagic);
    w.U32(kLinkedVersion);
    w.U32(uint32_t(data.inputs.size()));
    for (const LinkedInput& input : data.inputs)
    {
        w.U32(input.uid);
        w.U32(input.type);
        w.U8(input.constant ? 1 : 0);
        for (uint32_t v : input.value)
            w.U32(v);
    }
    w.U32(uint32_t(data.recipes.size()));
    for (const LinkedRecipe& recipe : data.recipes)
    {
        w.U32(recipe.uid);
        w.U32(uint32_t(recipe.recipe));
        w.U8(recipe.log2Width);
        w.U8(recipe.log2Height);
        for (uint32_t uid : {recipe.sizeInput, recipe.colourA, recipe.colourB, recipe.cells, recipe.seed})
            w.U32(uid);
    }
    w.U32(uint32_t(data.outputs.size()));
    for (const LinkedOutput& output : data.outputs)
    {
        w.U32(output.uid);
        w.U32(output.mipmaps);
        w.U32(uint32_t(output.desc.levels));
        for (const SubstanceLinkerChannel& c : output.desc.channels)
        {
            w.U32(c.sourceUID);
            w.U32(c.sourceChannel);
            w.F32(c.levelA);
            w.F32(c.levelB);
        }
    }
    // A member of a local is not moved implicitly on return; without std::move the buffer would be
    // copied.
    return std::move(w.bytes);
}

// The tables fill as records are read, so after false data may hold part of them and must not be
// used.
bool ReadLinkedData(const void* bytes, size_t size, LinkedData& data)
{
    data = {};
    ByteReader r(bytes, size);
    uint32_t magic = 0, version = 0, count = 0;
    if (!r.U32(magic) || magic != kLinkedMagic || !r.U32(version) || version != kLinkedVersion)
        return false;
    // Packages of one link together stay under the per-package limits times the pushes; bound
    // each table by what its bytes can hold.
    if (!r.U32(count) || count > r.left / 25)
        return false;
    // An input takes 25 bytes: UID 4, type 4, constant 1, values 16. With 100 bytes left a count
    // of 4 passes and 5 is refused before anything is stored.
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedInput input;
        uint8_t constant = 0;
        if (!r.U32(input.uid) || !r.U32(input.type) || !r.U8(constant) || input.type > kSubstanceInputInteger4)
            return false;
        input.constant = constant != 0;
        for (uint32_t& v : input.value)
            if (!r.U32(v))
                return false;
        data.inputs.push_back(input);
    }
    // A recipe takes 30 bytes: UID and kind 8, the log2 sizes 2, five input UIDs 20.
    if (!r.U32(count) || count > r.left / 30)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedRecipe recipe;
        uint32_t kind = 0;
        if (!r.U32(recipe.uid) || !r.U32(kind) || kind > uint32_t(Recipe::kImage) || !r.U8(recipe.log2Width) ||
            !r.U8(recipe.log2Height) || !r.U32(recipe.sizeInput) || !r.U32(recipe.colourA) || !r.U32(recipe.colourB) ||
            !r.U32(recipe.cells) || !r.U32(recipe.seed))
            return false;
        recipe.recipe = Recipe(kind);
        data.recipes.push_back(recipe);
    }
    // Unlike the other tables this one may not be empty. An output takes 76 bytes: 12 ahead of the
    // channels, then 16 for each of the four.
    if (!r.U32(count) || count == 0 || count > r.left / 76)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        LinkedOutput output;
        uint32_t levels = 0;
        if (!r.U32(output.uid) || !r.U32(output.mipmaps) || !r.U32(levels))
            return false;
        output.desc.levels = int32_t(levels);
        for (SubstanceLinkerChannel& c : output.desc.channels)
            if (!r.U32(c.sourceUID) || !r.U32(c.sourceChannel) || c.sourceChannel > 3 || !r.F32(c.levelA) ||
                !r.F32(c.levelB))
                return false;
        data.outputs.push_back(output);
    }
    if (!r.AtEnd())
        return false;
    // Every channel reads a recipe of the data.
    for (const LinkedOutput& output : data.outputs)
        for (const SubstanceLinkerChannel& c : output.desc.channels)
            if (std::none_of(data.recipes.begin(), data.recipes.end(),
                             [&](const LinkedRecipe& recipe) { return recipe.uid == c.sourceUID; }))
                return false;
    return true;
}
} // namespace substance

using namespace substance;

struct SubstanceLinkerContext
{
    SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

// Keeps what was pushed, created and selected between calls. The context is not owned and must
// outlive the pushes, which read its callback.
struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    LinkedData pushed;                 // every input and recipe pushed, outputs created
    std::vector<uint32_t> selection;   // in selection order, no repeats
    std::vector<unsigned char> linked; // the last link's bytes
    uint32_t nextUID = 1;              // where the search for a free UID starts

    bool Holds(uint32_t uid) const
    {
        return std::any_of(pushed.inputs.begin(), pushed.inputs.end(),
                           [&](const LinkedInput& i) { return i.uid == uid; }) ||
               std::any_of(pushed.recipes.begin(), pushed.recipes.end(),
                           [&](const LinkedRecipe& r) { return r.uid == uid; }) ||
               std::any_of(pushed.outputs.begin(), pushed.outputs.end(),
                           [&](const LinkedOutput& o) { return o.uid == uid; });
    }
    // A UID neither zero nor held (a package may hold the top of the range, so the count wraps).
    uint32_t TakeFreeUID()
    {
        // With 1 and 2 held and nextUID 1, this returns 3 and leaves 4.
        while (nextUID == 0 || Holds(nextUID))
            ++nextUID;
        return nextUID++;
    }
    // Finds package outputs only; a created output gives null. The pointer goes into a vector, so
    // pushing another recipe may invalidate it.
    const LinkedRecipe* Recipe(uint32_t uid) const
    {
        for (const LinkedRecipe& r : pushed.recipes)
            if (r.uid == uid)
                return &r;
        return nullptr;
    }
};

int substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t target)
{
    if (context == nullptr || apiVersion != kSubstanceLinkerAPIVersion || target != kSubstanceLinkerTarget)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context != nullptr ? kSubstanceOK : kSubstanceNoMemory;
}

int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t index, void* callback)
{
    if (context == nullptr || index != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceInvalidArgument;
    // Null is accepted and turns the notice off: a push then renames without telling the host.
    context->collision = reinterpret_cast<SubstanceLinkerUIDCollisionCallback>(callback);
    return kSubstanceOK;
}

int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    delete context;
    return kSubstanceOK;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return kSubstanceNoMemory;
    (*handle)->context = context;
    return kSubstanceOK;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    delete handle;
    return kSubstanceOK;
}

int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    Package package;
    // The whole package is checked before the handle changes, so bad data leaves it as it was.
    if (!ReadPackage(bytes, size, package, nullptr))
        return kSubstanceInvalidData;
    // A UID the handle already holds is renamed (and the host told) before anything is added.
    std::unordered_map<uint32_t, uint32_t> renamed;
    // Gives a record its UID in the handle and notes it for param. Records are added one at a
    // time, so Holds also sees the earlier ones of this package. Push a package of input 5 and
    // output 9 twice into a new handle: the first push keeps both and leaves nextUID at 10, the
    // second makes them 10 and 11.
    auto uidFor = [&](uint32_t uid, SubstanceLinkerUIDCollisionType kind)
    {
        uint32_t taken = uid;
        if (handle->Holds(uid))
        {
            taken = handle->TakeFreeUID();
            if (handle->context->collision != nullptr)
                handle->context->collision(handle, kind, uid, taken);
        }
        renamed[uid] = taken;
        // Moves the search start past a UID that was kept. For UINT32_MAX the sum would wrap to
        // zero and send the search back to the bottom.
        if (taken >= handle->nextUID && taken != UINT32_MAX)
            handle->nextUID = taken + 1;
        return taken;
    };
    // Zero stays zero, meaning no parameter. at() finds every other UID because ReadPackage
    // accepts only parameters naming an input of the same package, and the inputs are handled
    // before the outputs.
    auto param = [&](uint32_t uid) { return uid == 0 ? 0u : renamed.at(uid); };
    LinkedData& pushed = handle->pushed;
    uint32_t sizeInput = 0;
    for (const PackageInput& input : package.inputs)
    {
        LinkedInput linked;
        linked.uid = uidFor(input.uid, Substance_Linker_UIDCollision_Input);
        linked.type = input.type;
        const bool integer = IsIntegerType(input.type);
        for (int c = 0; c < 4; ++c)
        {
            // Package values are floats whatever the type: 2.0 becomes the integer 2 for an int
            // input and keeps its bits, 0x40000000, for a float one.
            if (integer)
                linked.value[c] = IntegerBits(input.value[c]);
            else
                std::memcpy(&linked.value[c], &input.value[c], 4);
        }
        // Takes the UID after renaming, so each package's outputs follow their own size input. If
        // the name occurs twice, the last one counts.
        if (input.name == "$outputsize")
            sizeInput = linked.uid;
        pushed.inputs.push_back(linked);
    }
    // Package outputs become recipes, not LinkedOutput records; those come from
    // substanceLinkerHandleCreateOutputEx or, for a plain selection, from the link. Format and
    // name are not carried over.
    for (const PackageOutput& output : package.outputs)
    {
        LinkedRecipe recipe;
        recipe.uid = uidFor(output.uid, Substance_Linker_UIDCollision_Output);
        recipe.recipe = output.recipe;
        recipe.log2Width = output.log2Width;
        recipe.log2Height = output.log2Height;
        recipe.sizeInput = sizeInput;
        recipe.colourA = param(output.colourA);
        recipe.colourB = param(output.colourB);
        recipe.cells = param(output.cells);
        recipe.seed = param(output.seed);
        pushed.recipes.push_back(recipe);
    }
    return kSubstanceOK;
}

int substanceLinkerHandleCreateOutputEx(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t format,
                                        uint32_t mipmaps, uint32_t mode, const SubstanceLinkerOutputDesc* desc)
{
    (void)format; // every output is computed as RAW RGBA8
    if (handle == nullptr || newUID == nullptr || desc == nullptr || mode != 2)
        return kSubstanceInvalidArgument;
    // All channels are checked before a UID is taken, so a refused call changes nothing. Sources
    // must be package outputs; a created output cannot feed another.
    for (const SubstanceLinkerChannel& c : desc->channels)
    {
        if (c.sourceChannel > 3)
            return kSubstanceInvalidArgument;
        if (handle->Recipe(c.sourceUID) == nullptr)
            return kSubstanceUnknownUID;
    }
    LinkedOutput output;
    output.uid = handle->TakeFreeUID();
    output.mipmaps = mipmaps;
    output.desc = *desc;
    handle->pushed.outputs.push_back(output);
    *newUID = output.uid;
    return kSubstanceOK;
}

int substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t inputUID, const int32_t value[4])
{
    if (handle == nullptr || value == nullptr)
        return kSubstanceInvalidArgument;
    // inputUID is the UID within the handle, which a push may have changed from the package's own.
    for (LinkedInput& input : handle->pushed.inputs)
        if (input.uid == inputUID)
        {
            const bool integer = IsIntegerType(input.type);
            for (int c = 0; c < 4; ++c)
            {
                if (integer)
                    input.value[c] = uint32_t(value[c]);
                else
                {
                    // Values arrive as integers for every type; 3 is stored as 3.0f, bits
                    // 0x40400000. Past 2^24 the float may round: 16777217 becomes 16777216.
                    const float f = float(value[c]);
                    std::memcpy(&input.value[c], &f, 4);
                }
            }
            input.constant = true;
            return kSubstanceOK;
        }
    return kSubstanceUnknownUID;
}

namespace
{
std::atomic<uint32_t> g_FailingSelection{0}; // selections left until the one that fails (0: none)
} // namespace

// FailSelection(3) lets two selections through and fails the third; 0 disarms it. The count is
// shared by all handles.
void substance::FailSelection(uint32_t nth)
{
    g_FailingSelection = nth;
}

int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (mode == Substance_Linker_Select_UnselectAll)
    {
        handle->selection.clear();
        return kSubstanceOK;
    }
    if (mode != Substance_Linker_Select_Select)
        return kSubstanceInvalidArgument;
    // Each selection takes one off the count, and the call that brings it from 1 to 0 fails with
    // the selection untouched. A failed exchange reloads left, so the loop retries or, once
    // another thread has reached zero, ends.
    for (uint32_t left = g_FailingSelection; left != 0;)
        if (g_FailingSelection.compare_exchange_weak(left, left - 1))
        {
            if (left == 1)
                return kSubstanceUnknownUID;
            break;
        }
    const bool created = std::any_of(handle->pushed.outputs.begin(), handle->pushed.outputs.end(),
                                     [&](const LinkedOutput& o) { return o.uid == uid; });
    if (!created && handle->Recipe(uid) == nullptr)
        return kSubstanceUnknownUID;
    // A repeat succeeds but keeps its first place, as this order decides the order of the linked
    // outputs.
    if (std::find(handle->selection.begin(), handle->selection.end(), uid) == handle->selection.end())
        handle->selection.push_back(uid);
    return kSubstanceOK;
}

int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const unsigned char** bytes, size_t* size)
{
    if (handle == nullptr || bytes == nullptr || size == nullptr)
        return kSubstanceInvalidArgument;
    // Stops here because ReadLinkedData refuses data without outputs. The bytes of an earlier link
    // stay valid.
    if (handle->selection.empty())
        return kSubstanceNothingToLink;
    LinkedData linked;
    // All inputs and recipes go along, selected or not, so every channel source can be found by
    // the reader.
    linked.inputs = handle->pushed.inputs;
    linked.recipes = handle->pushed.recipes;
    // A created output can be reached both by its own selection and through its source. With
    // output 20 created from package output 10, selecting 10 gives 10, 20; selecting 20 and then
    // 10 gives 20, 10.
    auto keep = [&](const LinkedOutput& output)
    {
        if (std::none_of(linked.outputs.begin(), linked.outputs.end(),
                         [&](const LinkedOutput& o) { return o.uid == output.uid; }))
            linked.outputs.push_back(output);
    };
    for (uint32_t uid : handle->selection)
    {
        const auto created = std::find_if(handle->pushed.outputs.begin(), handle->pushed.outputs.end(),
                                          [&](const LinkedOutput& o) { return o.uid == uid; });
        if (created != handle->pushed.outputs.end())
        {
            keep(*created);
            continue;
        }
        // A package output selected as it is: its own four channels, full chain, and every output
        // created from it.
        LinkedOutput plain;
        plain.uid = uid;
        for (uint32_t c = 0; c < 4; ++c)
            plain.desc.channels[c] = {uid, c, 0.0f, 1.0f};
        keep(plain);
        for (const LinkedOutput& output : handle->pushed.outputs)
            if (std::any_of(std::begin(output.desc.channels), std::end(output.desc.channels),
                            [&](const SubstanceLinkerChannel& c) { return c.sourceUID == uid; }))
                keep(output);
    }
    // The handle owns the bytes: the pointer handed out lasts until the next successful link or
    // the handle's release.
    handle->linked = WriteLinkedData(linked);
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}
