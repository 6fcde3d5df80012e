/*
 * Keeps a GL record for each registered texture ID and applies program, texture and sampler
 * bindings while skipping redundant ones. A lookup goes from ID to the shared ID map, which holds
 * a slot number plus one, and from there to the pool slot, whose stored ID must match. The pool is
 * made with the first record and deleted with the last. The binding functions compare against the
 * device state's unit records, so those must be reset when the real GL bindings may have changed
 * behind them.
 */
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
struct TextureRecordSlotGLES
{
    // Slots are allocated singly, so a record's address stays valid while the pool grows, until
    // that record is destroyed.
    TextureRecordGLES record;
    // Kept so that a lookup can tell whether the slot still belongs to the ID it came from.
    TextureID id;
};

// Slots of live records; free slots are null and reused. Device thread only.
struct TextureRecordPoolGLES
{
    dynamic_array<TextureRecordSlotGLES*> slots = dynamic_array<TextureRecordSlotGLES*>(kMemGfxDevice);
    dynamic_array<uint32_t> freeSlots = dynamic_array<uint32_t>(kMemGfxDevice);
    size_t live = 0;
};
TextureRecordPoolGLES* g_TextureRecords = nullptr;
bool g_MadeTextureIdMap = false;

TextureRecordSlotGLES* FindTextureRecordSlotGLES(TextureID id, uint32_t* slotOut)
{
    if (g_TextureRecords == nullptr)
        return nullptr;
    NativeTextureEntry entry;
    // Zero is not a slot, because slots are stored plus one: map value 1 is slot 0.
    if (!TextureIdMap::Find(id, entry) || entry.nativeTexture <= 0)
        return nullptr;
    const uint64_t slot = static_cast<uint64_t>(entry.nativeTexture) - 1;
    if (slot >= g_TextureRecords->slots.size())
        return nullptr;
    TextureRecordSlotGLES* record = g_TextureRecords->slots[static_cast<size_t>(slot)];
    // The map's number alone proves nothing: it could be in range yet point to a freed slot or to
    // another ID's record. Such entries count as not found.
    if (record == nullptr || record->id != id)
        return nullptr;
    if (slotOut != nullptr)
        *slotOut = static_cast<uint32_t>(slot);
    return record;
}

// May delete the pool itself, so callers must test g_TextureRecords again before using it.
void FreeTextureRecordSlotGLES(uint32_t slot)
{
    TARVO_DELETE(g_TextureRecords->slots[slot], kMemGfxDevice);
    g_TextureRecords->slots[slot] = nullptr;
    g_TextureRecords->freeSlots.push_back(slot);
    if (--g_TextureRecords->live == 0)
    {
        TARVO_DELETE(g_TextureRecords, kMemGfxDevice);
        g_TextureRecords = nullptr;
    }
}
} // namespace

TextureRecordGLES* FindTextureRecordGLES(TextureID id)
{
    TextureRecordSlotGLES* slot = FindTextureRecordSlotGLES(id, nullptr);
    return slot != nullptr ? &slot->record : nullptr;
}

// An existing record is returned as it is, and target is then ignored. A new one starts as 1x1x1
// with one level.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID id, uint32_t target)
{
    if (TextureRecordGLES* existing = FindTextureRecordGLES(id))
        return existing;
    if (!TextureIdMap::IsInitialized())
    {
        // Device creation has not made the registry (a device made directly): the records make it
        // and take it away with them.
        TextureIdMap::Initialize();
        g_MadeTextureIdMap = true;
    }
    if (g_TextureRecords == nullptr)
        g_TextureRecords = TARVO_NEW(TextureRecordPoolGLES, kMemGfxDevice)();
    uint32_t slot;
    if (!g_TextureRecords->freeSlots.empty())
    {
        // The most recently freed slot is reused first, so the array grows only when there are no
        // gaps.
        slot = g_TextureRecords->freeSlots.back();
        g_TextureRecords->freeSlots.pop_back();
    }
    else
    {
        slot = static_cast<uint32_t>(g_TextureRecords->slots.size());
        g_TextureRecords->slots.push_back(nullptr);
    }
    TextureRecordSlotGLES* record = TARVO_NEW(TextureRecordSlotGLES, kMemGfxDevice)();
    record->id = id;
    record->record.target = target;
    record->record.width = record->record.height = record->record.depth = 1;
    record->record.mipCount = 1;
    g_TextureRecords->slots[slot] = record;
    ++g_TextureRecords->live;
    // Registered last, once the slot is filled, so the map never leads to an empty slot.
    TextureIdMap::Register(id, static_cast<intptr_t>(slot) + 1, kTexDimNone);
    return &record->record;
}

