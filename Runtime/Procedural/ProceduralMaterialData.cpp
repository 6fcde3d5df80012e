#include "Runtime/Procedural/ProceduralMaterialData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Procedural/ProceduralMaterial.h"

#include <new>

void ProceduralMaterialData::CopyFromMaterial(const ProceduralMaterial& material)
{
    materialID = material.GetInstanceID();
    flags = material.m_Flags;
    loadingBehavior = material.m_LoadingBehavior;
    width = material.m_Width;
    height = material.m_Height;
    generateMipmaps = material.m_GenerateMipmaps;
    link = material.m_Link;
    inputs = material.m_Inputs;
    hash = material.m_Hash;
}

ProceduralMaterialData* CreateProceduralMaterialData(const ProceduralMaterial& material)
{
    void* memory = MallocWithLabel(sizeof(ProceduralMaterialData), 16, kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, "", 0);
    if (memory == nullptr)
        return nullptr;
    auto* record = new (memory) ProceduralMaterialData();
    record->CopyFromMaterial(material);
    return record;
}

void DestroyProceduralMaterialData(ProceduralMaterialData* record)
{
    if (record == nullptr)
        return;
    record->~ProceduralMaterialData();
    FreeWithLabel(record, kMemSubstance);
}
