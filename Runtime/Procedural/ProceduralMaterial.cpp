#include "Runtime/Procedural/ProceduralMaterial.h"

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Serialization/TransferStream.h"

#include <climits>

int SubstanceInput::GetComponentCount() const
{
    static const int kComponents[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kComponents[internalType] : 0;
}

ProceduralMaterial::ProceduralMaterial(MemLabel label) : Material(label) {}

ProceduralMaterial::~ProceduralMaterial() = default;

template <typename TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Material::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (PPtr<ProceduralTexture>& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                int32_t maximumSize = INT_MIN;
                transfer.Transfer(maximumSize, "m_MaximumSize");
                if (maximumSize != INT_MIN)
                    m_Width = m_Height = maximumSize;
            }
            else
            {
                transfer.Transfer(m_Width, "m_Width");
                transfer.Transfer(m_Height, "m_Height");
            }
            m_GenerateMipmaps = true; // what data without the field means
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps", kAlignBytesFlag);
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            // Element nodes from a null reference and a default input, whatever the material holds.
            std::vector<PPtr<ProceduralTexture>> textures(1);
            transfer.Transfer(textures, "m_Textures");
        }
        else
            transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
        {
            m_LoadingBehavior = int32_t(m_Flags & kProceduralOldLoadingBehavior);
            m_Flags &= ~uint32_t(kProceduralOldLoadingBehavior);
        }
        m_Flags &= ~uint32_t(kProceduralScriptChanged);
        transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            std::vector<SubstanceInput> inputs(1);
            transfer.Transfer(inputs, "m_Inputs");
        }
        else
            transfer.Transfer(m_Inputs, "m_Inputs");
        transfer.Transfer(m_PrototypeName, "m_PrototypeName");
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Hash, "m_Hash");
    }
}

TARVO_IMPLEMENT_TRANSFERS(ProceduralMaterial)
