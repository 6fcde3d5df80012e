#pragma once
// What applying a quality level pushes into the engine (textures, uploads, LOD groups, skinning),
// read before a test and put back after it, so a test that changes levels leaves no trace.
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"

struct QualityAppliedState
{
    int aniso, masterLimit, timeSlice, bufferSize, maximumLOD, blendWeights;
    float lodBias;
};

inline QualityAppliedState CurrentQualityAppliedState()
{
    QualityAppliedState s{Texture::GetAnisotropicFilteringMode(),
                          Texture::GetMasterTextureLimit(),
                          0,
                          0,
                          0,
                          GetSkinningBlendWeights(),
                          0.0f};
    GetAsyncUploadLimits(s.timeSlice, s.bufferSize);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
    {
        s.lodBias = lods->GetLODBias();
        s.maximumLOD = lods->GetMaximumLODLevel();
    }
    return s;
}

inline void RestoreQualityAppliedState(const QualityAppliedState& s)
{
    Texture::SetAnisotropicFilteringMode(s.aniso);
    Texture::SetMasterTextureLimit(s.masterLimit, false);
    SetAsyncUploadLimits(s.timeSlice, s.bufferSize);
    SetSkinningBlendWeights(s.blendWeights);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
    {
        lods->SetLODBias(s.lodBias);
        lods->SetMaximumLODLevel(s.maximumLOD);
    }
}
