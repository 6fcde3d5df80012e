/*
 * Batches the geometry of registered widgets into one draw call per material and keeps those draw
 * calls aligned with the panel's clip, layer and transform. Changes during a frame only collect
 * materials in a list; LateUpdate then refreshes the widgets, sorts them if asked, rebuilds each
 * listed material through shared buffers, pushes the clip state and empties the list. Visibility
 * tests use a panel matrix and clip bounds cached per LateUpdate. The draw calls live on objects
 * of their own, which the panel must destroy itself.
 */
#include "Game/UI/Widgets/WidgetPanel.h"

#include "Game/Core/GameNames.h"
#include "Game/Scripts/SpringPosition.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_DELEGATE(Game::WidgetPanel::ChangeHandler, "", "ChangeHandler", Game::WidgetPanel)
QV_DEFINE_TYPE(Game::WidgetPanel, "", "WidgetPanel")
{
    // Scene data sets these: private fields are stored only when marked.
    for (const char* stored : {"alpha", "debugMode", "clipMode", "clipRegion", "clipSoftness"})
        t.FieldAttr(stored, &TarvoEngine::SerializeField::s_Type);
    t.Method<&WidgetPanel::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetPanel::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetPanel::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&WidgetPanel::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&WidgetPanel::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&WidgetPanel::get_Alpha>("get_Alpha");
    t.Method<&WidgetPanel::SetAlpha>("SetAlpha");
    t.Method<&WidgetPanel::SetClipMode>("SetClipMode");
    t.Method<&WidgetPanel::SetClipRegion>("SetClipRegion");
    t.Method<&WidgetPanel::SetClipSoftness>("SetClipSoftness");
    t.Method<&WidgetPanel::ForceRebuild>("ForceRebuild");
}
QV_DEFINE_TYPE(Game::PanelGroupAlpha, "", "PanelGroupAlpha")
{
    t.Method<&PanelGroupAlpha::SetAlpha>("SetAlpha");
    t.Method<&PanelGroupAlpha::get_Alpha>("get_Alpha");
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// The draw-call objects: hidden and not saved, or listed (debug mode 2).
constexpr int32_t kHiddenDrawCallFlags = 61;
// Differs from the hidden value only in bit 0 (61 = 60 + 1).
constexpr int32_t kListedDrawCallFlags = 60;

bool Finite(Vector4 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

float SqrDistance(Vector4 a, Vector4 b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z, w = a.w - b.w;
    return x * x + y * y + z * z + w * w;
}
} // namespace

// The stored field can come from scene data without passing SetAlpha, so a value that is not
// finite reads as 0 and the panel counts as invisible.
float WidgetPanel::get_Alpha() const
{
    return std::isfinite(alpha) ? alpha : 0.0f;
}

void WidgetPanel::SetAlpha(float value)
{
    // 1.7 becomes 1, -0.2 becomes 0, and NaN or infinity becomes 0.
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (alpha == clamped)
        return;
    alpha = clamped;
    // Noting the material of every draw call makes the next LateUpdate rebuild every existing
    // batch, and flagging the widgets tells them that they changed too.
    qv::Ref<DrawCallList> calls = GetDrawCalls();
    for (int32_t i = 0; i < calls->used; ++i)
        NoteMaterialChange(calls->Get(i)->GetMaterial(), false);
    for (int32_t i = 0; i < widgets->used; ++i)
        if (qv::Ref<Widget> w = widgets->Get(i); qv::IsLive(w.get()))
            w->FlagChanged();
}

void WidgetPanel::SetDebugMode(int32_t mode)
{
    debugMode = mode;
    qv::Ref<DrawCallList> calls = GetDrawCalls();
    for (int32_t i = 0; i < calls->used; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = calls->Get(i)->get_gameObject();
        go->SetActive(false);
        go->set_hideFlags(TarvoEngine::HideFlags(mode == 2 ? kListedDrawCallFlags : kHiddenDrawCallFlags));
        go->SetActive(true);
    }
}

// Zeroing matrixTime makes the next RefreshLocalMatrix recompute the clip bounds, even within the
// same frame. Without it, the visibility tests would go on using bounds worked out for the old
// mode.
void WidgetPanel::SetClipMode(int32_t mode)
{
    clipMode = mode;
    matrixTime = 0.0f;
    PushClipToDrawCalls();
}

void WidgetPanel::SetClipRegion(Vector4 region)
{
    if (!Finite(region))
    {
        TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Names::kPanelClipRegionRefused), this);
        return;
    }
    // The distance is squared, so 1e-10 stands for a total change of about 0.00001. Smaller
    // changes are dropped before any draw call is touched.
    if (SqrDistance(clipRegion, region) < 1e-10f)
        return;
    // While clipChangeTime is 0, a change stores 0.001, a moment that has normally passed by
    // LateUpdate, so a first setup forces nothing visible. Later changes open a window of 0.15
    // seconds: one made at 10.0 keeps forceVisible possible until 10.15.
    clipChangeTime = clipChangeTime == 0.0f ? 0.001f : TarvoEngine::Time::get_realtimeSinceStartup() + 0.15f;
    clipRegion = region;
    matrixTime = 0.0f;
    PushClipToDrawCalls();
}

