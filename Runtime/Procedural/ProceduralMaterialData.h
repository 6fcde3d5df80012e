#pragma once
// What the worker needs of a material, copied on the main thread (the worker never touches the
// object), and the link that materials linked together share.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>
#include <memory>
#include <vector>

class ProceduralMaterial;
class SharedBinaryData;
class SubstancePackage;

// One per linked package data, shared by the materials linked together and their requests; the
// last release frees the engine handle and the linked data.
struct SubstanceLink
{
    SharedBinaryData* linkedData = nullptr;
    SubstanceHandle* handle = nullptr;
    int32_t referenceCount = 1;
    int32_t pendingMaterials = 0;
    int32_t budgetStep = 0;
    int32_t releaseBudgetIndex = 4;
};
// Null when the allocation fails.
SubstanceLink* CreateSubstanceLink();
void RetainSubstanceLink(SubstanceLink* link);
void ReleaseSubstanceLink(SubstanceLink* link);
// Point `slot` at `value`: a reference taken on it, the old one released (the material's and the
// requests' holds alike).
void ReplaceSubstanceLink(SubstanceLink*& slot, SubstanceLink* value);
void ReplaceSubstancePackage(SubstancePackage*& slot, SubstancePackage* value);
// Takes a reference on `data` and releases the link's old one.
void SetSubstanceLinkData(SubstanceLink& link, SharedBinaryData* data);

// One per input of kit type 5, in input order: the texture it reads and, once read, its pixels.
// A copy takes the texture and the descriptor but not the pixels (the copy reads them again).
struct SubstanceImageInput
{
    SubstanceImageInput() = default;
    explicit SubstanceImageInput(int32_t texture) : textureID(texture) {}
    SubstanceImageInput(const SubstanceImageInput& other) { *this = other; }
    SubstanceImageInput& operator=(const SubstanceImageInput& other);
    void ReleasePixels();

    int32_t textureID = 0;
    unsigned char descriptor[32] = {};
    std::unique_ptr<ImageBuffer> pixels;
    std::unique_ptr<ImageBuffer> second;
};

struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other) { *this = other; }
    // Shares the link and package record (a reference on each), copies the rest.
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    int32_t materialID = 0;
    uint32_t flags = 0;
    int32_t loadingBehavior = 1;
    int32_t width = 9;
    int32_t height = 9;
    bool generateMipmaps = true;
    SubstanceLink* link = nullptr;
    SubstancePackage* package = nullptr; // the archive's record: the unlinked package bytes
    core::string prototypeName;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceImageInput> imageInputs;
    std::vector<ProceduralOutputInfo> outputs; // one per output texture, in order
    SerializedHash128 hash;

    void CopyFromMaterial(const ProceduralMaterial& material);
    void SetLink(SubstanceLink* newLink);
    void SetPackage(SubstancePackage* newPackage);
};

// Both allocate with the label of the procedural system; Create returns null when it cannot.
ProceduralMaterialData* CreateProceduralMaterialData(const ProceduralMaterial& material);
void DestroyProceduralMaterialData(ProceduralMaterialData* record);
