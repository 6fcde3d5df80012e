/*
 * Links the packages of a batch of procedural materials into one binary and attaches the materials
 * to it. PackSubstances pushes the packages into a single linker handle, ShuffleOutputs creates
 * outputs with the wanted channel layout and format, and the linked result is opened as a kit
 * handle in which each input's index is looked up. UIDs renamed during a push reach the right
 * material through a thread-local pointer, so that pointer has to be set before the push. A
 * material that cannot be packed gets the failed flag, and the rest of the batch goes on unless a
 * step they share fails.
 */
#include "Runtime/Procedural/SubstanceLinking.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceArchive.h"

#include <cstddef>
#include <cstdint>

// Formats without a case give 0, engine format 5 among them, which is why ShuffleOutputs reorders
// its channels. 32 and 33 share kit format 7, so the mapping does not round-trip for 32:
// SubstanceEngineFormat(7) gives 33.
uint32_t SubstanceKitFormat(int32_t engineFormat)
{
    switch (engineFormat)
    {
    case 10:
        return 1;
    case 12:
        return 17;
    case 32:
    case 33:
        return 7;
    case 34:
        return 11;
    default:
        return 0;
    }
}

// Returns -1 for a kit format with no engine counterpart, unlike SubstanceKitFormat, which falls
// back to 0.
int32_t SubstanceEngineFormat(uint32_t kitFormat)
{
    switch (kitFormat)
    {
    case 0:
        return 4;
    case 1:
        return 10;
    case 7:
        return 33;
    case 11:
        return 34;
    case 17:
        return 12;
    default:
        return -1;
    }
}

// Expects the linked UIDs to be settled by the push already. Stops at the first kit error and
// returns its code, leaving the outputs after it without a created UID; 0 means all were created.
int ShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralOutputInfo>& outputs,
                   std::vector<SubstanceInput>& inputs)
{
    for (ProceduralOutputInfo& output : outputs)
    {
        const uint32_t u = output.LinkedUID();
        // Saved now because SetLinkedUID below overwrites the low half with the created output's
        // UID.
        output.linkedUIDBeforeShuffle = int32_t(u);
        // Red, green, blue, alpha.
        SubstanceLinkerChannel rgba[4];
        int32_t levels = 0;
        // Each entry is source UID, source channel, levelA, levelB. The pair 0, 1 keeps a value
        // and 1, 0 inverts it. Here red, green and blue all carry channel 1 inverted and alpha
        // carries channel 0 unchanged; levels is 1 in the cases where some pair is swapped.
        if (output.usage == 3)
        {
            for (int c = 0; c < 3; ++c)
                rgba[c] = {u, 1, 1.0f, 0.0f};
            rgba[3] = {u, 0, 0.0f, 1.0f};
            levels = 1;
        }
        else if (output.usage == 4)
        {
            // Only channel 1 is inverted; the other three pass through in place.
            rgba[0] = {u, 0, 0.0f, 1.0f};
            rgba[1] = {u, 1, 1.0f, 0.0f};
            rgba[2] = {u, 2, 0.0f, 1.0f};
            rgba[3] = {u, 3, 0.0f, 1.0f};
            levels = 1;
        }
        else
        {
            // The alpha source's UID is this output's own copy, which SetLinkedUID on the source
            // does not touch. Alpha is therefore read from the source as pushed, even when the
            // source was shuffled earlier in this loop.
            const uint32_t alpha =
                output.alphaSource != 0 && output.AlphaSourceLinkedUID() != 0 ? output.AlphaSourceLinkedUID() : u;
            for (uint32_t c = 0; c < 3; ++c)
                rgba[c] = {u, c, 0.0f, 1.0f};
            rgba[3] = {alpha, output.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 1.0f};
            if (output.alphaSourceIsInverted)
            {
                rgba[3].levelA = 1.0f;
                rgba[3].levelB = 0.0f;
                levels = 1;
            }
        }
        SubstanceLinkerOutputDesc desc = {};
        // Engine format 5 takes its channels in the order alpha, red, green, blue.
        const int order[4] = {output.engineFormat == 5 ? 3 : 0, output.engineFormat == 5 ? 0 : 1,
                              output.engineFormat == 5 ? 1 : 2, output.engineFormat == 5 ? 2 : 3};
        for (int i = 0; i < 4; ++i)
            desc.channels[i] = rgba[order[i]];
        desc.levels = levels;
        uint32_t created = 0;
        const int code = substanceLinkerHandleCreateOutputEx(handle, &created, SubstanceKitFormat(output.engineFormat),
                                                             uint32_t(output.mipmaps), 2, &desc);
        if (code != 0)
            return code;
        output.SetLinkedUID(created);
        // An input that alters the alpha source now alters this output too. With package UIDs, if
        // output 20 takes its alpha from 30, an input listing {30} ends up with {20, 30}. Being a
        // set, it does not grow when the material is linked again.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.AlphaSourcePackageUID()) != 0)
                    input.alteredTexturesUID.insert(output.PackageUID());
    }
    return 0;
}