void WidgetPanel::SetClipSoftness(Vector2 softness)
{
    if (!std::isfinite(softness.x) || !std::isfinite(softness.y))
    {
        TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Names::kPanelClipSoftnessRefused), this);
        return;
    }
    const float dx = softness.x - clipSoftness.x, dy = softness.y - clipSoftness.y;
    if (dx * dx + dy * dy < 1e-10f)
        return;
    // The cached matrix stays valid here, because the bounds in RefreshLocalMatrix do not depend
    // on the softness.
    clipSoftness = softness;
    PushClipToDrawCalls();
}

bool WidgetPanel::IsDrawCallLive(const qv::Ref<WidgetDrawCall>& dc) const
{
    return qv::IsLive(dc.get());
}

// Drops dead draw calls, then hands out the panel's own list rather than a copy, so a caller that
// adds or removes entries changes the panel. Walking from the end keeps the indices still to be
// visited valid during removal.
qv::Ref<DrawCallList> WidgetPanel::GetDrawCalls()
{
    for (int32_t i = drawCalls->used - 1; i >= 0; --i)
        if (!IsDrawCallLive(drawCalls->Get(i)))
            drawCalls->RemoveAt(i);
    return drawCalls;
}

// Fetched again whenever the cached reference is not live, so it also works for callers that
// arrive before Awake.
qv::Ref<TarvoEngine::GameObject> WidgetPanel::GetCachedGameObject()
{
    if (!qv::IsLive(cachedGameObject.get()))
        cachedGameObject = get_gameObject();
    return cachedGameObject;
}

qv::Ref<TarvoEngine::Transform> WidgetPanel::GetCachedTransform()
{
    if (!qv::IsLive(cachedTransform.get()))
        cachedTransform = get_transform();
    return cachedTransform;
}

// A dead or already registered widget is ignored, so a widget appears in the list once. The new
// one joins without regard to depth, which is why a sort is requested along with the rebuild of
// its material.
void WidgetPanel::RegisterWidget(qv::Ref<Widget> widget)
{
    if (!qv::IsLive(widget.get()) || widgets->Contains(widget))
        return;
    widgets->Add(widget);
    NoteMaterialChange(widget->get_Material(), false);
    resortPending = true;
}

void WidgetPanel::UnregisterWidget(qv::Ref<Widget> widget)
{
    if (!qv::IsLive(widget.get()))
        return;
    // The material is noted only if the widget was really in the list. The next LateUpdate then
    // rebuilds that batch without it, or destroys the draw call if nothing visible is left.
    if (widgets->Remove(widget))
    {
        qv::Ref<TarvoEngine::Material> m = widget->get_Material();
        if (qv::IsLive(m.get()))
            NoteMaterialChange(m, false);
    }
}

