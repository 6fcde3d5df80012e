#include "Runtime/Rendering/BaseRenderer.h"

#include "Runtime/Rendering/RenderableScene.h"

BaseRenderer::BaseRenderer(int rendererType)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.prevWorldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB::Zero();
    m_TransformInfo.localAABB = AABB::Zero();
    m_TransformInfo.rendererFlags = (static_cast<uint32_t>(rendererType) & kRendererTypeField) |
                                    (1u << kShadowCastingShift) | kReceiveShadowsFlag | (1u << kMotionVectorShift);
}

void BaseRenderer::RendererBecameVisible()
{
    m_TransformInfo.rendererFlags |= kRendererVisibleFlag;
}

void BaseRenderer::RendererBecameInvisible()
{
    m_TransformInfo.rendererFlags &= ~kRendererVisibleFlag;
}

void BaseRenderer::RegisterAfterDeferral()
{
    if (RenderableScene* scene = GetRenderableScenePtr())
        scene->AddRenderer(*this);
}
