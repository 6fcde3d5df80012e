/*
 * Hides what lies outside a mask's graphic by means of the stencil buffer, with one bit for each
 * nesting level. Mask::ModifyRenderMaterial finds the mask's depth and swaps the graphic's
 * material for a copy that sets its bit, and gives the renderer a second copy that takes the bit
 * away again. StencilMaterialCache shares these copies by base material and stencil state and
 * counts their users, so each Acquire that returns a copy needs one Release. Enabling, disabling
 * or toggling the mask marks the graphic's material dirty, so that the material is worked out
 * again.
 */
#include "Managed/UI/Rendering/StencilMasking.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Rendering/MaskQueries.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(TarvoEngine::UI::UIObjectUtil, "TarvoEngine.UI", "UIObjectUtil") {}
QV_DEFINE_TYPE(TarvoEngine::UI::StencilMaterialEntry, "TarvoEngine.UI", "StencilMaterialEntry") {}
QV_DEFINE_TYPE(TarvoEngine::UI::StencilMaterialCache, "TarvoEngine.UI", "StencilMaterialCache")
{
    t.StaticField("s_Entries", &TarvoEngine::UI::StencilMaterialCache::Statics::s_Entries, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::UI::Mask, "TarvoEngine.UI", "Mask")
{
    t.Interface<TarvoEngine::UI::IRenderMaterialModifier>().Interface<TarvoEngine::IRaycastLocationFilter>();
    t.FieldAttr("m_RenderMaskGraphic", &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_RenderMaskGraphic", &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type,
                "m_ShowGraphic");
}

namespace TarvoEngine::UI
{
using TarvoEngine::Material;
using namespace StencilValues;

void UIObjectUtil::DestroyObject(qv::Ref<TarvoEngine::Object> obj)
{
    if (obj.IsNull())
        return;
    if (TarvoEngine::Application::get_isEditor())
        TarvoEngine::Object::DestroyImmediate(obj);
    else
        TarvoEngine::Object::Destroy(obj);
}

void StencilMaterialCache::StaticConstructorBody(Statics& s)
{
    s.s_Entries = qv::New<StencilEntryList>();
}

qv::Ref<Material> StencilMaterialCache::Acquire(qv::Ref<Material> baseMat, int32_t stencilID, int32_t operation,
                                                int32_t compareFunction, int32_t colorWriteMask, int32_t readMask,
                                                int32_t writeMask)
{
    // A stencil id of 0 or less with full colour needs no copy, so the base goes back uncounted.
    // With any other colour mask a copy is made even for such an id, since it has to restrict
    // colour writes.
    if ((stencilID <= 0 && colorWriteMask == kAllColours) || baseMat.IsNull())
        return baseMat;
    const char16_t* const probed[] = {Literals::kStencilRefProperty,       Literals::kStencilOpProperty,
                                      Literals::kStencilCompProperty,      Literals::kStencilReadMaskProperty,
                                      Literals::kStencilWriteMaskProperty, Literals::kColorMaskProperty};
    // All six properties are checked before any entry is made; the first one missing logs a
    // warning and gives back the base, without stencil settings and without a count.
    for (const char16_t* property : probed)
    {
        qv::Ref<System::String> name = System::String::FromUtf16(property);
        if (!baseMat->HasProperty(name))
        {
            TarvoEngine::Debug::LogWarning(
                System::String::Concat(
                    System::String::Concat(System::String::FromUtf8(Literals::kStencilPropertyMissingPrefix),
                                           baseMat->get_name()),
                    System::String::FromUtf8(Literals::kStencilPropertyMissingMiddle),
                    System::String::Concat(name, System::String::FromUtf8(Literals::kStencilPropertyMissingSuffix))),
                baseMat);
            return baseMat;
        }
    }
    qv::Ref<StencilEntryList> entries = S().s_Entries;
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        qv::Ref<StencilMaterialEntry> e = (*entries)[i];
        // The key is the base material and all six settings; a single difference, such as colour
        // mask 0 in place of full, gets a copy of its own.
        if (e->baseMaterial == baseMat && e->stencilRef == stencilID && e->stencilOp == operation &&
            e->stencilCompare == compareFunction && e->stencilReadMask == readMask &&
            e->stencilWriteMask == writeMask && e->colourWriteMask == colorWriteMask)
        {
            e->refCount += 1;
            return e->material;
        }
    }
    qv::Ref<StencilMaterialEntry> e = qv::New<StencilMaterialEntry>();
    e->refCount = 1;
    e->baseMaterial = baseMat;
    e->material = Material::Create(baseMat);
    e->material->set_hideFlags(TarvoEngine::HideFlags::HideAndDontSave);
    e->stencilRef = stencilID;
    e->stencilOp = operation;
    e->stencilCompare = compareFunction;
    e->stencilReadMask = readMask;
    e->stencilWriteMask = writeMask;
    e->colourWriteMask = colorWriteMask;
    // Alpha clipping goes with copies that change the stencil. A copy that only tests it uses
    // kKeep, and its keyword is switched off below even if the base had it on.
    e->alphaClip = operation != kKeep && writeMask > 0;
    qv::Ref<System::String> baseName = baseMat->get_name();
    const std::string base = baseName.IsNull() ? std::string() : baseName->ToUtf8();
    char name[256];
    // snprintf cuts the text to 255 bytes, so a long base name can be shortened here; the name
    // plays no part in the lookup above.
    std::snprintf(name, sizeof name, Literals::kStencilCopyFormat, stencilID, operation, compareFunction, writeMask,
                  readMask, colorWriteMask, e->alphaClip ? "True" : "False", base.c_str());
    e->material->set_name(System::String::FromUtf8(name));
    e->material->SetInt(System::String::FromUtf16(Literals::kStencilRefProperty), stencilID);
    e->material->SetInt(System::String::FromUtf16(Literals::kStencilOpProperty), operation);
    e->material->SetInt(System::String::FromUtf16(Literals::kStencilCompProperty), compareFunction);
    e->material->SetInt(System::String::FromUtf16(Literals::kStencilReadMaskProperty), readMask);
    e->material->SetInt(System::String::FromUtf16(Literals::kStencilWriteMaskProperty), writeMask);
    e->material->SetInt(System::String::FromUtf16(Literals::kColorMaskProperty), colorWriteMask);
    qv::Ref<System::String> clip = System::String::FromUtf16(Literals::kAlphaClipProperty);
    // This property is not among the six required ones, so a shader without it is still accepted
    // and only the keyword is set.
    if (e->material->HasProperty(clip))
        e->material->SetInt(clip, e->alphaClip ? 1 : 0);
    qv::Ref<System::String> keyword = System::String::FromUtf16(Literals::kAlphaClipKeyword);
    if (e->alphaClip)
        e->material->EnableKeyword(keyword);
    else
        e->material->DisableKeyword(keyword);
    entries->Add(e);
    return e->material;
}

void StencilMaterialCache::Release(qv::Ref<Material> customMat)
{
    if (customMat.IsNull())
        return;
    qv::Ref<StencilEntryList> entries = S().s_Entries;
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        qv::Ref<StencilMaterialEntry> e = (*entries)[i];
        // Pointers are compared, and a material that no entry holds passes through the loop with
        // nothing changed.
        if (e->material.get() != customMat.get())
            continue;
        // A count of 2 drops to 1 and the copy lives on; a count of 1 drops to 0, and the copy is
        // destroyed and its entry removed. Removing inside the loop upsets no index because the
        // return follows at once.
        if (--e->refCount == 0)
        {
            UIObjectUtil::DestroyObject(e->material);
            e->baseMaterial = nullptr;
            entries->RemoveAt(i);
        }
        return;
    }
}

