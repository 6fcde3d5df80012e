#pragma once
// ProceduralMaterial (class 185): a material whose textures are the outputs of a procedural
// package (a SubstanceArchive), generated from its inputs. This holds its stored form; Material
// version 6 is the object's version.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;
class SubstancePackage;
struct ProceduralMaterialData;
struct SubstanceLink;

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralOldLoadingBehavior = 0x1,    // the loading behaviour's place before it had a field
    kProceduralAnimated = 0x4,              // kept in the system's animated list
    kProceduralCloneSetup = 0x8,            // a clone still using its source's output textures
    kProceduralFixedSizeAndSeed = 0x20,     // "$outputsize" and "$randomseed" are built into the link
    kProceduralGenerateWhilePlaying = 0x40, // generate although the loading behaviour does not
    kProceduralKeepLinkedData = 0x80,       // the linked package is saved in the archive and reused
    kProceduralReloaded = 0x200,            // set on every material by the texture-wide reload
    kProceduralFailed = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralCountedInLink = 0x8000,  // counted in its link's pending materials until its first upload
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

    void OnAfterLoad(uint32_t mode) override;
    void ReleaseBeforeDestroy() override;

    // Finds the package and the output textures and fills the output list from them; a material
    // without textures, with a missing one, or without its package (unless behaviour 3) fails.
    void ResolveTextures();
    // Asks for a generation of the outputs (nothing while playing under behaviour 3); a clone's
    // first call makes its own output textures instead.
    void RebuildTextures();
    // A material with the source's package, inputs, size and cache folder, showing the source's
    // textures until its first rebuild gives it its own.
    static ProceduralMaterial* Clone(const ProceduralMaterial& source);
    // Replaces the source's textures by new ones of this material (renamed " (Clone)" when asked)
    // and asks for everything to be generated into them; behaviour 3 while playing keeps them.
    void SetupClone(bool renameOutputs);
    // Lets go of the link: the next request links the package again, every output recomputed.
    void ReleaseLink();
    // Sets "$time" and regenerates when `time` is past the last update by the update rate, or
    // went back.
    void UpdateAnimation(float time);

    // Sets an input found by name, else by label (nothing for neither, nor for a failed material).
    // Refused with a warning for a 'BakeAndDiscard' material while playing.
    void SetInputValue(const char* name, const float value[4]);
    // Rounds and clamps the value as the input's kind asks, stores it and marks the input (and,
    // under loading behaviour 4 or 5, the whole material) changed when it differs.
    void SetInput(SubstanceInput& input, const SubstanceInputValue& value);
    SubstanceInput* FindInput(const char* name);
    // Takes back what the worker changed in a copy of this material (flags, link, inputs and
    // outputs); input values set while the copy was away are kept.
    void SetData(const ProceduralMaterialData& record);
    void SetLink(SubstanceLink* link);
    void SetPackage(SubstancePackage* package);

    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    core::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceImageInput> m_ImageInputs; // one per input of kit type 5, in input order
    SerializedHash128 m_Hash;
    int32_t m_LoadingBehavior = 1;
    int32_t m_AnimationUpdateRate = 42;

    // Not stored: requests queued for this material and not yet answered by an upload.
    int32_t m_PendingRequests = 0;
    SubstanceLink* m_Link = nullptr;             // shared with the materials linked together (a reference)
    SubstancePackage* m_Package = nullptr;       // the archive's package record (a reference)
    std::vector<ProceduralOutputInfo> m_Outputs; // one per entry of m_Textures
    float m_LastAnimationTime = 0.0f;
};
