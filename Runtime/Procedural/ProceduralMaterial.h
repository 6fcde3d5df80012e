#pragma once
// ProceduralMaterial (class 185): a material whose textures are the outputs of a procedural
// package (a SubstanceArchive), generated from its inputs. This holds its stored form; Material
// version 6 is the object's version.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;
struct ProceduralMaterialData;
struct SubstanceLink;

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralOldLoadingBehavior = 0x1,    // the loading behaviour's place before it had a field
    kProceduralFixedSizeAndSeed = 0x20,     // "$outputsize" and "$randomseed" are built into the link
    kProceduralGenerateWhilePlaying = 0x40, // generate although the loading behaviour does not
    kProceduralFailed = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralScriptChanged = 0x20000, // inputs changed by script under behaviour 4 or 5
    kProceduralFrozen = 0x40000,
    kProceduralAllDirty = 0x80000, // every output is recomputed
};

// A value for an input: four floats (integers among them) and a texture for texture inputs.
struct SubstanceInputValue
{
    float scalar[4] = {0, 0, 0, 0};
    int32_t texture = 0; // instance ID
};

class ProceduralMaterial : public Material
{
    TARVO_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit ProceduralMaterial(MemLabel label);
    ~ProceduralMaterial() override;

    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Sets an input found by name, else by label (nothing for neither, nor for a failed material).
    // Refused with a warning for a 'BakeAndDiscard' material while playing.
    void SetInputValue(const char* name, const float value[4]);
    // Rounds and clamps the value as the input's kind asks, stores it and marks the input (and,
    // under loading behaviour 4 or 5, the whole material) changed when it differs.
    void SetInput(SubstanceInput& input, const SubstanceInputValue& value);
    SubstanceInput* FindInput(const char* name);
    // Takes back what the worker changed in a copy of this material: its flags, link and inputs.
    void SetData(const ProceduralMaterialData& record);

    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    core::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    SerializedHash128 m_Hash;
    int32_t m_LoadingBehavior = 1;
    int32_t m_AnimationUpdateRate = 42;

    // Not stored: requests queued for this material and not yet answered by an upload.
    int32_t m_PendingRequests = 0;
    SubstanceLink* m_Link = nullptr; // shared with the materials linked together
};
