#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace UITest;
using TarvoEngine::Vector2;

namespace
{
constexpr int kWidth = 200;
constexpr int kHeight = 100;

class RaycastScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
};

// What the stand-in physics casts answer and were asked.
struct FakePhysics
{
    bool hit3D = false;
    float distance3D = 0;
    bool hit2D = false;
    float fraction2D = 0;
    std::vector<float> lengths;
};
FakePhysics& Fake()
{
    static FakePhysics fake;
    return fake;
}
bool FakeCast3D(TarvoEngine::Ray, TarvoEngine::RaycastHit& hit, float maxDistance, int32_t)
{
    Fake().lengths.push_back(maxDistance);
    hit.m_Distance = Fake().distance3D;
    return Fake().hit3D;
}
// The platform's display answer for a point: on display 1, or on display 0 at the same place.
int32_t OnDisplayOne(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    rx = x;
    ry = y;
    return 1;
}
int32_t OnDisplayZero(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    rx = x;
    ry = y;
    return 0;
}
// Points the display query at a stand-in for a scope.
class ScopedDisplayQuery
{
    static auto& Stub() { return TarvoEngine::icall::Display_RelativeMouseAtImpl; }

  public:
    explicit ScopedDisplayQuery(int32_t (*standIn)(int32_t, int32_t, int32_t&, int32_t&))
        : m_Text(Stub().Text()), m_Previous(qv::ResolveInternalCall(m_Text))
    {
        qv::RegisterInternalCall(m_Text, reinterpret_cast<const void*>(standIn));
        Stub().Forget();
    }
    ~ScopedDisplayQuery()
    {
        qv::RegisterInternalCall(m_Text, m_Previous);
        Stub().Forget();
    }
    ScopedDisplayQuery(const ScopedDisplayQuery&) = delete;
    ScopedDisplayQuery& operator=(const ScopedDisplayQuery&) = delete;

  private:
    const char* m_Text;
    const void* m_Previous;
};
bool FakeCast2D(Vector2, Vector2, float maxDistance, int32_t, TarvoEngine::RaycastHit2D& hit)
{
    Fake().lengths.push_back(maxDistance);
    hit.m_Fraction = Fake().fraction2D;
    return Fake().hit2D;
}
} // namespace

class GraphicRaycasterTest : public UIFixture
{
  protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        InitScreenManager(new RaycastScreen());
        Fake() = FakePhysics{};
        qv::Ref<PhysicsRaycastBindings> physics = PhysicsRaycastBindings::GetInstance();
        m_Saved3D = physics->m_Raycast3D;
        m_Saved2D = physics->m_Raycast2D;
        physics->m_Raycast3D = &FakeCast3D;
        physics->m_Raycast2D = &FakeCast2D;
        m_Pointer = qv::New<PointerEvent>(nullptr);
        m_Results = qv::New<RaycastResultList>();
    }
    void TearDown() override
    {
        qv::Ref<PhysicsRaycastBindings> physics = PhysicsRaycastBindings::GetInstance();
        physics->m_Raycast3D = m_Saved3D;
        physics->m_Raycast2D = m_Saved2D;
        UIFixture::TearDown();
        CleanupScreenManager();
    }
    // A canvas with a graphic raycaster (overlay unless told).
    qv::Ref<GraphicRaycaster> MakeCanvas(const char* name, int mode = kCanvasOverlay,
                                         qv::Ref<TarvoEngine::Camera> camera = nullptr)
    {
        ObjectRef go = Make(name);
        go->AddComponent<TarvoEngine::RectTransform>();
        qv::Ref<TarvoEngine::Canvas> canvas = go->AddComponent<TarvoEngine::Canvas>();
        ::Canvas& native = Native(canvas);
        native.SetRenderMode(mode);
        if (!camera.IsNull())
            native.SetCamera(static_cast<::Camera*>(GetCachedNativePointer(camera.get())));
        return go->AddComponent<GraphicRaycaster>();
    }
    // A graphic of the given size at the canvas's centre (or a renderer alone, to take a depth).
    qv::Ref<TestGraphic> MakeGraphic(const char* name, qv::Ref<GraphicRaycaster> raycaster, float w = 40, float h = 20,
                                     bool graphic = true)
    {
        ObjectRef go = Make(name, raycaster->get_gameObject());
        go->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{w, h});
        go->AddComponent<TarvoEngine::CanvasRenderer>();
        return graphic ? go->AddComponent<TestGraphic>() : nullptr;
    }
    static ::Canvas& Native(qv::Ref<TarvoEngine::Canvas> canvas)
    {
        return *static_cast<::Canvas*>(GetCachedNativePointer(canvas.get()));
    }
    // The canvas draws (numbering its renderers' depths); then the cast at the point.
    std::vector<std::string> Cast(qv::Ref<GraphicRaycaster> raycaster, Vector2 point, bool draw = true)
    {
        if (draw)
        {
            TarvoEngine::Canvas::ForceUpdateCanvases();
            Native(raycaster->GetCanvas()).UpdateCanvasRectTransform(true);
            Native(raycaster->GetCanvas()).UpdateForRender();
            Native(raycaster->GetCanvas()).WaitForBatches();
        }
        m_Pointer->m_Position = point;
        m_Results->Clear();
        raycaster->Raycast(m_Pointer, m_Results);
        std::vector<std::string> hits;
        for (int32_t i = 0; i < m_Results->Count(); ++i)
        {
            const RaycastResult r = (*m_Results)[i];
            hits.push_back(r.m_GameObject->get_name()->ToUtf8() + " depth " + std::to_string(r.m_Depth) + " index " +
                           std::to_string(static_cast<int>(r.m_Index)) + " distance " +
                           std::to_string(static_cast<int>(r.m_Distance)));
        }
        return hits;
    }
    static constexpr Vector2 kCentre{kWidth / 2.0f, kHeight / 2.0f};

    qv::Ref<PointerEvent> m_Pointer;
    qv::Ref<RaycastResultList> m_Results;

  private:
    PhysicsRaycastBindings::Raycast3D m_Saved3D = nullptr;
    PhysicsRaycastBindings::Raycast2D m_Saved2D = nullptr;
};

