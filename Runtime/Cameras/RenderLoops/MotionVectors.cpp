#include "Runtime/Cameras/RenderLoops/MotionVectors.h"

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>

namespace
{
constexpr int kMotionVectorFormat = 13;
constexpr float kStaticTolerance = 1e-5f;

bool MatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) > kStaticTolerance)
            return false;
    return true;
}
} // namespace

bool IsMotionVectorPassSupported()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !GetGraphicsCaps().supportsRenderTextureFormat[kMotionVectorFormat])
        return false;
    const Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.Dereference();
    return shader != nullptr && shader->IsSupported();
}

bool CameraWantsMotionVectors(int depthTextureMode)
{
    return (depthTextureMode & 1) != 0 && (depthTextureMode & 4) != 0;
}

MotionVectorObjectDraw ChooseMotionVectorDraw(const RenderNode& node, bool shaderHasOwnPass)
{
    MotionVectorObjectDraw out;
    const uint32_t mode = (node.rendererFlags & kMotionVectorField) >> kMotionVectorShift;
    if (mode == 0)
        return out;
    const bool lastPositions = (node.rendererFlags & kMotionVectorPassFlag) != 0;
    if (!lastPositions && !shaderHasOwnPass && mode != 2 && MatricesEqual(node.worldMatrix, node.prevWorldMatrix))
        return out;
    out.draw = true;
    out.ownPass = shaderHasOwnPass;
    out.forceNoMotion = mode == 2 ? 1.0f : 0.0f;
    out.hasLastPositionData = lastPositions ? 1.0f : 0.0f;
    out.preferPropertiesCallback = lastPositions;
    return out;
}

Pallastre::Pass* FindMotionVectorPass(const Pallastre::SubShader& subShader, int& passIndex)
{
    for (size_t p = 0; p < subShader.passes.size(); ++p)
        if (subShader.passes[p]->passType == Pallastre::kPassTypeMotionVectors)
        {
            passIndex = static_cast<int>(p);
            return subShader.passes[p];
        }
    passIndex = -1;
    return nullptr;
}

bool MotionVectorsNeedOwnDepth(const RenderTexture* cameraTarget)
{
    return cameraTarget == nullptr || cameraTarget->GetAntiAliasing() >= 2;
}
