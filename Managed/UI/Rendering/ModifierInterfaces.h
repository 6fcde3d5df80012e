#pragma once
// What components on a graphic's object may do to it: rewrite the mesh it has just populated
// (IMeshModifier), filter the material it renders with (IRenderMaterialModifier), and recompute their
// stencil state when a mask above them changed (IStencilMaskable). The graphic runs the modifiers of
// its own object in component order, each receiving the previous one's result.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Platform/Qorvex/Reflection.h"

namespace TarvoEngine::UI
{
class IMeshModifier
{
    QV_INTERFACE(IMeshModifier)
  public:
    // The older mesh form, used only by a graphic on the legacy mesh path.
    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts) instead")]] virtual void
    ModifyMesh(qv::Ref<TarvoEngine::Mesh> mesh) = 0;
    virtual void ModifyMesh(qv::Ref<VertexHelper> verts) = 0;

  protected:
    ~IMeshModifier() = default;
};

class IRenderMaterialModifier
{
    QV_INTERFACE(IRenderMaterialModifier)
  public:
    // The material to render with, given the one computed so far (possibly the same object).
    virtual qv::Ref<TarvoEngine::Material> ModifyRenderMaterial(qv::Ref<TarvoEngine::Material> baseMaterial) = 0;

  protected:
    ~IRenderMaterialModifier() = default;
};

class IStencilMaskable
{
    QV_INTERFACE(IStencilMaskable)
  public:
    // Recompute the stencil depth and material on the next material query.
    virtual void RefreshStencil() = 0;

  protected:
    ~IStencilMaskable() = default;
};
} // namespace TarvoEngine::UI
