/*
 * Turns the constant buffers of a pass's stages into a list of what each instance supplies, and
 * tests property blocks against that list. Build collects the per-instance arrays first, takes
 * counts and sizes from them, and then adds the values the pass reads elsewhere as entries that
 * rule out instancing. The list ends up sorted by name ID with one entry per ID, which the binary
 * search in CanInstance needs.
 */
#include "Runtime/GfxDevice/InstancingLayout.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace
{
// The sort is stable, so among equal IDs the entry added first survives. Float 7, vector 3, used 7
// becomes vector 3, float 7.
void SortUnique(dynamic_array<InstancedProperty>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const InstancedProperty& a, const InstancedProperty& b) { return a.nameID < b.nameID; });
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (out == 0 || list[out - 1].nameID != list[i].nameID)
            list[out++] = list[i];
    list.resize_uninitialized(out);
}

// Anything but float and vector counts as a 64-byte matrix, so this must run before used-only
// entries join the list.
int KindBytes(int kind)
{
    return kind == kInstancedPropertyFloat ? 4 : kind == kInstancedPropertyVector ? 16 : 64;
}

// An ID of -1 means the group has no name, and it is tested before the name is looked up.
bool IsInstancingGroup(const GpuValueGroup& group)
{
    FastPropertyName name;
    name.index = group.nameID;
    return group.nameID != -1 && IsInstancingConstantBufferName(name.GetName());
}
} // namespace

bool IsInstancingConstantBufferName(const char* name)
{
    return name != nullptr &&
           (std::strcmp(name, "TarvoDrawCallInfo") == 0 || std::strncmp(name, "TarvoInstancing", 15) == 0);
}

void InstancingLayout::Reset()
{
    maxInstances = 0;
    wantsObjectToWorld = wantsWorldToObject = wantsLODFade = wantsSpriteFlip = wantsSpriteColor = false;
    defaultSheet = nullptr;
    properties.clear();
    instancedPropertyCount = 0;
    bytesPerInstance = 0;
}

// Starts with Reset, which also clears defaultSheet, so a default sheet has to be assigned after
// this call.
void InstancingLayout::Build(const GpuProgramParameters* const* stages)
{
    Reset();
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    for (int s = 0; s < kStageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuValueGroup& group : stages[s]->constantBuffers)
        {
            if (!IsInstancingGroup(group))
                continue;
            for (const GpuValueParameter& v : group.values)
            {
                if (v.arraySize == 0)
                    continue;
                // The smallest array limits the draw, since a larger batch would index past its
                // end: arrays of 500 and 250 give 250.
                maxInstances = maxInstances == 0 ? v.arraySize : std::min(maxInstances, v.arraySize);
                if (v.flags & 1)
                {
                    if (v.nameID == names.objectToWorld)
                        wantsObjectToWorld = true;
                    else if (v.nameID == names.worldToObject)
                        wantsWorldToObject = true;
                    else
                        properties.push_back(InstancedProperty{v.nameID, kInstancedPropertyMatrix});
                }
                else if (v.nameID == names.lodFade)
                    wantsLODFade = true;
                else if (v.nameID == names.spriteFlip)
                    wantsSpriteFlip = true;
                else if (v.nameID == names.spriteColor)
                    wantsSpriteColor = true;
                else
                    properties.push_back(InstancedProperty{v.nameID, v.colCount <= 1 ? kInstancedPropertyFloat
                                                                                     : kInstancedPropertyVector});
            }
        }
    }
    // Without any instanced array the layout goes back to empty, and a maxInstances of 0 makes
    // both instanced draw functions return without drawing.
    if (maxInstances <= 0)
    {
        Reset();
        return;
    }
    // Per-batch sheets hold the arrays; their arrays stop at 1023 elements.
    maxInstances = std::min<int32_t>(maxInstances, kMaxInstancesPerDraw);
    SortUnique(properties);
    // Taken while the list holds only per-instance entries. The built-ins are never in the list,
    // so they are added below: one vector property plus object-to-world gives a count of 2 and 16
    // + 64 = 80 bytes.
    instancedPropertyCount = static_cast<int32_t>(properties.size());
    for (const InstancedProperty& p : properties)
        bytesPerInstance += KindBytes(p.kind);
    const bool wanted[5] = {wantsObjectToWorld, wantsWorldToObject, wantsLODFade, wantsSpriteFlip, wantsSpriteColor};
    const int bytes[5] = {64, 64, 4, 16, 16};
    for (int i = 0; i < 5; ++i)
        if (wanted[i])
        {
            ++instancedPropertyCount;
            bytesPerInstance += bytes[i];
        }
    // Values read outside the instancing buffers are shared by the whole draw, so a block that
    // sets one cannot be folded in. They are appended last so that SortUnique keeps the
    // per-instance entry when an ID appears in both places.
    for (int s = 0; s < kStageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuValueParameter& v : stages[s]->defaultGroup.values)
            properties.push_back(InstancedProperty{v.nameID, kInstancedPropertyUsed});
        for (const GpuValueGroup& group : stages[s]->constantBuffers)
            if (!IsInstancingGroup(group))
                for (const GpuValueParameter& v : group.values)
                    properties.push_back(InstancedProperty{v.nameID, kInstancedPropertyUsed});
    }
    SortUnique(properties);
}

// A block fits if it holds only single floats, vectors and matrices, and each one the pass knows
// is per-instance with the same kind. Names absent from the list do not matter.
bool InstancingLayout::CanInstance(const ShaderPropertySheet* block) const
{
    if (block == nullptr)
        return true;
    if (block->GetCount(kShaderPropTexture) != 0 || block->GetCount(kShaderPropBuffer) != 0)
        return false;
    static const ShaderPropertyType kSections[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
    for (int k = 0; k < 3; ++k)
    {
        const ShaderPropertyType type = kSections[k];
        for (int i = 0, n = block->GetCount(type); i < n; ++i)
        {
            if (block->GetArraySize(type, i) != 1)
                return false;
            const int32_t id = block->GetName(type, i);
            const InstancedProperty* at =
                std::lower_bound(properties.begin(), properties.end(), id,
                                 [](const InstancedProperty& p, int32_t key) { return p.nameID < key; });
            // Relies on the kinds 1, 2 and 3 following the order of kSections: a float (k = 0)
            // matches only kind 1, so a float set for a vector property is refused.
            if (at != properties.end() && at->nameID == id && (at->kind == kInstancedPropertyUsed || at->kind != k + 1))
                return false;
        }
    }
    return true;
}

InstancingPropertyNames::InstancingPropertyNames()
    : baseInstanceID(FastPropertyName("tarvo_BaseInstanceID").index),
      objectToWorld(FastPropertyName("tarvo_ObjectToWorldArray").index),
      worldToObject(FastPropertyName("tarvo_WorldToObjectArray").index),
      lodFade(FastPropertyName("tarvo_LODFadeArray").index),
      spriteFlip(FastPropertyName("tarvo_SpriteFlipArray").index),
      spriteColor(FastPropertyName("tarvo_SpriteRendererColorArray").index)
{
}

// The IDs are looked up on the first call and shared afterwards; the language makes that first
// initialization thread-safe.
const InstancingPropertyNames& GetInstancingPropertyNames()
{
    static const InstancingPropertyNames s_Names;
    return s_Names;
}
