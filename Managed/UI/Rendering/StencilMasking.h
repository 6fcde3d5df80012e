#pragma once
// Stencil masks: a Mask's graphic writes one stencil bit per nesting level while it draws, the
// elements below draw only where all the bits above them are set, and after its children the
// canvas renderer draws the pop material that clears its bit again. The material copies that differ
// from a base only in stencil state are shared by key and counted in StencilMaterialCache.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>

namespace TarvoEngine::UI
{
// The engine's numbering of stencil operations and comparisons.
namespace StencilValues
{
inline constexpr int32_t kKeep = 0;
inline constexpr int32_t kZero = 1;
inline constexpr int32_t kReplace = 2;
inline constexpr int32_t kEqual = 3;
inline constexpr int32_t kAlways = 8;
inline constexpr int32_t kAllColours = 15;
} // namespace StencilValues

class UIObjectUtil final : public System::Object
{
    QV_CLASS(UIObjectUtil, System::Object)
  public:
    // At once in the editor, else the engine's deferred destroy; nothing for none.
    static void DestroyObject(qv::Ref<TarvoEngine::Object> obj);
};

#define TARVO_UI_STENCIL_MATERIAL_ENTRY_FIELDS(F)                                                                      \
    F(public, qv::Ref<TarvoEngine::Material>, baseMaterial, )                                                          \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, int32_t, refCount, )                                                                                     \
    F(public, int32_t, stencilRef, )                                                                                   \
    F(public, int32_t, stencilOp, StencilValues::kKeep)                                                                \
    F(public, int32_t, stencilCompare, StencilValues::kAlways)                                                         \
    F(public, int32_t, stencilReadMask, )                                                                              \
    F(public, int32_t, stencilWriteMask, )                                                                             \
    F(public, bool, alphaClip, )                                                                                       \
    F(public, int32_t, colourWriteMask, )
class StencilMaterialEntry final : public System::Object
{
    QV_CLASS(StencilMaterialEntry, System::Object)
    QV_FIELDS(StencilMaterialEntry, TARVO_UI_STENCIL_MATERIAL_ENTRY_FIELDS)
};
#undef TARVO_UI_STENCIL_MATERIAL_ENTRY_FIELDS

using StencilEntryList = System::Collections::Generic::List<qv::Ref<StencilMaterialEntry>>;

#define TARVO_UI_STENCIL_MATERIAL_CACHE_STATICS(F) F(private, qv::Ref<StencilEntryList>, s_Entries, )
class StencilMaterialCache final : public System::Object
{
    QV_CLASS(StencilMaterialCache, System::Object)
    QV_STATICS(StencilMaterialCache, TARVO_UI_STENCIL_MATERIAL_CACHE_STATICS)
  public:
    static void StaticConstructorBody(Statics& s);
    // The base itself for reference 0 drawing every colour, for none, and (with one warning) for a
    // base whose shader lacks a stencil property; else the shared copy for the key, counted once more.
    static qv::Ref<TarvoEngine::Material> Acquire(qv::Ref<TarvoEngine::Material> baseMat, int32_t stencilID,
                                                  int32_t operation, int32_t compareFunction, int32_t colorWriteMask,
                                                  int32_t readMask, int32_t writeMask);
    static qv::Ref<TarvoEngine::Material> Acquire(qv::Ref<TarvoEngine::Material> baseMat, int32_t stencilID,
                                                  int32_t operation, int32_t compareFunction, int32_t colorWriteMask)
    {
        return Acquire(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
    }
    // One holder fewer; the last destroys the copy. A material the cache does not know is ignored.
    static void Release(qv::Ref<TarvoEngine::Material> customMat);
    static int32_t EntryCount() { return S().s_Entries->Count(); }
};
#undef TARVO_UI_STENCIL_MATERIAL_CACHE_STATICS

#define TARVO_UI_MASK_FIELDS(F)                                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::RectTransform>, m_CachedRect, )                                      \
    F(private, bool, m_RenderMaskGraphic, true)                                                                        \
    F(private_nonserialized, qv::Ref<Graphic>, m_CachedGraphic, )                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_WriteMaterial, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_RestoreMaterial, )
class Mask : public UIBehaviourBase, public IRenderMaterialModifier, public TarvoEngine::IRaycastLocationFilter
{
    QV_CLASS(Mask, UIBehaviourBase)
    QV_FIELDS(Mask, TARVO_UI_MASK_FIELDS)
  public:
    static constexpr int32_t kMaxDepth = 8;

    // maskRect and maskGraphic: the rect transform and graphic of this object, cached on first use.
    qv::Ref<TarvoEngine::RectTransform> get_maskRect();
    qv::Ref<Graphic> get_maskGraphic();
    // renderMaskGraphic: whether the mask's graphic draws colour (it writes the stencil either way).
    bool get_renderMaskGraphic() const { return m_RenderMaskGraphic; }
    void set_renderMaskGraphic(bool value);
    virtual bool IsMasking();
    bool IsLocationValid(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera) override;
    // The stencil-writing copy for this mask's depth, with the pop copy handed to the renderer;
    // the base material when not masking or nested eight deep or more (logged).
    qv::Ref<TarvoEngine::Material> ModifyRenderMaterial(qv::Ref<TarvoEngine::Material> baseMaterial) override;

    void OnEnable() override;
    void OnDisable() override;

  private:
    bool HasGraphic();
};
#undef TARVO_UI_MASK_FIELDS
} // namespace TarvoEngine::UI