// Keeps each material in the list once, compared by reference, so a batch isn't rebuilt twice in a
// frame however many widgets report it. The resort request is recorded before the search, since it
// must count even when the material is already listed.
void WidgetPanel::NoteMaterialChange(qv::Ref<TarvoEngine::Material> material, bool resort)
{
    if (!qv::IsLive(material.get()))
        return;
    if (resort)
        resortPending = true;
    for (int32_t i = 0; i < changedMaterials->used; ++i)
        if (qv::CompareRefs(changedMaterials->Get(i).get(), material.get()))
            return;
    changedMaterials->Add(material);
}

// The edges belong to the visible area: with a region centred on 0 and 200 wide, a point at local
// x = 100 is still visible and one at 100.1 is not.
bool WidgetPanel::IsPointVisible(Vector3 point)
{
    if (get_Alpha() < 0.001f)
        return false;
    if (clipMode == 0)
        return true;
    RefreshLocalMatrix();
    const Vector3 p = worldToLocal.MultiplyPoint3x4(point);
    return p.x >= clipMin.x && p.x <= clipMax.x && p.y >= clipMin.y && p.y <= clipMax.y;
}

// Compares the box around the four corners in panel space with the clip bounds, so a rotated quad
// can count as visible when only its box overlaps. The bounds are refreshed only when clipMode is
// not 0, which is why IsWidgetVisible returns before this call in that mode.
bool WidgetPanel::IsQuadVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    RefreshLocalMatrix();
    // One static array serves all panels, so its contents hold only for the length of this call.
    Vector3* corners = S().scratchCorners->Data();
    corners[0] = worldToLocal.MultiplyPoint3x4(a);
    corners[1] = worldToLocal.MultiplyPoint3x4(b);
    corners[2] = worldToLocal.MultiplyPoint3x4(c);
    corners[3] = worldToLocal.MultiplyPoint3x4(d);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int32_t i = 1; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return !(maxX < clipMin.x || maxY < clipMin.y || minX > clipMax.x || minY > clipMax.y);
}

bool WidgetPanel::IsWidgetVisible(qv::Ref<Widget> widget)
{
    if (!qv::IsLive(widget.get()))
        qv::ThrowNullReference();
    if (get_Alpha() < 0.001f || !widget->get_enabled() || !widget->get_CachedGameObject()->get_activeInHierarchy() ||
        widget->get_Alpha() < 0.001f)
        return false;
    if (clipMode == 0)
        return true;
    const Vector2 s = widget->get_RelativeSize();
    const Vector2 p = widget->get_PivotOffset();
    // The top left corner in widget space; the rectangle runs right by s.x and down by s.y. A size
    // of (2, 1) with pivot offset (-0.5, 0.5) gives (-1, 0.5), and so x from -1 to 1 and y from
    // -0.5 to 0.5.
    const Vector2 a{p.x * s.x, p.y * s.y};
    qv::Ref<TarvoEngine::Transform> t = widget->get_CachedTransform();
    return IsQuadVisible(t->TransformPoint(Vector3{a.x + s.x, a.y - s.y, 0.0f}),
                         t->TransformPoint(Vector3{a.x + s.x, a.y, 0.0f}),
                         t->TransformPoint(Vector3{a.x, a.y - s.y, 0.0f}), t->TransformPoint(Vector3{a.x, a.y, 0.0f}));
}

// Finds the draw call by material reference. With create false it returns null when there is none,
// so that RebuildMaterial doesn't make one just to destroy it.
qv::Ref<WidgetDrawCall> WidgetPanel::FindDrawCall(qv::Ref<TarvoEngine::Material> material, bool create)
{
    qv::Ref<DrawCallList> calls = GetDrawCalls();
    for (int32_t i = 0; i < calls->used; ++i)
        if (qv::CompareRefs(calls->Get(i)->GetMaterial().get(), material.get()))
            return calls->Get(i);
    if (!create)
        return nullptr;
    qv::Ref<System::String> name =
        System::String::Concat(System::String::FromUtf8(Names::kWidgetDrawCallPrefix), material->get_name(),
                               System::String::FromUtf8(Names::kWidgetDrawCallSuffix));
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(name);
    // The object outlives scene loads and is not attached to the panel. RebuildMaterial and
    // OnDisable therefore have to destroy it, and PushClipToDrawCalls has to copy the panel's
    // transform to it.
    TarvoEngine::Object::DontDestroyOnLoad(go);
    go->set_layer(GetCachedGameObject()->get_layer());
    qv::Ref<WidgetDrawCall> dc = go->AddComponent<WidgetDrawCall>();
    dc->SetMaterial(material);
    drawCalls->Add(dc);
    return dc;
}

