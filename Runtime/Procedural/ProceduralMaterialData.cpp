/*
 * Implements the record that carries a material's state to the worker and the counted references
 * it shares with the material. Strings, inputs and outputs are duplicated, while the link and the
 * package are shared. The Replace functions swap such a reference by taking the new one before
 * dropping the old. The last release of a link tears it down in order: system bookkeeping, engine
 * handle, linked data, memory.
 */
#include "Runtime/Procedural/ProceduralMaterialData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"

#include <cstring>
#include <new>

// The new link starts with a count of 1, which belongs to the caller. SetLink adds its own
// reference, so the creator still has to release the first one.
SubstanceLink* CreateSubstanceLink()
{
    void* memory =
        MallocWithLabel(sizeof(SubstanceLink), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, "", 0);
    return memory != nullptr ? new (memory) SubstanceLink() : nullptr;
}

void RetainSubstanceLink(SubstanceLink* link)
{
    // Atomic because the main thread's materials and the worker's records count on the same link.
    if (link != nullptr)
        __atomic_add_fetch(&link->referenceCount, 1, __ATOMIC_SEQ_CST);
}

void ReleaseSubstanceLink(SubstanceLink* link)
{
    // The subtraction returns the new count, so exactly one caller sees zero: 2 to 1 returns here,
    // 1 to 0 goes on to free the link.
    if (link == nullptr || __atomic_sub_fetch(&link->referenceCount, 1, __ATOMIC_SEQ_CST) != 0)
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
    {
        // The system drops its records while the link and its handle are still valid to look them
        // up by.
        system->ForgetLink(link);
        system->ForgetLinkUsers(link->handle);
    }
    if (link->handle != nullptr)
    {
        if (system != nullptr)
            system->ReleaseEngineHandle(link->handle);
        else
            substanceHandleRelease(link->handle);
    }
    if (link->linkedData != nullptr)
        link->linkedData->Release();
    // Placement new built the object in labelled memory, so it is destroyed and freed in two
    // steps.
    link->~SubstanceLink();
    FreeWithLabel(link, kMemSubstance);
}

void SetSubstanceLinkData(SubstanceLink& link, SharedBinaryData* data)
{
    // Retained before the old data is released: setting the same data again while the link holds
    // the last reference would otherwise destroy it.
    if (data != nullptr)
        data->Retain();
    if (link.linkedData != nullptr)
        link.linkedData->Release();
    link.linkedData = data;
}

SubstanceImageInput& SubstanceImageInput::operator=(const SubstanceImageInput& other)
{
    // Without this check a self-assignment would throw away the entry's own pixels at the end.
    if (this == &other)
        return *this;
    textureID = other.textureID;
    std::memcpy(descriptor, other.descriptor, sizeof(descriptor));
    ReleasePixels();
    return *this;
}

void SubstanceImageInput::ReleasePixels()
{
    pixels.reset();
    second.reset();
}

// The copy constructor runs through here too, which works because link and package are null by
// default and the setters find nothing old to release.
ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    materialID = other.materialID;
    flags = other.flags;
    loadingBehavior = other.loadingBehavior;
    width = other.width;
    height = other.height;
    generateMipmaps = other.generateMipmaps;
    SetLink(other.link);
    SetPackage(other.package);
    prototypeName = other.prototypeName;
    inputs = other.inputs;
    imageInputs = other.imageInputs;
    outputs = other.outputs;
    hash = other.hash;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    SetLink(nullptr);
    SetPackage(nullptr);
}

void ReplaceSubstanceLink(SubstanceLink*& slot, SubstanceLink* value)
{
    if (value == slot)
        return;
    RetainSubstanceLink(value);
    SubstanceLink* old = slot;
    // The slot is updated before the release, which may destroy the old link, so it does not point
    // at freed memory meanwhile.
    slot = value;
    ReleaseSubstanceLink(old);
}

void ReplaceSubstancePackage(SubstancePackage*& slot, SubstancePackage* value)
{
    if (value == slot)
        return;
    if (value != nullptr)
        value->Retain();
    SubstancePackage* old = slot;
    slot = value;
    if (old != nullptr)
        old->Release();
}

void ProceduralMaterialData::SetLink(SubstanceLink* newLink)
{
    ReplaceSubstanceLink(link, newLink);
}

void ProceduralMaterialData::SetPackage(SubstancePackage* newPackage)
{
    ReplaceSubstancePackage(package, newPackage);
}

void ProceduralMaterialData::CopyFromMaterial(const ProceduralMaterial& material)
{
    materialID = material.GetInstanceID();
    flags = material.m_Flags;
    loadingBehavior = material.m_LoadingBehavior;
    width = material.m_Width;
    height = material.m_Height;
    generateMipmaps = material.m_GenerateMipmaps;
    SetLink(material.m_Link);
    SetPackage(material.m_Package);
    prototypeName = material.m_PrototypeName;
    inputs = material.m_Inputs;
    imageInputs = material.m_ImageInputs;
    outputs = material.m_Outputs;
    hash = material.m_Hash;
    // In the record hasContent is overwritten to say whether the output's texture object is in
    // memory, not whether it holds pixels. An output beyond the texture list gets ID 0.
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const int32_t textureID = i < material.m_Textures.size() ? material.m_Textures[i].GetInstanceID() : 0;
        outputs[i].hasContent = dynamic_cast<ProceduralTexture*>(InstanceIDToObjectNoLoad(textureID)) != nullptr;
    }
}

ProceduralMaterialData* CreateProceduralMaterialData(const ProceduralMaterial& material)
{
    void* memory = MallocWithLabel(sizeof(ProceduralMaterialData), 16, kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, "", 0);
    if (memory == nullptr)
        return nullptr;
    // Constructed empty before the copy, since SetLink and SetPackage read the old pointers first.
    auto* record = new (memory) ProceduralMaterialData();
    record->CopyFromMaterial(material);
    return record;
}

void DestroyProceduralMaterialData(ProceduralMaterialData* record)
{
    if (record == nullptr)
        return;
    // The destructor gives up the record's link and package, and may thereby free a link that no
    // material holds any more.
    record->~ProceduralMaterialData();
    FreeWithLabel(record, kMemSubstance);
}
