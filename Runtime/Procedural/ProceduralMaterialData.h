#pragma once
// What the worker needs of a material, copied on the main thread (the worker never touches the
// object), and the link that materials linked together share.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>
#include <vector>

class ProceduralMaterial;
struct SharedBinaryData;

// One per linked package data; freed when its last user lets go.
struct SubstanceLink
{
    SharedBinaryData* linkedData = nullptr;
    SubstanceHandle* handle = nullptr;
    int32_t referenceCount = 1;
    int32_t pendingMaterials = 0;
    int32_t budgetStep = 0;
    int32_t releaseBudgetIndex = 4;
};

struct ProceduralMaterialData
{
    int32_t materialID = 0;
    uint32_t flags = 0;
    int32_t loadingBehavior = 1;
    int32_t width = 9;
    int32_t height = 9;
    bool generateMipmaps = true;
    SubstanceLink* link = nullptr;
    std::vector<SubstanceInput> inputs;
    std::vector<ProceduralOutputInfo> outputs; // one per output texture, in order
    SerializedHash128 hash;

    void CopyFromMaterial(const ProceduralMaterial& material);
};

// Both allocate with the label of the procedural system; Create returns null when it cannot.
ProceduralMaterialData* CreateProceduralMaterialData(const ProceduralMaterial& material);
void DestroyProceduralMaterialData(ProceduralMaterialData* record);