// An overlay canvas: no event camera, its sorting order as priority, distance 0 and no blocking
// whatever the blockers; hits front to back by depth, drawn ones only.
TEST_F(GraphicRaycasterTest, AnOverlayCanvasReportsItsGraphicsFrontToBack)
{
    qv::Ref<GraphicRaycaster> raycaster = MakeCanvas("overlay");
    raycaster->GetCanvas()->set_sortingOrder(7);
    raycaster->set_blockingObjects(BlockerKind::All);
    Fake().hit3D = Fake().hit2D = true;
    EXPECT_TRUE(raycaster->GetEventCamera().IsNull());
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 7);

    // A at depth 3 and B at depth 7 (renderers of their own before each). Depth -1 (the canvas
    // has not drawn it yet) is never hit.
    for (const char* filler : {"f1", "f2", "f3"})
        MakeGraphic(filler, raycaster, 40, 20, false);
    qv::Ref<TestGraphic> a = MakeGraphic("A", raycaster);
    EXPECT_EQ(Cast(raycaster, kCentre, false), std::vector<std::string>{});
    for (const char* filler : {"f4", "f5", "f6"})
        MakeGraphic(filler, raycaster, 40, 20, false);
    MakeGraphic("B", raycaster);
    MakeGraphic("aside", raycaster, 10, 10)->GetRectTransform()->set_anchoredPosition(Vector2{80, 0});
    EXPECT_EQ(Cast(raycaster, kCentre),
              (std::vector<std::string>{"B depth 7 index 0 distance 0", "A depth 3 index 1 distance 0"}));
    EXPECT_TRUE(Fake().lengths.empty()) << "an overlay canvas never casts for blockers";

    // Not a raycast target, or refused by a filter: left out.
    a->SetRaycastTarget(false);
    EXPECT_EQ(Cast(raycaster, kCentre), (std::vector<std::string>{"B depth 7 index 0 distance 0"}));
    a->SetRaycastTarget(true);
    a->get_gameObject()->AddComponent<FilterProbe>()->accept = false;
    EXPECT_EQ(Cast(raycaster, kCentre), (std::vector<std::string>{"B depth 7 index 0 distance 0"}));
}

// The viewport's edges are inside; a reversed graphic is skipped only while reversed ones are
// ignored.
TEST_F(GraphicRaycasterTest, ViewportEdgesAndReversedGraphics)
{
    qv::Ref<GraphicRaycaster> raycaster = MakeCanvas("overlay");
    qv::Ref<TestGraphic> big = MakeGraphic("big", raycaster, 4 * kWidth, 4 * kHeight);
    struct Case
    {
        Vector2 point;
        bool hit;
    };
    const Case cases[] = {{{0, 0}, true},    {{kWidth, kHeight}, true},    {{0, kHeight}, true},
                          {{-1, 50}, false}, {{kWidth + 1.0f, 50}, false}, {{100, kHeight + 1.0f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Cast(raycaster, c.point).size(), c.hit ? 1u : 0u) << c.point.x << ", " << c.point.y;

    big->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, 180, 0));
    EXPECT_TRUE(raycaster->get_ignoreReversedGraphics());
    EXPECT_EQ(Cast(raycaster, kCentre).size(), 0u);
    raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(Cast(raycaster, kCentre).size(), 1u);
}