namespace
{
// The record whose pushes the UID-collision callback renames (linking runs on one thread at a time).
thread_local ProceduralMaterialData* t_CollisionRecord = nullptr;

// Called by the linker when a pushed UID is already taken. Records are matched by package UID,
// which stays fixed, and only the linked UID changes, so a later rename of the same item still
// finds it.
void* OnUIDCollision(void* handle, SubstanceLinkerUIDCollisionType kind, uint32_t previous, uint32_t next)
{
    ProceduralMaterialData* record = t_CollisionRecord;
    if (record == nullptr)
        return handle;
    if (kind == Substance_Linker_UIDCollision_Output)
    {
        for (ProceduralOutputInfo& output : record->outputs)
        {
            // Both tests run for each output: if 16 is renamed to 99, output 16 gets linked UID
            // 99, and an output taking its alpha from 16 must follow it to 99 as well.
            if (output.PackageUID() == previous)
                output.SetLinkedUID(next);
            if (output.AlphaSourcePackageUID() == previous)
                output.alphaSourceUID = (output.alphaSourceUID & ~0xFFFFFFFFull) | next;
        }
    }
    else
    {
        for (SubstanceInput& input : record->inputs)
            if (input.internalIdentifier == previous)
            {
                input.linkedIdentifier = next;
                break;
            }
    }
    return handle;
}

// One linker context and handle for the length of a scope. Open stops at the first failing step,
// and the destructor releases whatever was made, the handle before the context it was created on.
struct LinkerRun
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    bool Open()
    {
        return substanceLinkerContextInit(&context, kSubstanceLinkerAPIVersion, kSubstanceLinkerTarget) == 0 &&
               substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                                 reinterpret_cast<void*>(&OnUIDCollision)) == 0 &&
               substanceLinkerHandleInit(&handle, context) == 0;
    }
    ~LinkerRun()
    {
        if (handle != nullptr)
            substanceLinkerHandleRelease(handle);
        if (context != nullptr)
            substanceLinkerContextRelease(context);
    }
};

void Fail(ProceduralMaterialData* record)
{
    record->flags |= kProceduralFailed;
}

// Package UIDs of the inputs, read once from a plain link of the package.
bool ReadInputUIDs(ProceduralMaterialData& record, SubstanceContext* engine)
{
    // A linker run of its own keeps this push and selection out of the batch's handle.
    LinkerRun run;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!run.Open() || substanceLinkerHandlePushAssemblyMemory(run.handle, record.package->bytes.data(),
                                                               record.package->bytes.size()) != 0)
        return false;
    for (const ProceduralOutputInfo& output : record.outputs)
        substanceLinkerHandleSelectOutputs(run.handle, Substance_Linker_Select_Select, output.PackageUID());
    if (substanceLinkerHandleLink(run.handle, &bytes, &size) != 0)
        return false;
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, engine, bytes, size, nullptr) == 0)
    {
        for (SubstanceInput& input : record.inputs)
        {
            // internalIndex is still the index in a plain link at this point. PackSubstances later
            // replaces it with the index in the batch link, so the UID read here is the key that
            // lasts.
            SubstanceInputDesc desc = {};
            if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.uid;
        }
        substanceHandleRelease(handle);
    }
    return true;
}

// On failure the whole list is marked failed and the link is already released, so the caller must
// not touch the link again.
bool CreateLinkedData(SubstanceLink* link, const void* bytes, size_t size,
                      const std::vector<ProceduralMaterialData*>& list)
{
    SharedBinaryData* data = SharedBinaryData::Create(bytes, size);
    if (data == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        for (ProceduralMaterialData* record : list)
            Fail(record);
        ReleaseSubstanceLink(link);
        return false;
    }
    SetSubstanceLinkData(*link, data);
    data->Release(); // the link holds it now
    return true;
}
} // namespace