// Gathers the visible widgets that use this material, in list order, so the depth sort must
// already have run. It also weeds the list, removing dead widgets and those that now report
// another panel.
void WidgetPanel::RebuildMaterial(qv::Ref<TarvoEngine::Material> material)
{
    qv::Ref<Vector3List> normals = writeNormals ? normalBuffer : nullptr;
    qv::Ref<Vector4List> tangents = writeNormals ? tangentBuffer : nullptr;
    // The index moves on only when the entry stays, because after a removal the next widget sits
    // at the same index.
    for (int32_t i = 0; i < widgets->used;)
    {
        qv::Ref<Widget> w = widgets->Get(i);
        if (!qv::IsLive(w.get()))
        {
            widgets->RemoveAt(i);
            continue;
        }
        if (!qv::CompareRefs(w->get_Material().get(), material.get()) || !w->get_IsVisible())
        {
            ++i;
            continue;
        }
        if (qv::CompareRefs(w->get_Panel().get(), this))
        {
            w->CopyGeometryTo(vertexBuffer, uvBuffer, colourBuffer, normals, tangents);
            ++i;
        }
        else
            widgets->RemoveAt(i);
    }
    if (vertexBuffer->used > 0)
    {
        qv::Ref<WidgetDrawCall> dc = FindDrawCall(material, true);
        // The prepass is allowed only without clipping; PushClipToDrawCalls applies the same
        // condition.
        dc->SetDepthPrepass(depthPrepass && clipMode == 0);
        dc->Fill(vertexBuffer, writeNormals ? normalBuffer : nullptr, writeNormals ? tangentBuffer : nullptr, uvBuffer,
                 colourBuffer);
    }
    else if (qv::Ref<WidgetDrawCall> dc = FindDrawCall(material, false); !dc.IsNull())
    {
        // Nothing was written for this material, so its draw call leaves the list before its
        // object is destroyed.
        drawCalls->Remove(dc);
        SceneUtil::DestroyNow(dc->get_gameObject());
    }
    // All materials go through the same buffers. Left filled, they would carry these vertices into
    // the next batch.
    vertexBuffer->Clear();
    normalBuffer->Clear();
    tangentBuffer->Clear();
    uvBuffer->Clear();
    colourBuffer->Clear();
}

void WidgetPanel::PushClipToDrawCalls()
{
    Vector4 range{0.0f, 0.0f, 0.0f, 0.0f};
    // The draw calls take a centre and half sizes: a region of (10, 20, 400, 300) becomes (10, 20,
    // 200, 150).
    if (clipMode != 0)
        range = Vector4{clipRegion.x, clipRegion.y, clipRegion.z * 0.5f, clipRegion.w * 0.5f};
    // A zero size means the whole screen, which also covers clipMode 0: a screen 1920 wide gives
    // 960.
    if (range.z == 0.0f)
        range.z = float(TarvoEngine::Screen::get_width()) * 0.5f;
    if (range.w == 0.0f)
        range.w = float(TarvoEngine::Screen::get_height()) * 0.5f;
    const int32_t platform = TarvoEngine::Application::get_platform();
    if (platform == 2 || platform == 5 || platform == 7)
    {
        // Only the centre moves by half a unit; the half sizes stay as they are.
        range.x -= 0.5f;
        range.y += 0.5f;
    }
    qv::Ref<TarvoEngine::Transform> t = GetCachedTransform();
    const int32_t n = drawCalls->used;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<WidgetDrawCall> dc = drawCalls->Get(i);
        // Dead entries are skipped, not removed, so the count taken before the loop stays right.
        if (!IsDrawCallLive(dc))
            continue;
        dc->SetClipMode(clipMode);
        dc->SetClipRect(range);
        dc->SetClipEdge(clipSoftness);
        dc->SetDepthPrepass(depthPrepass && clipMode == 0);
        qv::Ref<TarvoEngine::Transform> own = dc->GetOwnTransform();
        // The vertices are in panel space, so the draw call's object must stand exactly where the
        // panel does. The panel's world scale goes into the local scale, as this object is not a
        // child of the panel.
        own->set_position(t->get_position());
        own->set_rotation(t->get_rotation());
        own->set_localScale(t->get_lossyScale());
    }
}