// Without an event camera (a world canvas, no main camera) the blockers are cast 100 long; the
// nearer of the 3D and the 2D hit blocks (2D at fraction 0.5 of 100 is 50): a graphic there or
// beyond is hidden. A stored kind outside 0..3 blocks with neither. A camera canvas without its
// camera is an overlay to the engine: nothing is cast.
TEST_F(GraphicRaycasterTest, TheNearerOfThe3DAnd2DBlockersHides)
{
    qv::Ref<GraphicRaycaster> raycaster = MakeCanvas("world canvas", kCanvasWorld);
    MakeGraphic("G", raycaster);
    ASSERT_EQ(raycaster->GetCanvas()->get_renderMode(), kCanvasWorld);
    EXPECT_TRUE(raycaster->GetEventCamera().IsNull());
    EXPECT_EQ(raycaster->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(raycaster->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
    struct Case
    {
        BlockerKind kind;
        float distance3D;
        float fraction2D;
        std::vector<float> lengths;
        size_t hits;
    };
    // Without a camera every graphic is at distance 0: blocking at 0 hides it, anything farther not.
    const Case cases[] = {
        {BlockerKind::None, 0, 0, {}, 1},
        {BlockerKind::Physics3D, 0, 0.5f, {100}, 0},
        {BlockerKind::Physics3D, 2, 0.5f, {100}, 1},
        {BlockerKind::Physics2D, 0, 0.5f, {100}, 1},
        {BlockerKind::Physics2D, 0, 0, {100}, 0},
        {BlockerKind::All, 0, 0.5f, {100, 100}, 0},
        {BlockerKind::All, 50, 0, {100, 100}, 0},
        {BlockerKind::All, 2, 0.5f, {100, 100}, 1},
        {BlockerKind(9), 0, 0, {}, 1},
    };
    Fake().hit3D = Fake().hit2D = true;
    for (const Case& c : cases)
    {
        Fake().lengths.clear();
        Fake().distance3D = c.distance3D;
        Fake().fraction2D = c.fraction2D;
        raycaster->set_blockingObjects(c.kind);
        EXPECT_EQ(Cast(raycaster, Vector2{0, 0}).size(), c.hits)
            << static_cast<int>(c.kind) << " at " << c.distance3D << ", " << c.fraction2D;
        EXPECT_EQ(Fake().lengths, c.lengths) << static_cast<int>(c.kind);
    }

    qv::Ref<GraphicRaycaster> cameraless = MakeCanvas("camera canvas", kCanvasCamera);
    MakeGraphic("H", cameraless);
    cameraless->set_blockingObjects(BlockerKind::All);
    Fake().lengths.clear();
    EXPECT_EQ(cameraless->get_sortOrderPriority(), 0);
    EXPECT_EQ(Cast(cameraless, kCentre).size(), 1u);
    EXPECT_TRUE(Fake().lengths.empty());
}

// No canvas (bad scene data): nothing is added and no priority or camera is asked of it.
TEST_F(GraphicRaycasterTest, ARaycasterWithoutACanvasAddsNothing)
{
    ObjectRef go = Make("lone");
    qv::Ref<GraphicRaycaster> raycaster = go->AddComponent<GraphicRaycaster>();
    EXPECT_TRUE(raycaster->GetEventCamera().IsNull());
    EXPECT_EQ(raycaster->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(raycaster->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
    m_Results->Clear();
    m_Pointer->m_Position = kCentre;
    raycaster->Raycast(m_Pointer, m_Results);
    EXPECT_EQ(m_Results->Count(), 0);
}

// A platform that reports displays: a pointer on display 1 hits nothing on a display-0 canvas, one
// reported on display 0 hits as the plain pointer does.
TEST_F(GraphicRaycasterTest, APointerOnAnotherDisplayHitsNothing)
{
    qv::Ref<GraphicRaycaster> raycaster = MakeCanvas("overlay");
    MakeGraphic("G", raycaster);
    ASSERT_EQ(raycaster->GetCanvas()->get_targetDisplay(), 0);
    EXPECT_EQ(Cast(raycaster, kCentre).size(), 1u) << "no display reported";
    {
        ScopedDisplayQuery display(&OnDisplayOne);
        EXPECT_EQ(TarvoEngine::Display::RelativeMouseAt(TarvoEngine::Vector3{kCentre.x, kCentre.y, 0}).z, 1.0f);
        EXPECT_EQ(Cast(raycaster, kCentre).size(), 0u);
    }
    {
        ScopedDisplayQuery display(&OnDisplayZero);
        EXPECT_EQ(Cast(raycaster, kCentre).size(), 1u);
    }
}
