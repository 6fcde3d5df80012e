/*
 * A widget joins the panel found for its transform, hands it geometry and reports when that
 * geometry has to be rebuilt. FindPanel makes the link once the widget is enabled, active and has
 * a live material; changes of material, texture or parent break the link and look for it again.
 * Setters mostly just raise the changed flag. RefreshGeometry, given a panel, reads that flag
 * along with movement, visibility and alpha, and calls OnFill when a rebuild is due.
 * CopyGeometryTo then appends the result to the lists it is given.
 */
#include "Game/UI/Widgets/Widget.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// The numbers run row by row, three to a row: 5 is row 1, column 2, so Right. The pivot field is
// stored in scene data, so renumbering would change the meaning of saved widgets.
QV_DEFINE_ENUM(Game::WidgetPivot, "", "WidgetPivot", qv::g_Int32Type,
               {{0, "TopLeft"},
                {1, "Top"},
                {2, "TopRight"},
                {3, "Left"},
                {4, "Center"},
                {5, "Right"},
                {6, "BottomLeft"},
                {7, "Bottom"},
                {8, "BottomRight"}})
QV_DEFINE_TYPE(Game::Widget, "", "Widget")
{
    // Scene data sets these: protected fields are stored only when marked.
    for (const char* stored : {"material", "mainTexture", "colour", "pivot", "depth"})
        t.FieldAttr(stored, &TarvoEngine::SerializeField::s_Type);
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&Widget::get_Material>("get_Material", kVirtual);
    t.Method<&Widget::set_Material>("set_Material", kVirtual);
    t.Method<&Widget::get_MainTexture>("get_MainTexture", kVirtual);
    t.Method<&Widget::set_MainTexture>("set_MainTexture", kVirtual);
    t.Method<&Widget::MarkAsChanged>("MarkAsChanged", kVirtual);
    t.Method<&Widget::Awake>("Awake", kVirtual);
    t.Method<&Widget::OnEnable>("OnEnable", kVirtual);
    t.Method<&Widget::Update>("Update", kVirtual);
    t.Method<&Widget::MakePixelPerfect>("MakePixelPerfect", kVirtual);
    t.Method<&Widget::get_RelativeSize>("get_RelativeSize", kVirtual);
    t.Method<&Widget::get_RelativePadding>("get_RelativePadding", kVirtual);
    t.Method<&Widget::get_Border>("get_Border", kVirtual);
    t.Method<&Widget::get_KeepMaterial>("get_KeepMaterial", kVirtual);
    t.Method<&Widget::get_PixelPerfectAfterResize>("get_PixelPerfectAfterResize", kVirtual);
    t.Method<&Widget::OnStart>("OnStart", kVirtual);
    t.Method<&Widget::OnFill>("OnFill", kVirtual);
    t.Method<&Widget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Widget::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Widget::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&Widget::CheckParent>("CheckParent");
    t.Method<&Widget::OnParentChanged>("OnParentChanged");
    t.Method<&Widget::MatchPanelLayer>("MatchPanelLayer");
    t.Method<&Widget::FindPanel>("FindPanel");
    t.Method<&Widget::SetColor>("SetColor");
    t.Method<&Widget::set_Alpha>("set_Alpha");
    t.Method<&Widget::get_Alpha>("get_Alpha");
    t.Method<&Widget::set_Depth>("set_Depth");
    t.Method<&Widget::get_Depth>("get_Depth");
    t.Method<&Widget::set_Pivot>("set_Pivot");
    t.Method<&Widget::CompareByDepth>("CompareByDepth");
    t.Method<&Widget::WidgetsUnderPoint>("WidgetsUnderPoint");
}