// Does its work once per LateUpdate stamp; later calls return at once until the stamp changes or a
// setter zeroes matrixTime. A panel moved in between is therefore tested at its earlier place.
// While frameTime is still 0, every call recomputes.
void WidgetPanel::RefreshLocalMatrix()
{
    if (frameTime != 0.0f && matrixTime == frameTime)
        return;
    matrixTime = frameTime;
    worldToLocal = GetCachedTransform()->get_worldToLocalMatrix();
    if (clipMode == 0)
        return;
    Vector2 size{clipRegion.z, clipRegion.w};
    const bool haveCamera = qv::IsLive(clipCamera.get());
    // A zero dimension takes the clip camera's pixel size, or the screen's without a live camera.
    // A region of (0, 0, 0, 200) with a camera 1280 pixels wide gives bounds from (-640, -100) to
    // (640, 100).
    if (size.x == 0.0f)
        size.x = float(haveCamera ? clipCamera->get_pixelWidth() : TarvoEngine::Screen::get_width());
    if (size.y == 0.0f)
        size.y = float(haveCamera ? clipCamera->get_pixelHeight() : TarvoEngine::Screen::get_height());
    size = size * 0.5f;
    clipMin = Vector2{clipRegion.x - size.x, clipRegion.y - size.y};
    clipMax = Vector2{clipRegion.x + size.x, clipRegion.y + size.y};
}

// Widgets update first and the panel's LateUpdate follows, as in a normal frame, so the batches
// are rebuilt by the time this returns.
void WidgetPanel::ForceRebuild()
{
    qv::Ref<qv::Array<qv::Ref<Widget>>> all = GetCachedGameObject()->GetComponentsInChildren<Widget>();
    for (int32_t i = 0; i < all->Length(); ++i)
        all->Data()[i]->Update();
    LateUpdate();
}

Vector3 WidgetPanel::GetKeepInsideOffset(Vector2 min, Vector2 max)
{
    const Vector2 half{clipRegion.z * 0.5f, clipRegion.w * 0.5f};
    Vector2 areaMin{clipRegion.x - half.x, clipRegion.y - half.y};
    Vector2 areaMax{clipRegion.x + half.x, clipRegion.y + half.y};
    // In this mode the soft border is kept free as well: a centred region of 400 by 300 with
    // softness (10, 10) leaves x from -190 to 190 and y from -140 to 140.
    if (clipMode == 3)
    {
        areaMin = Vector2{areaMin.x + clipSoftness.x, areaMin.y + clipSoftness.y};
        areaMax = Vector2{areaMax.x - clipSoftness.x, areaMax.y - clipSoftness.y};
    }
    const Vector2 shift = WidgetMath::ConstrainOffset(min, max, areaMin, areaMax);
    return Vector3{shift.x, shift.y, 0.0f};
}

// Returns whether a move was needed, not whether it has finished: with immediate false the target
// only starts to move.
bool WidgetPanel::KeepInside(qv::Ref<TarvoEngine::Transform> target, TarvoEngine::Bounds& bounds, bool immediate)
{
    const Vector3 bmin = bounds.get_min();
    const Vector3 bmax = bounds.get_max();
    const Vector3 offset = GetKeepInsideOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y});
    if (offset.get_magnitude() == 0.0f)
        return false;
    if (immediate)
    {
        target->set_localPosition(target->get_localPosition() + offset);
        // The caller's bounds move by the same offset, so they still describe the target
        // afterwards.
        bounds.set_center(bounds.get_center() + offset);
        qv::Ref<SpringPosition> spring = target->GetComponent<SpringPosition>();
        // A spring still running would pull the target away from the position just set.
        if (qv::IsLive(spring.get()))
            spring->set_enabled(false);
    }
    else
    {
        // The spring gets a goal in local space, hence worldSpace is false. The bounds are left
        // alone here, because the target has not moved yet.
        qv::Ref<SpringPosition> spring =
            SpringPosition::Begin(target->get_gameObject(), target->get_localPosition() + offset, 13.0f);
        spring->ignoreTimeScale = true;
        spring->worldSpace = false;
    }
    return true;
}