qv::Ref<TarvoEngine::RectTransform> Mask::get_maskRect()
{
    if (m_CachedRect.IsNull())
        m_CachedRect = GetComponent<TarvoEngine::RectTransform>();
    return m_CachedRect;
}

qv::Ref<Graphic> Mask::get_maskGraphic()
{
    if (m_CachedGraphic.IsNull())
        m_CachedGraphic = GetComponent<Graphic>();
    return m_CachedGraphic;
}

bool Mask::HasGraphic()
{
    qv::Ref<Graphic> graphic = get_maskGraphic();
    // The cached reference can outlive the engine object behind it, so a test for null is not
    // enough; the native object must be alive too.
    return !graphic.IsNull() && graphic->IsNativeObjectAlive();
}

void Mask::set_renderMaskGraphic(bool value)
{
    if (m_RenderMaskGraphic == value)
        return;
    m_RenderMaskGraphic = value;
    if (HasGraphic())
        get_maskGraphic()->MarkMaterialDirty();
}

bool Mask::IsMasking()
{
    return IsActive() && HasGraphic();
}

bool Mask::IsLocationValid(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return TarvoEngine::RectTransformUtility::RectangleContainsScreenPoint(get_maskRect(), screenPoint, eventCamera);
}

qv::Ref<Material> Mask::ModifyRenderMaterial(qv::Ref<Material> baseMaterial)
{
    if (!IsMasking())
        return baseMaterial;
    qv::Ref<TarvoEngine::Transform> root = MaskQueries::FindSortingRootCanvas(get_transform());
    const int32_t depth = MaskQueries::CountStencilDepth(get_transform(), root);
    // The test comes before the shift below, so bit is never made from a depth at or past the
    // limit; such a mask logs an error and renders with the base material.
    if (depth >= kMaxDepth)
    {
        TarvoEngine::Debug::LogError(System::String::FromUtf8(Literals::kMaskTooDeep), get_gameObject());
        return baseMaterial;
    }
    const int32_t bit = 1 << depth;
    const int32_t colour = m_RenderMaskGraphic ? kAllColours : 0;
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = get_maskGraphic()->GetCanvasRenderer();
    // Each new copy is taken before the old one goes back, so an unchanged state keeps its copy.
    qv::Ref<Material> write;
    qv::Ref<Material> restore;
    if (depth == 0)
    {
        // The outermost mask compares with nothing: it writes reference 1 wherever its graphic
        // draws, and the restoring copy sets those pixels to 0 without touching colour.
        write = StencilMaterialCache::Acquire(baseMaterial, 1, kReplace, kAlways, colour);
        StencilMaterialCache::Release(m_WriteMaterial);
        m_WriteMaterial = write;
        restore = StencilMaterialCache::Acquire(baseMaterial, 1, kZero, kAlways, 0);
        StencilMaterialCache::Release(m_RestoreMaterial);
        m_RestoreMaterial = restore;
    }
    else
    {
        // At depth 2, bit is 4 and bit - 1 is 3. This copy has reference 7, read mask 3 and write
        // mask 7, so it draws only where the two outer bits are both set and leaves 7 there.
        write = StencilMaterialCache::Acquire(baseMaterial, bit | (bit - 1), kReplace, kEqual, colour, bit - 1,
                                              bit | (bit - 1));
        StencilMaterialCache::Release(m_WriteMaterial);
        m_WriteMaterial = write;
        renderer->set_hasPopInstruction(true);
        // Still at depth 2, reference 3 under read mask 3 passes wherever both outer bits are set,
        // and replacing under write mask 7 leaves 3: this mask's bit is cleared and the outer ones
        // stay.
        restore = StencilMaterialCache::Acquire(baseMaterial, bit - 1, kReplace, kEqual, 0, bit - 1, bit | (bit - 1));
        StencilMaterialCache::Release(m_RestoreMaterial);
        m_RestoreMaterial = restore;
    }
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_RestoreMaterial, 0);
    return m_WriteMaterial;
}

void Mask::OnEnable()
{
    UIBehaviourBase::OnEnable();
    if (HasGraphic())
    {
        get_maskGraphic()->GetCanvasRenderer()->set_hasPopInstruction(true);
        get_maskGraphic()->MarkMaterialDirty();
    }
    MaskQueries::NotifyStencilChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviourBase::OnDisable();
    if (HasGraphic())
    {
        get_maskGraphic()->MarkMaterialDirty();
        get_maskGraphic()->GetCanvasRenderer()->set_hasPopInstruction(false);
        get_maskGraphic()->GetCanvasRenderer()->set_popMaterialCount(0);
    }
    // The copies are released whether or not the graphic is still alive, and the fields are
    // cleared so that a later disable or material query cannot give the same count back twice.
    StencilMaterialCache::Release(m_WriteMaterial);
    m_WriteMaterial = nullptr;
    StencilMaterialCache::Release(m_RestoreMaterial);
    m_RestoreMaterial = nullptr;
    MaskQueries::NotifyStencilChanged(this);
}
} // namespace TarvoEngine::UI
