/*
 * Finds the graphics of one canvas that lie under a pointer and appends them as hits. Raycast
 * first rejects a pointer on another display or outside the view, then works out how far away a
 * physics blocker is, has FindGraphicsUnder collect candidates with the greatest depth first, and
 * drops those that face away, lie behind the ray's origin or are blocked.
 * EventSystem::CompareRaycasts later uses the camera and the two priorities supplied here to order
 * hits of different raycasters. The sorting scratch lists are shared by all instances, so
 * FindGraphicsUnder must not be entered again while it runs.
 */
#include "Managed/UI/Events/GraphicRaycaster.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Rendering/CanvasGraphicTable.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

QV_DEFINE_ENUM(TarvoEngine::UI::BlockerKind, "TarvoEngine.UI", "BlockerKind", qv::g_Int32Type,
               {{0, "None"}, {1, "Physics2D"}, {2, "Physics3D"}, {3, "All"}})

QV_DEFINE_TYPE(TarvoEngine::UI::GraphicRaycaster, "TarvoEngine.UI", "GraphicRaycaster")
{
    using R = TarvoEngine::UI::GraphicRaycaster;
    using Former = TarvoEngine::Serialization::FormerlySerializedAsAttribute;
    for (const char* field : {"m_IgnoreReversed", "m_Blockers", "m_BlockerMask"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    // The former names let data saved under them load into the renamed fields.
    t.FieldAttr("m_IgnoreReversed", &Former::s_Type, "ignoreReversedGraphics");
    t.FieldAttr("m_Blockers", &Former::s_Type, "blockingObjects");
    t.StaticField("s_SortedGraphics", &R::Statics::s_SortedGraphics, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
namespace
{
// These are compared with the integer from get_renderMode; any other mode takes the world camera
// path in GetEventCamera.
constexpr int32_t kScreenSpaceOverlay = 0;
constexpr int32_t kScreenSpaceCamera = 1;
// Length of the blocking cast when there is no camera whose clip planes could give one.
constexpr float kNoCameraCastLength = 100.0f;

bool Blocks3D(BlockerKind kind)
{
    return kind == BlockerKind::Physics3D || kind == BlockerKind::All;
}
bool Blocks2D(BlockerKind kind)
{
    return kind == BlockerKind::Physics2D || kind == BlockerKind::All;
}
} // namespace

qv::Ref<TarvoEngine::Canvas> GraphicRaycaster::GetCanvas()
{
    // The canvas is looked up once and kept; while none is found, or after the kept one is
    // destroyed, the next call looks again.
    if (m_Canvas == nullptr)
        m_Canvas = GetComponent<TarvoEngine::Canvas>();
    return m_Canvas;
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    if (canvas != nullptr && canvas->get_renderMode() == kScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    // The lowest int sorts camera-drawn canvases behind overlay ones: an overlay with order 0
    // against this value makes CompareRaycasts put the overlay first.
    return std::numeric_limits<int32_t>::min();
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    // Nested canvases use their root's render order, so two under the same root tie here and the
    // sorting layer, order and depth decide.
    if (canvas != nullptr && canvas->get_renderMode() == kScreenSpaceOverlay)
        return canvas->get_rootCanvas()->get_renderOrder();
    return std::numeric_limits<int32_t>::min();
}

qv::Ref<TarvoEngine::Camera> GraphicRaycaster::GetEventCamera()
{
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    // Without a canvas (bad scene data) there is no camera either.
    if (canvas == nullptr)
        return nullptr;
    const int32_t mode = canvas->get_renderMode();
    if (mode == kScreenSpaceOverlay)
        return nullptr;
    qv::Ref<TarvoEngine::Camera> camera = canvas->get_worldCamera();
    // A screen-space camera canvas with no camera assigned is handled without a camera, as an
    // overlay is. Only the remaining modes fall back to the main camera, which may itself be null.
    if (mode == kScreenSpaceCamera && camera == nullptr)
        return nullptr;
    return camera != nullptr ? camera : TarvoEngine::Camera::get_main();
}

float GraphicRaycaster::BlockingDistance(qv::Ref<TarvoEngine::Camera> camera, bool hasCamera, TarvoEngine::Ray ray)
{
    // The largest float means that nothing blocks.
    float distance = std::numeric_limits<float>::max();
    // The camera's ray starts at the near plane, so the cast covers just the visible range: planes
    // at 0.3 and 1000 give a length of 999.7.
    const float length = hasCamera ? camera->get_farClipPlane() - camera->get_nearClipPlane() : kNoCameraCastLength;
    const int32_t mask = m_BlockerMask.m_Mask;
    qv::Ref<PhysicsRaycastBindings> physics = PhysicsRaycastBindings::GetInstance();
    // A missing physics binding counts as no blocker.
    if (Blocks3D(m_Blockers) && physics->m_Raycast3D != nullptr)
    {
        TarvoEngine::RaycastHit hit{};
        if (physics->m_Raycast3D(ray, hit, length, mask))
            distance = hit.get_distance();
    }
    if (Blocks2D(m_Blockers) && physics->m_Raycast2D != nullptr)
    {
        TarvoEngine::RaycastHit2D hit{};
        const TarvoEngine::Vector3 o = ray.get_origin(), d = ray.get_direction();
        // The binding answers whether a live collider was hit. The nearer blocker hides: a farther
        // 2D hit never lifts a nearer 3D one.
        if (physics->m_Raycast2D(TarvoEngine::Vector2{o.x, o.y}, TarvoEngine::Vector2{d.x, d.y}, length, mask, hit))
        {
            // The 2D hit reports a fraction of the cast, so 0.25 of a length of 100 is 25, which
            // would replace a 3D hit at 40.
            const float distance2D = hit.get_fraction() * length;
            if (distance2D < distance)
                distance = distance2D;
        }
    }
    return distance;
}

void GraphicRaycaster::Raycast(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results)
{
    qv::Ref<TarvoEngine::Canvas> canvas = GetCanvas();
    if (canvas == nullptr)
        return;
    const int32_t mode = canvas->get_renderMode();
    const bool overlay = mode == kScreenSpaceOverlay;
    qv::Ref<TarvoEngine::Camera> camera = GetEventCamera();
    const bool hasCamera = camera != nullptr;
    // A canvas drawn through a camera appears on that camera's display, so the canvas's own
    // setting counts only without one.
    const int32_t targetDisplay = overlay || !hasCamera ? canvas->get_targetDisplay() : camera->get_targetDisplay();

    const TarvoEngine::Vector2 pointerPosition = pointer->m_Position;
    TarvoEngine::Vector3 eventPosition =
        TarvoEngine::Display::RelativeMouseAt(TarvoEngine::Vector3{pointerPosition.x, pointerPosition.y, 0});
    // An all-zero answer is taken as no display information, and the raw pointer position is used
    // instead. Otherwise z holds the display's index: z = 1 with target display 0 ends the cast.
    if (eventPosition.x != 0 || eventPosition.y != 0 || eventPosition.z != 0)
    {
        if (static_cast<int32_t>(eventPosition.z) != targetDisplay)
            return;
    }
    else
        eventPosition = TarvoEngine::Vector3{pointerPosition.x, pointerPosition.y, 0};

    TarvoEngine::Vector2 viewport;
    if (!hasCamera)
    {
        float width = static_cast<float>(TarvoEngine::Screen::get_width());
        float height = static_cast<float>(TarvoEngine::Screen::get_height());
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Display>>> displays = TarvoEngine::Display::S().displays;
        // The main screen's size serves for display 0 and for an index outside the display list,
        // which also keeps the array access in range.
        if (targetDisplay > 0 && !displays.IsNull() && targetDisplay < displays->Length())
        {
            width = static_cast<float>(displays->Data()[targetDisplay]->get_systemWidth());
            height = static_cast<float>(displays->Data()[targetDisplay]->get_systemHeight());
        }
        viewport = TarvoEngine::Vector2{eventPosition.x / width, eventPosition.y / height};
    }
    else
    {
        const TarvoEngine::Vector3 v = camera->ScreenToViewportPoint(eventPosition);
        viewport = TarvoEngine::Vector2{v.x, v.y};
    }
    // Both edges count as inside: on a 1920 wide screen x = 1920 gives 1 and passes, while 1921 is
    // rejected.
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1)
        return;

    TarvoEngine::Ray ray{};
    if (hasCamera)
        ray = camera->ScreenPointToRay(eventPosition);
    float blockingDistance = std::numeric_limits<float>::max();
    // Scene objects don't block an overlay canvas, so its limit stays at the largest float.
    if (!overlay && m_Blockers != BlockerKind::None)
        blockingDistance = BlockingDistance(camera, hasCamera, ray);

    // FindGraphicsUnder only appends, so hits of the previous cast have to be removed first.
    m_HitGraphics->Clear();
    const TarvoEngine::Vector2 point{eventPosition.x, eventPosition.y};
    FindGraphicsUnder(canvas, camera, point, m_HitGraphics);

    // The loop below runs no script: what the canvas and camera answer holds for every hit.
    const TarvoEngine::Vector3 forward{0, 0, 1};
    // Facing is judged against the camera's forward direction, or against world z when there is no
    // camera.
    const TarvoEngine::Vector3 view =
        m_IgnoreReversed && hasCamera ? camera->get_transform()->get_rotation() * forward : forward;
    const int32_t sortingLayer = m_HitGraphics->Count() > 0 ? canvas->get_sortingLayerID() : 0;
    const int32_t sortingOrder = m_HitGraphics->Count() > 0 ? canvas->get_sortingOrder() : 0;
    for (int32_t i = 0; i < m_HitGraphics->Count(); ++i)
    {
        qv::Ref<Graphic> graphic = (*m_HitGraphics)[i];
        qv::Ref<TarvoEngine::Transform> transform = graphic->get_transform();
        if (m_IgnoreReversed)
        {
            const TarvoEngine::Vector3 facing = transform->get_rotation() * forward;
            // A graphic turned 180 degrees about y faces (0, 0, -1), which against a view of (0,
            // 0, 1) gives -1 and is skipped. The negated test also skips edge-on graphics at
            // exactly 0.
            if (!(TarvoEngine::Vector3::Dot(facing, view) > 0))
                continue;
        }
        float distance = 0;
        if (hasCamera && !overlay)
        {
            const TarvoEngine::Vector3 f = transform->get_forward();
            const TarvoEngine::Vector3 p = transform->get_position();
            const TarvoEngine::Vector3 o = ray.get_origin();
            // Distance along the ray to the graphic's plane: a plane at z = 10 facing z, seen from
            // the origin along z, gives 10 / 1 = 10. A negative value means the plane lies behind
            // the ray's origin.
            distance = TarvoEngine::Vector3::Dot(f, TarvoEngine::Vector3{p.x - o.x, p.y - o.y, p.z - o.z}) /
                       TarvoEngine::Vector3::Dot(f, ray.get_direction());
            if (distance < 0)
                continue;
        }
        // At equal distance the blocker wins. Overlay hits keep distance 0.
        if (distance >= blockingDistance)
            continue;
        // World position and normal stay zero, as graphic hits don't fill them.
        RaycastResult hit{};
        hit.m_GameObject = graphic->get_gameObject();
        hit.m_Raycaster = this;
        hit.m_Distance = distance;
        hit.m_ScreenPosition = point;
        hit.m_Index = static_cast<float>(results->Count());
        hit.m_Depth = graphic->GetDepth();
        hit.m_SortingLayer = sortingLayer;
        hit.m_SortingOrder = sortingOrder;
        results->Add(hit);
    }
}

void GraphicRaycaster::FindGraphicsUnder(qv::Ref<TarvoEngine::Canvas> canvas, qv::Ref<TarvoEngine::Camera> eventCamera,
                                         TarvoEngine::Vector2 point, qv::Ref<GraphicRefList> results)
{
    // The shared list is expected to be empty on entry; the clear at the end keeps that true and
    // stops it from holding on to graphics.
    Statics& s = S();
    qv::Ref<GraphicList> graphics = CanvasGraphicTable::GetGraphics(canvas);
    for (int32_t i = 0; i < graphics->Count(); ++i)
    {
        qv::Ref<Graphic> graphic = graphics->get_Item(i);
        // The tests short-circuit, so RaycastAt is asked only for a graphic that isn't culled, has
        // a depth other than -1, is a raycast target and has the point inside its rectangle.
        if (graphic->GetCanvasRenderer()->get_cull() || graphic->GetDepth() == -1 || !graphic->IsRaycastTarget() ||
            !TarvoEngine::RectTransformUtility::RectangleContainsScreenPoint(graphic->GetRectTransform(), point,
                                                                             eventCamera) ||
            !graphic->RaycastAt(point, eventCamera))
            continue;
        s.s_SortedGraphics->Add(graphic);
    }
    // Greater depth first, each depth read once (the list holds the graphics meanwhile).
    static std::vector<std::pair<int32_t, int32_t>> order;
    // The static vector keeps its capacity between calls, so only the old pairs are dropped.
    order.clear();
    for (int32_t i = 0; i < s.s_SortedGraphics->Count(); ++i)
        order.emplace_back((*s.s_SortedGraphics)[i]->GetDepth(), i);
    // Pairs of depth and list position are sorted instead of the graphics: depths 4, 9 and 7 give
    // positions 1, 2, 0.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, i] : order)
        results->Add((*s.s_SortedGraphics)[i]);
    s.s_SortedGraphics->Clear();
}
} // namespace TarvoEngine::UI
