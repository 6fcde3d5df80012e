/*
 * Turns changes of a graphic into dirty marks, and the marks into a mesh, a material and a texture
 * on its canvas renderer. The Mark methods queue the graphic in the rebuild registry, and
 * RebuildStage later does the marked work. Enabling, disabling and moving in the hierarchy keep
 * the graphic's entry in CanvasGraphicTable in step with its canvas. One mesh and one vertex
 * helper serve all graphics, so each build has to clear them and hand over its result before the
 * next begins.
 */
#include "Managed/UI/Rendering/Graphic.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/UI/Core/PropertySetter.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Layout/LayoutRebuildRequest.h"
#include "Managed/UI/Rendering/CanvasGraphicTable.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Platform/Qorvex/Delegate.h"

QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::Graphic, "TarvoEngine.UI", "Graphic")
{
    using G = TarvoEngine::UI::Graphic;
    t.Interface<TarvoEngine::UI::IRebuildable>();
    for (const char* field : {"m_Material", "m_Color", "m_RaycastTarget"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    // Data saved under m_Mat is read into this field, so the old name has to stay for as long as
    // such data is in use.
    t.FieldAttr("m_Material", &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type, "m_Mat");
    t.StaticField("s_DefaultMaterial", &G::Statics::s_DefaultMaterial, qv::kFieldAttrFamily);
    t.StaticField("s_WhiteTexture", &G::Statics::s_WhiteTexture, qv::kFieldAttrFamily);
    t.StaticField("s_SharedMesh", &G::Statics::s_SharedMesh, qv::kFieldAttrFamily);
    t.StaticField("s_SharedVertexHelper", &G::Statics::s_SharedVertexHelper, qv::kFieldAttrFamily);
}

namespace TarvoEngine::UI
{
namespace
{
using TarvoEngine::Component;
using ComponentList = System::Collections::Generic::List<qv::Ref<Component>>;
using CanvasList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Canvas>>;

// The mesh is hidden and never saved (hide flags 61).
constexpr char16_t kSharedMeshName[] = u"Shared UI Mesh";
} // namespace

void Graphic::Constructor()
{
    // FadeColor uses the runner without a check, so it must exist from construction on.
    if (m_ColorTweenRunner.IsNull())
    {
        m_ColorTweenRunner = qv::New<ColorTweenRunner>();
        m_ColorTweenRunner->Attach(this);
    }
    // The mesh path is the default. A type that overrides only the helper form of OnPopulateMesh
    // works on either path, because the mesh form forwards to it.
    m_UseLegacyMeshPath = true;
}

void Graphic::StaticConstructorBody(Statics& s)
{
    s.s_SharedVertexHelper = qv::New<VertexHelper>();
}

qv::Ref<TarvoEngine::Material> Graphic::GetDefaultGraphicMaterial()
{
    Statics& s = S();
    // The comparison also holds for a destroyed material, so the default is fetched again if the
    // engine has dropped it. The shared mesh below follows the same rule.
    if (s.s_DefaultMaterial == nullptr)
        s.s_DefaultMaterial = TarvoEngine::Canvas::GetDefaultCanvasMaterial();
    return s.s_DefaultMaterial;
}

qv::Ref<TarvoEngine::Mesh> Graphic::GetSharedMesh()
{
    Statics& s = S();
    if (s.s_SharedMesh == nullptr)
    {
        s.s_SharedMesh = TarvoEngine::Mesh::Create();
        s.s_SharedMesh->set_name(System::String::FromUtf16(kSharedMeshName));
        s.s_SharedMesh->set_hideFlags(TarvoEngine::HideFlags::HideAndDontSave);
    }
    return s.s_SharedMesh;
}

void Graphic::SetColor(TarvoEngine::Color value)
{
    // The colour is written into the vertices, so a change needs new geometry but no new material.
    // Setting the same colour again queues nothing.
    if (PropertySetter::SetColor(m_Color, value))
        MarkGeometryDirty();
}

// Each call tests IsActive and raises its own callback, so an inactive graphic marks nothing;
// OnEnable marks everything later.
void Graphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void Graphic::MarkLayoutDirty()
{
    if (!IsActive())
        return;
    // Layout has no dirty flag here: the request goes to the layout root, which may be an ancestor
    // of this rect.
    LayoutRebuildRequest::RequestRebuild(GetRectTransform());
    if (!m_OnLayoutDirty.IsNull())
        m_OnLayoutDirty->Invoke();
}

void Graphic::MarkGeometryDirty()
{
    if (!IsActive())
        return;
    // Registering does not say what changed; the flag tells RebuildStage which half of the work to
    // do.
    m_GeometryDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(this);
    if (!m_OnGeometryDirty.IsNull())
        m_OnGeometryDirty->Invoke();
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(this);
    if (!m_OnMaterialDirty.IsNull())
        m_OnMaterialDirty->Invoke();
}

qv::Ref<TarvoEngine::Material> Graphic::GetMaterial()
{
    // The default is returned but not stored, so setting the material to null brings a graphic
    // back to the default.
    return m_Material != nullptr ? m_Material : GetDefaultMaterial();
}

void Graphic::SetMaterial(qv::Ref<TarvoEngine::Material> value)
{
    if (m_Material == value)
        return;
    m_Material = value;
    MarkMaterialDirty();
}

// Passes the material through the modifiers in component order, each getting the result of the one
// before: with A then B the renderer gets B(A(material)). m_Material stays as it was. Disabled
// modifiers are not filtered out here, so a modifier has to check its own state.
qv::Ref<TarvoEngine::Material> Graphic::GetRenderMaterial()
{
    ScopedList<qv::Ref<Component>> components;
    GetComponents(TarvoEngine::TypeObjectOf<IRenderMaterialModifier>(), components.list);
    qv::Ref<TarvoEngine::Material> current = GetMaterial();
    for (int32_t i = 0; i < components.list->Count(); ++i)
        if (auto* modifier = dynamic_cast<IRenderMaterialModifier*>((*components.list)[i].get()))
            current = modifier->ModifyRenderMaterial(current);
    return current;
}

qv::Ref<TarvoEngine::Texture> Graphic::GetMainTexture()
{
    // Filled in by the first OnEnable of any graphic and null before that.
    return S().s_WhiteTexture;
}

qv::Ref<TarvoEngine::RectTransform> Graphic::GetRectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<TarvoEngine::RectTransform>();
    return m_RectTransform;
}

qv::Ref<TarvoEngine::Canvas> Graphic::GetCanvas()
{
    // Looked up again when the canvas is missing or destroyed. The result can still be null, so
    // callers must allow for that.
    if (m_Canvas == nullptr)
        FindCanvas();
    return m_Canvas;
}

qv::Ref<TarvoEngine::CanvasRenderer> Graphic::GetCanvasRenderer()
{
    if (m_CanvasRenderer == nullptr)
        m_CanvasRenderer = GetComponent<TarvoEngine::CanvasRenderer>();
    return m_CanvasRenderer;
}

void Graphic::FindCanvas()
{
    ScopedList<qv::Ref<TarvoEngine::Canvas>> canvases;
    // Inactive objects are left out of the search, and the first canvas in the list that is active
    // and enabled is taken.
    get_gameObject()->GetComponentsInParent<TarvoEngine::Canvas>(false, canvases.list);
    if (canvases.list->Count() == 0)
    {
        m_Canvas = nullptr;
        return;
    }
    for (int32_t i = 0; i < canvases.list->Count(); ++i)
    {
        qv::Ref<TarvoEngine::Canvas> canvas = (*canvases.list)[i];
        if (canvas->get_isActiveAndEnabled())
        {
            m_Canvas = canvas;
            return;
        }
    }
}

void Graphic::RebuildStage(CanvasUpdateStage stage)
{
    // A culled graphic keeps its flags, so the pending work is still known when a later rebuild
    // finds it visible.
    if (GetCanvasRenderer()->get_cull())
        return;
    if (stage != CanvasUpdateStage::BeforeRender)
        return;
    if (m_GeometryDirty)
    {
        RefreshGeometry();
        // Cleared only after the refresh, so a refresh that throws leaves the geometry marked.
        m_GeometryDirty = false;
    }
    if (m_MaterialDirty)
    {
        RefreshMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::RefreshMaterial()
{
    if (!IsActive())
        return;
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = GetCanvasRenderer();
    // The slot count is set first because the next call fills slot 0.
    renderer->set_materialCount(1);
    renderer->SetMaterial(GetRenderMaterial(), 0);
    renderer->SetTexture(GetMainTexture());
}

void Graphic::RefreshGeometry()
{
    if (m_UseLegacyMeshPath)
        BuildMeshLegacy();
    else
        BuildMesh();
}

void Graphic::BuildMesh()
{
    // The helper still holds what the last graphic put there, so an override of OnPopulateMesh
    // must clear it before adding vertices.
    qv::Ref<VertexHelper> helper = S().s_SharedVertexHelper;
    qv::Ref<TarvoEngine::RectTransform> rect = GetRectTransform();
    const TarvoEngine::Rect r = rect == nullptr ? TarvoEngine::Rect{0, 0, -1, -1} : rect->get_rect();
    // A zero size still populates (an invisible quad); a negative or NaN one clears.
    if (rect != nullptr && r.get_width() >= 0 && r.get_height() >= 0)
        OnPopulateMesh(helper);
    else
        helper->Clear();
    {
        // Modifiers run after a clear as well, so they can add geometry to an empty helper. The
        // inner scope gives the list back before the mesh is filled.
        ScopedList<qv::Ref<Component>> components;
        GetComponents(TarvoEngine::TypeObjectOf<IMeshModifier>(), components.list);
        for (int32_t i = 0; i < components.list->Count(); ++i)
            if (auto* modifier = dynamic_cast<IMeshModifier*>((*components.list)[i].get()))
                modifier->ModifyMesh(helper);
    }
    qv::Ref<TarvoEngine::Mesh> mesh = GetSharedMesh();
    // A refused helper throws after clearing the mesh, before the renderer is given it.
    helper->FillMesh(mesh);
    // The next graphic overwrites this mesh, so the renderer has to take what it needs during the
    // call.
    GetCanvasRenderer()->SetMesh(mesh);
}

// The older hooks stay callable on this path.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void Graphic::BuildMeshLegacy()
{
    // Here the modifiers get the finished mesh and not the helper, so the populate hook must have
    // filled the mesh before they run.
    qv::Ref<TarvoEngine::Mesh> mesh = GetSharedMesh();
    qv::Ref<TarvoEngine::RectTransform> rect = GetRectTransform();
    const TarvoEngine::Rect r = rect == nullptr ? TarvoEngine::Rect{0, 0, -1, -1} : rect->get_rect();
    if (rect != nullptr && r.get_width() >= 0 && r.get_height() >= 0)
        OnPopulateMesh(mesh);
    else
        mesh->Clear();
    {
        ScopedList<qv::Ref<Component>> components;
        GetComponents(TarvoEngine::TypeObjectOf<IMeshModifier>(), components.list);
        for (int32_t i = 0; i < components.list->Count(); ++i)
            if (auto* modifier = dynamic_cast<IMeshModifier*>((*components.list)[i].get()))
                modifier->ModifyMesh(mesh);
    }
    GetCanvasRenderer()->SetMesh(mesh);
}

void Graphic::OnPopulateMesh(qv::Ref<TarvoEngine::Mesh> mesh)
{
    qv::Ref<VertexHelper> helper = S().s_SharedVertexHelper;
    // Calls the virtual helper form, so a derived type's own shape reaches the mesh on this path
    // too.
    OnPopulateMesh(helper);
    helper->FillMesh(mesh);
}
#pragma GCC diagnostic pop

void Graphic::OnPopulateMesh(qv::Ref<VertexHelper> vh)
{
    const TarvoEngine::Rect r = GetPixelSnappedRect();
    // A rect at (10, 20) of size 100 by 50 gives the corners (10, 20), (10, 70), (110, 70) and
    // (110, 20), in that order.
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    const TarvoEngine::Color32 c = TarvoEngine::Color32::FromColor(GetColor());
    vh->Clear();
    vh->AddVertex(TarvoEngine::Vector3{x0, y0, 0}, c, TarvoEngine::Vector2{0, 0});
    vh->AddVertex(TarvoEngine::Vector3{x0, y1, 0}, c, TarvoEngine::Vector2{0, 1});
    vh->AddVertex(TarvoEngine::Vector3{x1, y1, 0}, c, TarvoEngine::Vector2{1, 1});
    vh->AddVertex(TarvoEngine::Vector3{x1, y0, 0}, c, TarvoEngine::Vector2{1, 0});
    // Both triangles run the same way round and share the diagonal from corner 0 to corner 2.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Walks from this transform upward and asks each filter it meets; one refusal ends the test. The
// point is not compared with the graphic's own rect here, so that is up to the caller or a filter.
bool Graphic::RaycastAt(TarvoEngine::Vector2 screenPoint, qv::Ref<TarvoEngine::Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    ScopedList<qv::Ref<Component>> filters;
    bool ignoreParentGroups = false;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    while (!t.IsNull())
    {
        // A search by the interface: the other components' wrappers are never fetched.
        t->GetComponents(TarvoEngine::TypeObjectOf<TarvoEngine::IRaycastLocationFilter>(), filters.list);
        qv::Ref<TarvoEngine::Canvas> canvas = t->GetComponent<TarvoEngine::Canvas>();
        // A canvas that overrides sorting ends the walk, but the filters on its own object are
        // still asked.
        const bool continueUpward = canvas.IsNull() || !canvas->get_overrideSorting();
        for (int32_t i = 0; i < filters.list->Count(); ++i)
        {
            qv::Ref<Component> component = (*filters.list)[i];
            auto* filter = dynamic_cast<TarvoEngine::IRaycastLocationFilter*>(component.get());
            if (filter == nullptr)
                continue;
            if (qv::Ref<TarvoEngine::CanvasGroup> group = qv::As<TarvoEngine::CanvasGroup>(component); !group.IsNull())
            {
                // Once a group has asked to ignore its parents, later groups are skipped while
                // filters of other kinds still count. The group that sets the flag is itself
                // tested, because the flag is read after this check.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = group->get_ignoreParentGroups();
            }
            if (!filter->IsLocationValid(screenPoint, eventCamera))
                return false;
        }
        t = continueUpward ? t->get_parent() : nullptr;
    }
    return true;
}

bool Graphic::IsPixelSnapping()
{
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    // The null test comes first so the rest can read the canvas. Both snapping methods pass
    // GetCanvas on unchecked because a true answer here means there is one.
    return canvas != nullptr && canvas->get_renderMode() != 2 && canvas->get_scaleFactor() != 0.0f &&
           canvas->get_pixelPerfect();
}

TarvoEngine::Vector2 Graphic::SnapPointToPixels(TarvoEngine::Vector2 point)
{
    if (!IsPixelSnapping())
        return point;
    return TarvoEngine::RectTransformUtility::PixelAdjustPoint(point, get_transform(), GetCanvas());
}

TarvoEngine::Rect Graphic::GetPixelSnappedRect()
{
    if (!IsPixelSnapping())
        return GetRectTransform()->get_rect();
    return TarvoEngine::RectTransformUtility::PixelAdjustRect(GetRectTransform(), GetCanvas());
}

// Fades the renderer's colour and leaves m_Color alone, so no geometry is rebuilt while the tween
// runs.
void Graphic::FadeColor(TarvoEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha,
                        bool useRGB)
{
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = GetCanvasRenderer();
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    const TarvoEngine::Color current = renderer->GetColor();
    // All four channels are compared, whichever are to fade. Stopping the tween matters here: one
    // still running would carry the colour away from the target it already has.
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
    {
        m_ColorTweenRunner->StopTween();
        return;
    }
    ColorTween tween{};
    tween.m_Seconds = duration;
    tween.m_FromColor = current;
    tween.m_ToColor = targetColor;
    tween.m_UnscaledTime = ignoreTimeScale;
    // The case with neither flag has returned above, so what remains here is alpha alone.
    tween.m_Mode = useRGB && useAlpha ? ColorTweenMode::All
                   : useRGB           ? ColorTweenMode::RGBOnly
                                      : ColorTweenMode::AlphaOnly;
    // The listener keeps its own reference to the renderer, which outlives this call.
    tween.AddChangedListener(qv::MakeDelegateFromLambda<ColorTweenEvent::Action>([renderer](TarvoEngine::Color c)
                                                                                 { renderer->SetColor(c); }));
    m_ColorTweenRunner->StartTween(tween);
}

void Graphic::OnEnable()
{
    UIBehaviourBase::OnEnable();
    // The canvas is found before registering, and the white texture is set before the marks, since
    // the rebuild they queue reads it. Without a canvas the registration does nothing.
    FindCanvas();
    CanvasGraphicTable::RegisterGraphic(GetCanvas(), this);
    Statics& s = S();
    if (s.s_WhiteTexture == nullptr)
        s.s_WhiteTexture = TarvoEngine::Texture2D::get_whiteTexture();
    MarkAllDirty();
}

void Graphic::OnDisable()
{
    // Leaves the table while the cached canvas is still the one it was registered under.
    CanvasGraphicTable::UnregisterGraphic(GetCanvas(), this);
    CanvasRebuildRegistry::UnregisterFromRebuild(this);
    if (qv::Ref<TarvoEngine::CanvasRenderer> renderer = GetCanvasRenderer(); renderer != nullptr)
        renderer->Clear();
    // Asked for directly because MarkLayoutDirty depends on IsActive and would raise the layout
    // callback.
    LayoutRebuildRequest::RequestRebuild(GetRectTransform());
    UIBehaviourBase::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // During a layout pass the new size comes from the layout itself, so asking for another would
    // feed the pass its own result. The mesh still has to follow the size.
    if (CanvasRebuildRegistry::IsRunningLayout())
        MarkGeometryDirty();
    else
    {
        MarkGeometryDirty();
        MarkLayoutDirty();
    }
}

void Graphic::OnBeforeTransformParentChanged()
{
    // Runs while the old parent is still in place: the old canvas loses the graphic, and the old
    // layout root can still be found to close the gap.
    CanvasGraphicTable::UnregisterGraphic(GetCanvas(), this);
    LayoutRebuildRequest::RequestRebuild(GetRectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // Cleared before the active test, so an inactive graphic does not keep the canvas of its old
    // parent.
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    CanvasGraphicTable::RegisterGraphic(GetCanvas(), this);
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    qv::Ref<TarvoEngine::Canvas> previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    // Only a different canvas moves the registration. The old canvas was saved above because
    // FindCanvas replaces the field.
    if (!(m_Canvas == previous))
    {
        CanvasGraphicTable::UnregisterGraphic(previous, this);
        if (IsActive())
            CanvasGraphicTable::RegisterGraphic(GetCanvas(), this);
    }
}

void Graphic::Add(qv::Ref<DirtyCallback>& list, qv::Ref<DirtyCallback> action)
{
    // Combining yields a new delegate instead of changing the old one, so the field is passed by
    // reference and written back. Removing the last action leaves null, which is why the Mark
    // methods test before they invoke.
    list = qv::Combine<DirtyCallback>(list, action);
}

void Graphic::Remove(qv::Ref<DirtyCallback>& list, qv::Ref<DirtyCallback> action)
{
    list = qv::Remove<DirtyCallback>(list, action);
}
} // namespace TarvoEngine::UI