bool WidgetPanel::KeepInside(qv::Ref<TarvoEngine::Transform> target, bool immediate)
{
    TarvoEngine::Bounds bounds = WidgetMath::RelativeWidgetBounds(GetCachedTransform(), target);
    return KeepInside(target, bounds, immediate);
}

// Returns the nearest live panel, starting with the transform itself. The top variable trails one
// step behind, so when the walk ends it holds the root, which is where a new panel is added.
qv::Ref<WidgetPanel> WidgetPanel::FindForTransform(qv::Ref<TarvoEngine::Transform> t, bool create)
{
    if (!qv::IsLive(t.get()))
        qv::ThrowNullReference();
    qv::Ref<TarvoEngine::Transform> at = t;
    qv::Ref<TarvoEngine::Transform> top = t;
    while (qv::IsLive(at.get()))
    {
        qv::Ref<WidgetPanel> found = at->GetComponent<WidgetPanel>();
        if (qv::IsLive(found.get()))
            return found;
        top = at;
        at = at->get_parent();
    }
    // A transform without a parent gets no panel, even when create is true.
    if (!create || qv::CompareRefs(top.get(), t.get()))
        return nullptr;
    qv::Ref<WidgetPanel> made = top->get_gameObject()->AddComponent<WidgetPanel>();
    SetLayerBelow(made->GetCachedTransform(), made->GetCachedGameObject()->get_layer());
    return made;
}

// Gives the layer to objects below t that carry a widget. Others keep theirs, but their children
// are still searched; t itself is never changed.
void WidgetPanel::SetLayerBelow(qv::Ref<TarvoEngine::Transform> t, int32_t layer)
{
    // An explicit stack: deep hierarchies come from scene data.
    qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>> pending =
        qv::New<System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>>();
    pending->Add(t);
    while (pending->Count() > 0)
    {
        qv::Ref<TarvoEngine::Transform> at = pending->get_Item(pending->Count() - 1);
        pending->RemoveAt(pending->Count() - 1);
        const int32_t n = at->get_childCount();
        // Pushed last to first, so children are visited in order.
        for (int32_t i = n - 1; i >= 0; --i)
        {
            qv::Ref<TarvoEngine::Transform> child = at->GetChild(i);
            // A nested panel is left out with everything below it, so its widgets keep their own
            // layer.
            if (qv::IsLive(child->GetComponent<WidgetPanel>().get()))
                continue;
            pending->Add(child);
        }
        if (!qv::CompareRefs(at.get(), t.get()) && qv::IsLive(at->GetComponent<Widget>().get()))
            at->get_gameObject()->set_layer(layer);
    }
}

// Searches by cachedLayer, so that field must be set first. The event camera is preferred, with
// any other camera found for the layer as fallback; if neither is live, RefreshLocalMatrix uses
// the screen size.
void WidgetPanel::FindClipCamera()
{
    qv::Ref<WidgetEventCamera> eventCamera = WidgetEventCamera::FindCameraForLayer(cachedLayer);
    clipCamera = qv::IsLive(eventCamera.get()) ? eventCamera->get_OwnCamera() : nullptr;
    if (!qv::IsLive(clipCamera.get()))
        clipCamera = SceneUtil::FindCameraForLayer(cachedLayer);
}

void WidgetPanel::Awake()
{
    cachedGameObject = get_gameObject();
    cachedTransform = get_transform();
}