namespace Game
{
namespace
{
// Expects a whole number. The absolute value matters for negative sizes: fmod of -3 and 2 is -1,
// which would not match.
bool IsOdd(float whole)
{
    return std::fmod(std::fabs(whole), 2.0f) == 1.0f;
}
} // namespace

// Registered as virtual. FindPanel, get_MainTexture and RefreshGeometry ask here instead of
// reading the field, so that a derived type's material counts.
qv::Ref<TarvoEngine::Material> Widget::get_Material()
{
    return material;
}

void Widget::set_Material(qv::Ref<TarvoEngine::Material> m)
{
    if (qv::CompareRefs(m.get(), material.get()))
        return;
    // Done before the field changes, so the panel still sees the old material while it removes the
    // widget.
    if (qv::IsLive(material.get()) && qv::IsLive(panel.get()))
        panel->UnregisterWidget(this);
    panel = nullptr;
    material = m;
    // Forgotten so that get_MainTexture takes the new material's texture; a remembered one would
    // be pushed into a new material that has none.
    mainTexture = nullptr;
    if (qv::IsLive(m.get()))
        FindPanel();
}

void Widget::LeavePanel()
{
    if (qv::IsLive(panel.get()))
        panel->UnregisterWidget(this);
    // FindPanel returns at once while a live panel is set, so this has to be cleared before a new
    // search can happen.
    panel = nullptr;
}

// This getter can change state. The material's own texture wins and is remembered; if the material
// has none, the remembered texture is given to it.
qv::Ref<TarvoEngine::Texture> Widget::get_MainTexture()
{
    qv::Ref<TarvoEngine::Material> mat = get_Material();
    if (qv::IsLive(mat.get()))
    {
        qv::Ref<TarvoEngine::Texture> own = mat->get_mainTexture();
        if (qv::IsLive(own.get()))
            mainTexture = own;
        else if (qv::IsLive(mainTexture.get()))
        {
            // The widget leaves the panel before the material's texture changes and joins again
            // after, so that it is registered with the new texture.
            LeavePanel();
            mat->set_mainTexture(mainTexture);
            if (get_enabled())
                FindPanel();
        }
    }
    return mainTexture;
}

// Does nothing if the live material already has this texture. Without a live material the texture
// is only remembered, and FindPanel finds nothing to join with.
void Widget::set_MainTexture(qv::Ref<TarvoEngine::Texture> t)
{
    qv::Ref<TarvoEngine::Material> mat = get_Material();
    if (qv::IsLive(mat.get()) && qv::CompareRefs(mat->get_mainTexture().get(), t.get()))
        return;
    LeavePanel();
    mainTexture = t;
    if (qv::IsLive(mat.get()))
        mat->set_mainTexture(t);
    if (get_enabled())
        FindPanel();
}

// In play mode this only raises the flag for the next RefreshGeometry. Outside it, the widget is
// also registered with its panel again and its layer is matched.
void Widget::MarkAsChanged()
{
    changed = true;
    if (!playMode && qv::IsLive(panel.get()) && get_enabled() && get_CachedGameObject()->get_activeInHierarchy() &&
        qv::IsLive(material.get()))
    {
        panel->RegisterWidget(this);
        MatchPanelLayer();
    }
}

void Widget::Awake()
{
    cachedGameObject = get_gameObject();
    playMode = TarvoEngine::Application::get_isPlaying();
}

void Widget::OnEnable()
{
    changed = true;
    // By default the stored material and texture are dropped on enabling, so the widget draws
    // nothing until it gets a material again. Types that return true from get_KeepMaterial keep
    // both.
    if (!get_KeepMaterial())
    {
        material = nullptr;
        mainTexture = nullptr;
    }
    panel = nullptr;
}

void Widget::Update()
{
    // Tries again on each update, since a panel may turn up later or the present one may be
    // destroyed.
    if (!qv::IsLive(panel.get()))
        FindPanel();
}

// Rounds the scale, taken as the size in pixels, and the position so that the edges fall on whole
// units. An odd size around a central pivot needs a half: width 5 at x 10.2 goes to 10.5, with
// edges at 8 and 13.
void Widget::MakePixelPerfect()
{
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    const TarvoEngine::Vector3 size = SceneUtil::RoundHalfEven(t->get_localScale());
    const TarvoEngine::Vector3 pos = t->get_localPosition();
    const TarvoEngine::Vector3 whole = SceneUtil::RoundHalfEven(pos);
    const float w = size.x;
    const float h = size.y;
    const float z = whole.z;
    const bool centreColumn = pivot == WidgetPivot::Top || pivot == WidgetPivot::Center || pivot == WidgetPivot::Bottom;
    const bool middleRow = pivot == WidgetPivot::Left || pivot == WidgetPivot::Center || pivot == WidgetPivot::Right;
    const float x = IsOdd(w) && centreColumn ? std::floor(pos.x) + 0.5f : whole.x;
    // Height 3 at y -4.2 goes to -4.5, with edges at -3 and -6. An already whole y moves down by a
    // half, while a whole x moves right.
    const float y = IsOdd(h) && middleRow ? std::ceil(pos.y) - 0.5f : whole.y;
    t->set_localPosition(TarvoEngine::Vector3{x, y, z});
    t->set_localScale(TarvoEngine::Vector3{w, h, 1.0f});
}

// Size in units of the transform's scale; LocalRect and the pivot shift multiply by it.
TarvoEngine::Vector2 Widget::get_RelativeSize()
{
    return TarvoEngine::Vector2{1.0f, 1.0f};
}

// LocalRect takes x as left, y as top, z as right and w as bottom, in the same units as the
// relative size.
TarvoEngine::Vector4 Widget::get_RelativePadding()
{
    return TarvoEngine::Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

TarvoEngine::Vector4 Widget::get_Border()
{
    return TarvoEngine::Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Decides whether material and texture outlive disabling and enabling, and whether they survive a
// change of panel outside play mode.
bool Widget::get_KeepMaterial()
{
    return false;
}

bool Widget::get_PixelPerfectAfterResize()
{
    return false;
}

// Start calls this before FindPanel, so a material set here is in place when the panel is sought.
void Widget::OnStart() {}

// The base adds no vertices; derived types append theirs to the three lists, which RefreshGeometry
// has just emptied.
void Widget::OnFill(qv::Ref<Vector3List>, qv::Ref<Vector2List>, qv::Ref<Color32List>) {}

bool Widget::get_IsVisible()
{
    return visibleByPanel && get_FinalAlpha() > 0.001f;
}

void Widget::SetColor(TarvoEngine::Color c)
{
    // An equal colour returns early and so does not cause a needless rebuild.
    if (colour.r == c.r && colour.g == c.g && colour.b == c.b && colour.a == c.a)
        return;
    colour = c;
    changed = true;
}

void Widget::set_Alpha(float a)
{
    SetColor(TarvoEngine::Color{colour.r, colour.g, colour.b, a});
}

// Own alpha times the panel's: 0.5 in a panel at 0.5 gives 0.25. RefreshGeometry compares this
// product with the last one, so a fading panel rebuilds its widgets too. It may look for a panel
// as a side effect.
float Widget::get_FinalAlpha()
{
    if (!qv::IsLive(panel.get()))
        FindPanel();
    return qv::IsLive(panel.get()) ? colour.a * panel->get_Alpha() : colour.a;
}

// Keeps the widget where it is on screen. The same corner is measured before and after the change,
// and the transform moves by the difference: if the new pivot would shift that corner 50 to the
// left, the position goes 50 to the right.
void Widget::set_Pivot(WidgetPivot p)
{
    if (p == pivot)
        return;
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    const TarvoEngine::Vector3 before = WidgetMath::WidgetCorners(this)->Data()[0];
    pivot = p;
    changed = true;
    const TarvoEngine::Vector3 after = WidgetMath::WidgetCorners(this)->Data()[0];
    // The move is made in world space and can alter the local z under a turned parent, so the old
    // value is saved and put back.
    const float z = t->get_localPosition().z;
    t->set_position(t->get_position() + TarvoEngine::Vector3{before.x - after.x, before.y - after.y, 0.0f});
    const TarvoEngine::Vector3 moved = SceneUtil::RoundHalfEven(t->get_localPosition());
    t->set_localPosition(TarvoEngine::Vector3{moved.x, moved.y, z});
}

void Widget::set_Depth(int32_t d)
{
    // Depth does not affect the vertices, so the changed flag stays untouched and only the panel
    // is told.
    if (d == depth)
        return;
    depth = d;
    if (qv::IsLive(panel.get()))
        panel->NoteMaterialChange(get_Material(), true);
}

// Where the top left corner lies from the transform's origin, in relative units: x is 0, -0.5 or
// -1 by column and y is 0, 0.5 or 1 by row. Padding shifts this so that the padded box is aligned:
// Center with left padding 0.2 gives x -0.4, and LocalRect then spans -0.6 to 0.6.
TarvoEngine::Vector2 Widget::get_PivotOffset()
{
    const TarvoEngine::Vector4 pad = get_RelativePadding();
    TarvoEngine::Vector2 v{pad.x, -pad.y};
    switch (pivot)
    {
    case WidgetPivot::Top:
    case WidgetPivot::Center:
    case WidgetPivot::Bottom:
        v.x = (pad.x - pad.z - 1.0f) * 0.5f;
        break;
    case WidgetPivot::TopRight:
    case WidgetPivot::Right:
    case WidgetPivot::BottomRight:
        v.x = -1.0f - pad.z;
        break;
    default:
        break;
    }
    switch (pivot)
    {
    case WidgetPivot::BottomLeft:
    case WidgetPivot::Bottom:
    case WidgetPivot::BottomRight:
        v.y = pad.w + 1.0f;
        break;
    case WidgetPivot::Left:
    case WidgetPivot::Center:
    case WidgetPivot::Right:
        v.y = (pad.w - pad.y + 1.0f) * 0.5f;
        break;
    default:
        break;
    }
    return v;
}

// Looked up on demand, so callers need not wait for Awake.
qv::Ref<TarvoEngine::GameObject> Widget::get_CachedGameObject()
{
    if (!qv::IsLive(cachedGameObject.get()))
        cachedGameObject = get_gameObject();
    return cachedGameObject;
}

qv::Ref<TarvoEngine::Transform> Widget::get_CachedTransform()
{
    if (!qv::IsLive(cachedTransform.get()))
        cachedTransform = get_transform();
    return cachedTransform;
}

// May search for a panel and register with it; the result is null when none is found.
qv::Ref<WidgetPanel> Widget::get_Panel()
{
    if (!qv::IsLive(panel.get()))
        FindPanel();
    return panel;
}

int32_t Widget::CompareByDepth(qv::Ref<Widget> a, qv::Ref<Widget> b)
{
    return a->depth > b->depth ? 1 : a->depth < b->depth ? -1 : 0;
}

// A missing root, event camera or camera gives an empty list, not null. A widget counts only if
// its distance to the point is exactly 0.
qv::Ref<WidgetList> Widget::WidgetsUnderPoint(qv::Ref<TarvoEngine::GameObject> root, TarvoEngine::Vector2 point)
{
    qv::Ref<WidgetList> result = qv::New<WidgetList>();
    if (!qv::IsLive(root.get()))
        return result;
    qv::Ref<WidgetEventCamera> eventCamera = WidgetEventCamera::FindCameraForLayer(root->get_layer());
    if (!qv::IsLive(eventCamera.get()))
        return result;
    qv::Ref<TarvoEngine::Camera> camera = eventCamera->get_OwnCamera();
    if (!qv::IsLive(camera.get()))
        return result;
    qv::Ref<qv::Array<qv::Ref<Widget>>> all = root->GetComponentsInChildren<Widget>();
    for (int32_t i = 0; i < all->Length(); ++i)
    {
        qv::Ref<Widget> w = all->Data()[i];
        if (WidgetMath::DistanceToQuad(WidgetMath::WidgetCorners(w), point, camera) == 0.0f)
            result->Add(w);
    }
    if (S().depthDescending.IsNull())
        S().depthDescending =
            qv::MakeDelegate<System::Comparison<qv::Ref<Widget>>, &Widget::CompareByDepthDescending>();
    result->Sort(S().depthDescending);
    return result;
}

void Widget::FindPanel()
{
    if (qv::IsLive(panel.get()) || !get_enabled() || !get_CachedGameObject()->get_activeInHierarchy() ||
        !qv::IsLive(get_Material().get()))
        return;
    panel = WidgetPanel::FindForTransform(get_CachedTransform());
    if (qv::IsLive(panel.get()))
    {
        // The layer is matched before registering, so the panel receives the widget on its own
        // layer.
        MatchPanelLayer();
        panel->RegisterWidget(this);
        // The stored vertices may be in another panel's space, so they have to be built anew.
        changed = true;
    }
}

void Widget::MatchPanelLayer()
{
    if (!qv::IsLive(panel.get()))
        return;
    const int32_t layer = panel->GetCachedGameObject()->get_layer();
    qv::Ref<TarvoEngine::GameObject> go = get_CachedGameObject();
    if (go->get_layer() == layer)
        return;
    TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Names::kWidgetLayerWarning), this);
    go->set_layer(layer);
}

void Widget::OnParentChanged()
{
    if (!qv::IsLive(panel.get()))
        return;
    qv::Ref<WidgetPanel> now = WidgetPanel::FindForTransform(get_CachedTransform());
    if (qv::CompareRefs(now.get(), panel.get()))
        return;
    panel->UnregisterWidget(this);
    // Only a type that keeps its material, and only outside play mode, carries it over to the new
    // panel. Otherwise FindPanel below joins only if get_Material supplies a live one.
    if (!get_KeepMaterial() || TarvoEngine::Application::get_isPlaying())
        set_Material(nullptr);
    panel = nullptr;
    FindPanel();
}

// Gives the padded box as top left (x0, y0) and bottom right (x1, y1), with y falling. Center at
// size 1 by 1 without padding gives (-0.5, 0.5) and (0.5, -0.5).
void Widget::LocalRect(float& x0, float& y0, float& x1, float& y1)
{
    const TarvoEngine::Vector2 size = get_RelativeSize();
    const TarvoEngine::Vector2 offset = get_PivotOffset();
    const TarvoEngine::Vector4 pad = get_RelativePadding();
    x0 = offset.x * size.x - pad.x;
    y0 = offset.y * size.y + pad.y;
    x1 = x0 + size.x + pad.x + pad.z;
    y1 = y0 - size.y - pad.y - pad.w;
}

// Returns true when the stored geometry was rebuilt or emptied, so the caller knows its copy is
// out of date.
bool Widget::RefreshGeometry(qv::Ref<WidgetPanel> p, bool force)
{
    if (!qv::IsLive(get_Material().get()) || !qv::IsLive(p.get()))
        return false;
    // Set before the alpha is read, so that this panel's alpha is used and no search is started.
    panel = p;
    const float final = get_FinalAlpha();
    const bool visibleByAlpha = final > 0.001f;
    bool visible = force ? true : visibleByPanel;
    bool haveMatrix = false;
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    if (t->get_hasChanged())
    {
        t->set_hasChanged(false);
        if (!p->staticWidgets)
        {
            float x0, y0, x1, y1;
            LocalRect(x0, y0, x1, y1);
            localToPanel = p->GetWorldToLocal() * t->get_localToWorldMatrix();
            haveMatrix = true;
            const TarvoEngine::Vector3 a = localToPanel.MultiplyPoint3x4(TarvoEngine::Vector3{x0, y0, 0.0f});
            const TarvoEngine::Vector3 b = localToPanel.MultiplyPoint3x4(TarvoEngine::Vector3{x1, y1, 0.0f});
            // The limit is a squared distance, so moves up to 0.001 are ignored. The stored
            // corners stay as they were then, and a slow drift still adds up to a rebuild.
            if ((lastCornerA - a).get_sqrMagnitude() > 0.000001f || (lastCornerB - b).get_sqrMagnitude() > 0.000001f)
            {
                changed = true;
                lastCornerA = a;
                lastCornerB = b;
            }
        }
        if (visibleByAlpha || forceVisible != force)
        {
            forceVisible = force;
            visible = force ? true : p->IsWidgetVisible(this);
        }
    }
    else if (visibleByAlpha && forceVisible != force)
    {
        forceVisible = force;
        visible = p->IsWidgetVisible(this);
    }
    if (visible != visibleByPanel)
    {
        visibleByPanel = visible;
        changed = true;
    }
    if (visibleByPanel && final != lastAlpha)
        changed = true;
    lastAlpha = final;
    if (!changed)
        return false;
    // Cleared before OnFill, so a change raised while filling lasts until the next refresh.
    changed = false;
    if (get_IsVisible())
    {
        geometry->Reset();
        OnFill(geometry->positions, geometry->texCoords, geometry->vertexColors);
        if (geometry->HasGeometry())
        {
            const TarvoEngine::Vector2 size = get_RelativeSize();
            const TarvoEngine::Vector2 offset = get_PivotOffset();
            // The matrix is worked out above only when the transform has moved in a panel that is
            // not static; in other cases the stored one may be old.
            if (!haveMatrix)
                localToPanel = p->GetWorldToLocal() * t->get_localToWorldMatrix();
            // The pivot shift is in the widget's own units, so it has to come before the change to
            // panel space.
            geometry->ShiftBy(TarvoEngine::Vector3{offset.x * size.x, offset.y * size.y, 0.0f});
            if (geometry->ToPanelSpace(localToPanel))
                warnedNotFinite = false;
            else if (!warnedNotFinite)
            {
                // Warns once per run of bad results; a good conversion arms the warning again.
                warnedNotFinite = true;
                TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Names::kWidgetNotFiniteWarning), this);
            }
        }
        return true;
    }
    // A hidden widget empties its geometry once and reports that; later calls find nothing left
    // and return false.
    if (geometry->HasGeometry())
    {
        geometry->Reset();
        return true;
    }
    return false;
}

void Widget::CopyGeometryTo(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors,
                            qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents)
{
    geometry->AppendTo(vertices, uvs, colors, normals, tangents);
}

// OnStart goes first so that its changes count in the search for a panel.
void Widget::Start()
{
    OnStart();
    FindPanel();
}

void Widget::OnDisable()
{
    // A kept material needs only the unregistering; otherwise set_Material with null leaves the
    // panel and drops the material and texture together.
    if (get_KeepMaterial())
    {
        if (qv::IsLive(panel.get()))
            panel->UnregisterWidget(this);
    }
    else
        set_Material(nullptr);
    panel = nullptr;
}

void Widget::OnDestroy()
{
    // OnDisable clears the panel, so this acts only if one was set again since.
    if (qv::IsLive(panel.get()))
        panel->UnregisterWidget(this);
    panel = nullptr;
}
} // namespace Game

#include "Game/UI/Widgets/Widget.api.inc"