// Materials that have already failed or have loadingBehavior 3 are passed over. Of the others,
// each leaves either marked failed or holding a reference to the new link and counted in its
// pendingMaterials.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list, SubstanceContext* engine, void* engineUserData)
{
    if (list.empty())
        return;
    LinkerRun run;
    if (!run.Open())
    {
        ErrorString("Failed to initialize substance linker");
        for (ProceduralMaterialData* record : list)
            Fail(record);
        return;
    }
    std::vector<ProceduralMaterialData*> packed;
    packed.reserve(list.size());
    for (ProceduralMaterialData* record : list)
    {
        if ((record->flags & kProceduralFailed) != 0 || record->loadingBehavior == 3)
            continue;
        if (record->package == nullptr || record->package->bytes.empty())
        {
            ErrorFormatObject(record->materialID, "Failed to pack substance (no package data)");
            Fail(record);
            continue;
        }
        // Set before the push below, during which the collision callback may need this material.
        t_CollisionRecord = record;
        // Undoes the UIDs of an earlier link, since the callback rewrites only those that collide.
        // It has to come before the push, or it would erase the renames.
        for (ProceduralOutputInfo& output : record->outputs)
            output.SetLinkedUID(output.PackageUID());
        // The identifiers are read for all inputs together, so the first one tells whether that
        // has been done.
        if (!record->inputs.empty() && record->inputs[0].internalIdentifier == 0 && !ReadInputUIDs(*record, engine))
        {
            ErrorStringObject("Failed to initialize substance linker", record->materialID);
            Fail(record);
            continue;
        }
        // Runs after ReadInputUIDs, which may have just filled internalIdentifier, and before the
        // push, whose renames must win.
        for (SubstanceInput& input : record->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralOutputInfo& output : record->outputs)
            output.alphaSourceUID = (output.alphaSourceUID & ~0xFFFFFFFFull) | output.AlphaSourcePackageUID();
        SubstancePackage& package = *record->package;
        // Different prototypes of a package can share one push, but a second material of the same
        // prototype needs its own outputs and so a new push. For prototypes A, B, A, B of one
        // package the pushes happen at the first, third and fourth material.
        if (!package.pushed || package.pushedNames.count(record->prototypeName) != 0)
        {
            if (substanceLinkerHandlePushAssemblyMemory(run.handle, package.bytes.data(), package.bytes.size()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  record->materialID);
                Fail(record);
                continue;
            }
            package.pushed = true;
        }
        package.pushedNames.insert(record->prototypeName);
        const int code = ShuffleOutputs(run.handle, record->outputs, record->inputs);
        if (code != 0)
        {
            ErrorFormatObject(record->materialID, "Failed to pack substance (ShuffleOutputs, %d)", code);
            Fail(record);
            continue;
        }
        // The output size and random seed are built into the link as constants, so the index
        // search further down accepts their absence. The kit is given four integers, and a
        // component such as 9.7 becomes 9.
        if ((record->flags & kProceduralFixedSizeAndSeed) != 0)
            for (const SubstanceInput& input : record->inputs)
            {
                if (!input.IsFixedForLink())
                    continue;
                int32_t value[4];
                for (int c = 0; c < 4; ++c)
                    value[c] = TruncateToInt32(input.value.scalar[c]);
                if (substanceLinkerHandleSetConstantInput(run.handle, input.linkedIdentifier, value) != 0)
                    break;
            }
        packed.push_back(record);
    }
    // The pointer outlives this call, so it is cleared; a collision reported later finds null and
    // changes nothing.
    t_CollisionRecord = nullptr;
    // The push marks describe this run's linker handle only. Left set, they would make the next
    // run skip a push it needs, so the exits after the loop above go through this.
    auto clearPushes = [&]()
    {
        for (ProceduralMaterialData* record : list)
            if (record->package != nullptr)
            {
                record->package->pushed = false;
                record->package->pushedNames.clear();
            }
    };
    // Everything is unselected first, so that what was pushed for a material that failed
    // afterwards is not linked by default.
    if (!packed.empty() && substanceLinkerHandleSelectOutputs(run.handle, Substance_Linker_Select_UnselectAll, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        for (ProceduralMaterialData* record : packed)
            Fail(record);
        clearPushes();
        return;
    }
    // Walking backwards lets a failing entry be erased without skipping one: of three, erasing
    // index 1 moves the last into its place, already visited, and index 0 comes next. The break is
    // needed because packed[i] is no longer the same material.
    for (size_t i = packed.size(); i-- > 0;)
        for (const ProceduralOutputInfo& output : packed[i]->outputs)
        {
            const int code = substanceLinkerHandleSelectOutputs(run.handle, Substance_Linker_Select_Select,
                                                                uint32_t(output.linkedUIDBeforeShuffle));
            if (code != 0)
            {
                ErrorFormatObject(packed[i]->materialID,
                                  "Failed to pack substance (Substance_Linker_Select_Select, %d)", code);
                Fail(packed[i]);
                packed.erase(packed.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    if (packed.empty())
    {
        clearPushes();
        return;
    }
    SubstanceLink* link = CreateSubstanceLink();
    if (link == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        for (ProceduralMaterialData* record : packed)
            Fail(record);
        clearPushes();
        return;
    }
    ProceduralMaterialData* first = packed.front();
    SubstancePackage& package = *first->package;
    SharedBinaryData* saved = package.FindLinkedData(first->prototypeName);
    // Saved data is filed under one prototype name, so it is used only when the batch came down to
    // a single material; a merged link would hold other materials' outputs too.
    const bool keep = packed.size() == 1 && (first->flags & kProceduralKeepLinkedData) != 0;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    // With saved data to reuse, the link step is skipped and bytes stays null.
    if (!(keep && saved != nullptr) && substanceLinkerHandleLink(run.handle, &bytes, &size) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", first->materialID);
        for (ProceduralMaterialData* record : packed)
            Fail(record);
        ReleaseSubstanceLink(link);
        clearPushes();
        return;
    }
    // Three sources in order: data saved earlier, this result saved now, or a copy held by the
    // link alone. If saving fails, the material still gets its link and only the reuse is lost.
    // All three are copies, so none depends on the linker run, which closes on return.
    bool made = true;
    if (keep && saved != nullptr)
        SetSubstanceLinkData(*link, saved);
    else if (keep && package.SaveLinkedData(first->prototypeName, bytes, size))
        SetSubstanceLinkData(*link, package.FindLinkedData(first->prototypeName));
    else
    {
        if (keep)
            WarningFormat("Failed to save SBSBIN data for material %s", first->prototypeName.c_str());
        made = CreateLinkedData(link, bytes, size, packed);
    }
    // Placed before the test of made so that both paths clear the marks; when made is false,
    // CreateLinkedData has already released the link.
    clearPushes();
    if (!made)
        return;
    // The linked data keeps its size: a saved one reused is checked against it too.
    if (substanceHandleInit(&link->handle, engine, link->linkedData->GetData(), link->linkedData->GetSize(),
                            engineUserData) != 0)
    {
        // Keeps the link from being released with a handle whose initialization failed.
        link->handle = nullptr;
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", first->materialID);
        for (ProceduralMaterialData* record : packed)
            Fail(record);
        ReleaseSubstanceLink(link);
        return;
    }
    for (ProceduralMaterialData* record : packed)
    {
        bool ok = true;
        for (SubstanceInput& input : record->inputs)
        {
            // UINT32_MAX stands for "not found". The search runs until the kit refuses an index,
            // and compares linked UIDs because package UIDs repeat: if two materials share input 5
            // and the second was renamed to 9, looking for 5 would give the second the first one's
            // input.
            input.internalIndex = UINT32_MAX;
            for (uint32_t index = 0;; ++index)
            {
                SubstanceInputDesc desc = {};
                if (substanceHandleGetInputDesc(link->handle, index, &desc) != 0)
                    break;
                if (desc.uid == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            }
            // A size or seed input built in as a constant may be missing and keeps UINT32_MAX as
            // its index; any other missing input fails the material.
            if (input.internalIndex == UINT32_MAX &&
                !((record->flags & kProceduralFixedSizeAndSeed) != 0 && input.IsFixedForLink()))
            {
                ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", record->materialID);
                Fail(record);
                ok = false;
                break;
            }
        }
        if (!ok)
            continue;
        // Reached only once all inputs are resolved, so a failed material is never counted. The
        // flag records that this material has added its one to the count.
        __atomic_add_fetch(&link->pendingMaterials, 1, __ATOMIC_SEQ_CST);
        record->flags |= kProceduralCountedInLink;
        record->SetLink(link); // its own reference
    }
    // If no material took the link, this drops the last reference.
    ReleaseSubstanceLink(link); // the creation reference
}