void WidgetPanel::Start()
{
    cachedLayer = GetCachedGameObject()->get_layer();
    FindClipCamera();
}

void WidgetPanel::OnEnable()
{
    for (int32_t i = 0; i < widgets->used;)
    {
        qv::Ref<Widget> w = widgets->Get(i);
        if (!qv::IsLive(w.get()))
        {
            widgets->RemoveAt(i);
            continue;
        }
        // OnDisable destroyed the draw calls and emptied the change list, so every widget's
        // material is noted again to bring all batches back.
        NoteMaterialChange(w->get_Material(), true);
        ++i;
    }
}

// The widgets stay registered while the draw calls go, which is what lets OnEnable restore the
// panel.
void WidgetPanel::OnDisable()
{
    for (int32_t i = drawCalls->used - 1; i >= 0; --i)
        if (qv::Ref<WidgetDrawCall> dc = drawCalls->Get(i); IsDrawCallLive(dc))
            SceneUtil::DestroyNow(dc->get_gameObject());
    drawCalls->Clear();
    changedMaterials->Clear();
}

void WidgetPanel::LateUpdate()
{
    // Stamped first, because the matrix cache and the clip change window are both measured against
    // it.
    frameTime = TarvoEngine::Time::get_realtimeSinceStartup();
    RefreshLocalMatrix();
    const int32_t layer = GetCachedGameObject()->get_layer();
    // A new layer may belong to another camera, and the widgets and existing draw calls have to
    // follow the panel onto it.
    if (layer != cachedLayer)
    {
        cachedLayer = layer;
        FindClipCamera();
        SetLayerBelow(GetCachedTransform(), layer);
        qv::Ref<DrawCallList> calls = GetDrawCalls();
        for (int32_t i = 0; i < calls->used; ++i)
            calls->Get(i)->get_gameObject()->set_layer(layer);
    }
    // With cullAlways set this stays false. Otherwise it is true without clipping, and for a short
    // while after the clip region has changed.
    const bool forceVisible = !cullAlways && (clipMode == 0 || clipChangeTime > frameTime);
    const int32_t n = widgets->used;
    // The first limit leaves widgets added during the loop for the next frame; the second keeps
    // the index in range if the list shrinks.
    for (int32_t i = 0; i < n && i < widgets->used; ++i)
    {
        qv::Ref<Widget> w = widgets->Get(i);
        if (qv::IsLive(w.get()) && w->RefreshGeometry(this, forceVisible))
            NoteMaterialChange(w->get_Material(), false);
    }
    // Listeners run before the sort and the rebuild, so materials they note are still handled in
    // this frame.
    if (changedMaterials->used > 0 && !onGeometryChange.IsNull())
        onGeometryChange->Invoke();
    // Must come before the rebuild, which appends vertices in list order.
    if (resortPending)
    {
        resortPending = false;
        if (S().depthComparer.IsNull())
            S().depthComparer = qv::MakeDelegate<System::Comparison<qv::Ref<Widget>>, &Widget::CompareByDepth>();
        widgets->Sort(S().depthComparer);
    }
    for (int32_t i = 0; i < changedMaterials->used; ++i)
        RebuildMaterial(changedMaterials->Get(i));
    // Runs after the rebuild, so draw calls created just now also receive their clip and transform
    // in this frame.
    PushClipToDrawCalls();
    changedMaterials->Clear();
}

// The panels below, inactive ones included, are looked up once and kept; pass refresh to pick up
// panels added since. Each panel receives the raw value and limits it itself by the same rule as
// groupAlpha.
void PanelGroupAlpha::SetAlpha(float alpha, bool refresh)
{
    groupAlpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    if (refresh || subtreePanels.IsNull())
        subtreePanels = get_gameObject()->GetComponentsInChildren<WidgetPanel>(true);
    for (int32_t i = 0; i < subtreePanels->Length(); ++i)
        if (qv::Ref<WidgetPanel> p = subtreePanels->Data()[i]; qv::IsLive(p.get()))
            p->SetAlpha(alpha);
}
} // namespace Game

#include "Game/UI/Widgets/WidgetPanel.api.inc"