void DestroyTextureRecordGLES(TextureID id)
{
    uint32_t slot = 0;
    if (FindTextureRecordSlotGLES(id, &slot) == nullptr)
        return;
    // The lookup must succeed first, so an ID registered for something other than a record here is
    // not removed from the map. The GL texture itself is not deleted.
    TextureIdMap::Unregister(id);
    FreeTextureRecordSlotGLES(slot);
}

size_t GetTextureRecordCountGLES()
{
    return g_TextureRecords != nullptr ? g_TextureRecords->live : 0;
}

void DestroyAllTextureRecordsGLES()
{
    // The pool goes away with its last record, which ends the walk.
    for (uint32_t slot = 0; g_TextureRecords != nullptr && slot < g_TextureRecords->slots.size(); ++slot)
    {
        if (g_TextureRecords->slots[slot] == nullptr)
            continue;
        const TextureID id = g_TextureRecords->slots[slot]->id;
        uint32_t registered = 0;
        // Unregisters only if the map still leads to this slot; if the ID now has another entry,
        // that entry is left alone.
        if (FindTextureRecordSlotGLES(id, &registered) != nullptr && registered == slot)
            TextureIdMap::Unregister(id);
        FreeTextureRecordSlotGLES(slot);
    }
    // The map is cleaned up only if the records made it; one set up elsewhere stays.
    if (g_MadeTextureIdMap)
        TextureIdMap::Cleanup();
    g_MadeTextureIdMap = false;
}

void SetDeviceProgramGLES(DeviceStateGLES& state, uint32_t program, bool usesPatches, int patchVertices,
                          uint32_t clipMask)
{
    GLWrapperGLES& gl = *state.gl;
    if (gl.GetCurrentProgram() != program)
        gl.UseProgram(program, usesPatches);
    // Patch size is set even when the program was already current, since it can differ between
    // draws with the same program.
    if (usesPatches && gl.Caps().glesHasTessellation)
        gl.SetPatchVertices(patchVertices);
    gl.SetClipDistances(clipMask);
}

void SetDeviceTextureGLES(DeviceStateGLES& state, uint32_t texture, uint32_t target, int unit, int samplerKind)
{
    if (unit < 0 || unit >= 32)
        return;
    GLWrapperGLES& gl = *state.gl;
    // Comes before the texture bind, which acts on whichever unit is active.
    if (state.activeUnit != unit)
    {
        gl.ActiveTexture(unit);
        state.activeUnit = unit;
    }
    DeviceStateGLES::Unit& record = state.units[unit];
    if (record.samplerKind != samplerKind && gl.Caps().hasComputeShaders)
    {
        if (samplerKind >= 0 && samplerKind <= 3)
        {
            uint32_t& sampler = state.sharedSamplers[samplerKind];
            // The kind's low bit gives the first argument and its high bit, inverted, the second:
            // kind 0 gives (0, 1) and kind 3 gives (1, 0). Each sampler is made on first use and
            // shared by all units.
            if (sampler == 0)
                sampler = gl.CreateSampler(samplerKind & 1, samplerKind >> 1 ? 0 : 1, 0);
            gl.BindSampler(unit, sampler);
        }
        else
            gl.BindSampler(unit, 0);
        record.samplerKind = samplerKind;
    }
    // A unit beyond those in use is bound without comparing, since its record has not been relied
    // on yet. Below that, an equal name skips the bind: with 2 units in use, unit 4 binds and
    // raises the count to 5.
    if (unit >= state.unitsInUse)
        state.unitsInUse = unit + 1;
    else if (record.texture == texture)
        return;
    gl.BindTexture(texture, target);
    record.texture = texture;
    record.target = target;
}

void ResetDeviceTextureUnitsGLES(DeviceStateGLES& state)
{
    for (DeviceStateGLES::Unit& unit : state.units)
        unit = DeviceStateGLES::Unit();
    state.unitsInUse = 0;
    // No valid unit equals -1, so the next texture call selects its unit explicitly.
    state.activeUnit = -1;
    if (state.gl != nullptr)
        state.gl->ResetState();
}

void ReleaseDeviceSamplersGLES(DeviceStateGLES& state)
{
    for (uint32_t& sampler : state.sharedSamplers)
    {
        if (sampler != 0 && state.gl != nullptr)
            state.gl->DeleteSampler(sampler);
        // Cleared even without a GL wrapper, so the next use creates a new sampler instead of
        // binding an old name.
        sampler = 0;
    }
}
