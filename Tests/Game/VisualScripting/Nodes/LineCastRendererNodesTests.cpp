// The single-service nodes: the 2D line cast over a 2D box at x 5 (point types, the default mask
// when masked layers are not included, the debug line from the given points, the links of the last
// call), the line renderer's own object (made once, made again after Disable, one material at a
// time), a material's float, the pointer's lock and the log lines.
#include "Game/VisualScripting/Nodes/LineCastRendererNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Tests/Game/DrawnLines.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/UI/WidgetTestSupport.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysics2DScope.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using TarvoEngine::LayerMask;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Runs each node directly through its input method and then reads the result from the place it
// acts on: output arguments, the native line, the screen or the log. FailureOf turns a raised
// exception into its class name, with an empty string when nothing was raised, so failures compare
// as plain text. The line cast tests need a 2D physics world with a box in it, and the line
// renderer tests need a shader registered before the node runs. Log lines, drawn lines and
// materials are shared by the whole process, so the tests clear them, capture them in a scope or
// compare them with an earlier count.
std::string FailureOf(const std::function<void()>& act)
{
    qv::Ref<System::Exception> e = qv::Catch(act);
    return e.IsNull() ? "" : e->GetClass()->name;
}

// Each captured log line begins with a digit for its log type; the line cast test counts '0', the
// errors.
size_t LinesStartingWith(char type)
{
    size_t n = 0;
    for (const std::string& l : LogLines())
        n += !l.empty() && l[0] == type;
    return n;
}

// A 2D box of half extent 0.5 at (5, 0) on layer 8, and a target object at (10, 0).
class Linecast2DNodeTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The physics scope must exist before AddBox gives the box its collider, and the base
        // fixture must be up before either.
        m_World.emplace();
        box = Make("Box");
        box->get_transform()->set_position(Vector3{5, 0, 0});
        box->set_layer(8);
        NodePhysics2DScope::AddBox(box, 0.5f);
        target = Make("Target");
        target->get_transform()->set_position(Vector3{10, 0, 0});
        m_Lines.emplace();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The box is destroyed at once and not at the end of
        // the frame, so its collider is gone before the physics scope ends.
        m_Lines.reset();
        TarvoEngine::Object::DestroyImmediate(box);
        m_World.reset();
        GameFixture::TearDown();
    }
    qv::Ref<TarvoEngine::GameObject> box, target;

  private:
    // Optional so that the scopes can open after the base SetUp and close before the base
    // TearDown, which plain members could not do.
    std::optional<NodePhysics2DScope> m_World;
    std::optional<ScopedDrawnLines> m_Lines;
};

TEST_F(Linecast2DNodeTest, PointTypesMaskRuleAndTheLastCallsLinks)
{
    // One node serves all the cases, so a miss after a hit also shows that the links are set again
    // by each call and do not stay from the one before.
    qv::Ref<Game::Linecast2DNode> node = qv::New<Game::Linecast2DNode>();
    EXPECT_FALSE(node->get_Hit());
    EXPECT_FALSE(node->get_NoHit()) << "both false before the first call";
    const qv::Ref<System::Object> origin = qv::BoxOf(Vector2{0, 0});
    const struct
    {
        const char* name;
        qv::Ref<System::Object> start, end;
        int32_t mask;
        bool include, hit;
        size_t errors;
    } cases[] = {
        {"Vector2 to a Transform", origin, target->get_transform(), -1, true, true, 0},
        {"Vector3 to a GameObject", qv::BoxOf(Vector3{0, 0, 3}), target, -1, true, true, 0},
        {"from a text", Text("here"), target, -1, true, false, 1},
        {"to a text", origin, Text("there"), -1, true, false, 1},
        {"not included: the mask unused", origin, target, 1, false, true, 0},
        {"included: the mask used as given", origin, target, 1, true, false, 0},
        {"included: the box's layer", origin, target, 1 << 8, true, true, 0},
        {"short of the box", origin, qv::BoxOf(Vector2{4, 0}), -1, true, false, 0},
    };
    for (const auto& c : cases)
    {
        LogLines().clear();
        // The outputs start with values no case expects, so a miss has to clear them and a hit has
        // to write them.
        qv::Ref<TarvoEngine::GameObject> hitObject = target;
        Vector3 location{9, 9, 9}, normal{9, 9, 9};
        node->In(c.start, c.end, LayerMask::FromInt(c.mask), c.include, false, hitObject, location, normal);
        EXPECT_EQ(node->get_Hit(), c.hit) << c.name;
        EXPECT_EQ(node->get_NoHit(), !c.hit) << c.name;
        EXPECT_EQ(LinesStartingWith('0'), c.errors) << c.name;
        if (!c.hit)
        {
            EXPECT_TRUE(hitObject.IsNull()) << c.name;
            // Distances are never negative, so a sum of 0 needs both location and normal to be the
            // zero vector.
            EXPECT_EQ(Vector3::Distance(location, Vector3{}) + Vector3::Distance(normal, Vector3{}), 0.0f) << c.name;
            continue;
        }
        EXPECT_TRUE(hitObject == box) << c.name;
        // The cast runs along x and enters through the face at 5 - 0.5 = 4.5, whose normal points
        // back toward the start. The z is 0 even for the case that starts at z 3, because the cast
        // is two-dimensional.
        EXPECT_NEAR(location.x, 4.5f, 1e-4f) << c.name;
        EXPECT_EQ(location.z, 0.0f) << c.name;
        EXPECT_NEAR(normal.x, -1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(normal.y, 0.0f, 1e-4f) << c.name;
        EXPECT_EQ(normal.z, 0.0f) << c.name;
    }
    EXPECT_TRUE(DrawnLines().empty()) << "no line without Show Line";

    // A game object at z 5: the debug line from z 5, the cast in the plane.
    qv::Ref<TarvoEngine::GameObject> raised = Make("Raised");
    raised->get_transform()->set_position(Vector3{0, 0, 5});
    qv::Ref<TarvoEngine::GameObject> hitObject;
    Vector3 location, normal;
    // Mask 0 would hit nothing if it were used, so the hit again shows that the default mask
    // applies when masked layers are not included.
    node->In(raised, target, LayerMask::FromInt(0), false, true, hitObject, location, normal);
    EXPECT_TRUE(node->get_Hit());
    ASSERT_EQ(DrawnLines().size(), 1u);
    EXPECT_EQ(DrawnLines()[0].start.z, 5.0f);
    EXPECT_EQ(DrawnLines()[0].end.x, 10.0f);
    EXPECT_EQ(location.z, 0.0f);

    EXPECT_EQ(FailureOf([&] { node->In(nullptr, target, {}, true, false, hitObject, location, normal); }),
              "NullReferenceException");
}

// A mapper with the line's shader, a screen that keeps the cursor's state.
class CursorScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
    bool GetShowCursor() const override { return shown; }
    void SetShowCursor(bool value) override { shown = value; }
    int GetLockCursor() const override { return lock; }
    void SetLockCursor(int value) override { lock = value; }
    // Starts as an unlocked, visible cursor, so the first lock has to change both values.
    bool shown = true;
    int lock = 0;
};

class LineRendererNodeTest : public WidgetFixture
{
  protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        AddShader(Game::kLineRendererShader);
    }
    // Widths 2 to 3 and colours red to blue differ at the two ends, so swapped ends would show.
    // The two closing flags are read back from the native line as receive shadows and world space.
    void In(const std::vector<Vector3>& points) { node->In(Points(points), 2, 3, red, blue, shadows, false, false); }
    void Update(const std::vector<Vector3>& points)
    {
        node->Update(Points(points), 2, 3, red, blue, shadows, false, false);
    }
    static qv::Ref<qv::Array<Vector3>> Points(const std::vector<Vector3>& points)
    {
        qv::Ref<qv::Array<Vector3>> array = qv::Array<Vector3>::New(int32_t(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            array->Data()[i] = points[i];
        return array;
    }
    static int32_t MaterialCount()
    {
        // Counts the materials of the whole process, assets included, so the number only means
        // something as a difference from an earlier count.
        return TarvoEngine::Object::FindObjectsOfTypeIncludingAssets(TarvoEngine::TypeObjectOf<TarvoEngine::Material>())
            ->Length();
    }
    ::LineRenderer* Native() const
    {
        // Call this only once In has made a line; the callers use the pointer without checking it.
        return static_cast<::LineRenderer*>(GetCachedNativePointer(node->GetLine().get()));
    }
    std::vector<Vector3> NativePoints() const
    {
        std::vector<Vector3> points;
        for (const Vector3f& p : Native()->GetPoints().points)
            points.push_back(Vector3{p.x, p.y, p.z});
        return points;
    }
    qv::Ref<Game::LineRendererNode> node = qv::New<Game::LineRendererNode>();
    const TarvoEngine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const TarvoEngine::Rendering::ShadowCastingMode shadows = TarvoEngine::Rendering::ShadowCastingMode::TwoSided;
};

TEST_F(LineRendererNodeTest, TheLineObjectIsMadeOnceAgainAfterDisableAndHoldsOneMaterial)
{
    // Taken before the first In, so that the later count shows only what the node added.
    const int32_t materialsBefore = MaterialCount();
    Update({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(node->GetLine().IsNull()) << "Update before In does nothing";

    In({{3, 3, 3}});
    ASSERT_TRUE(bool(node->GetLine()));
    qv::Ref<TarvoEngine::GameObject> first = node->GetLine()->get_gameObject();
    EXPECT_EQ(first->get_name()->ToUtf8(), Game::kLineRendererObjectName);
    // The single point given, (3, 3, 3), is dropped, and the line gets a unit segment along z
    // instead.
    EXPECT_EQ(NativePoints(), (std::vector<Vector3>{{0, 0, 0}, {0, 0, 1}})) << "fewer than two points";
    EXPECT_EQ(node->GetLine()->get_shadowCastingMode(), shadows);
    EXPECT_FALSE(Native()->GetReceiveShadows());
    EXPECT_FALSE(Native()->GetUseWorldSpace());
    const AnimationCurve& width = Native()->GetParameters().widthCurve;
    ASSERT_EQ(width.GetKeyCount(), 2);
    EXPECT_EQ(width.GetKey(0).value, 2.0f);
    EXPECT_EQ(width.GetKey(1).value, 3.0f);
    const Gradient& colours = Native()->GetParameters().colorGradient;
    EXPECT_EQ(colours.keys[0].r, 1.0f);
    // The gradient's last used key is found through its key count, not through the size of the key
    // array.
    EXPECT_EQ(colours.keys[colours.numColorKeys - 1].b, 1.0f);

    // Driven every frame: the line's one material is replaced, the one before destroyed.
    qv::Ref<TarvoEngine::Material> before = node->GetLine()->get_sharedMaterial();
    // This reference outlives the native material, which lets the test ask later whether the
    // native side was destroyed.
    ASSERT_TRUE(bool(before));
    In({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
    for (int frame = 0; frame < 100; ++frame)
        Update({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
    EXPECT_TRUE(node->GetLine()->get_gameObject() == first) << "In twice: one line object";
    EXPECT_EQ(NativePoints(), (std::vector<Vector3>{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
    qv::Ref<TarvoEngine::Material> last = node->GetLine()->get_sharedMaterial();
    EXPECT_FALSE(before->IsNativeObjectAlive());
    EXPECT_TRUE(last->IsNativeObjectAlive());
    // In ran twice and Update 100 times with a line present. If replaced materials were kept, the
    // count would grow with the calls; it stays at one more than at the start.
    EXPECT_EQ(MaterialCount(), materialsBefore + 1);

    // Disable only asks for the destruction, which happens in EndOfFrame, so the checks must come
    // after it.
    node->Disable();
    EndOfFrame();
    // The reference itself is still set; its bool form turns false because the native object is
    // gone, which is not what IsNull asks.
    EXPECT_FALSE(bool(first)) << "destroyed at the end of the frame";
    EXPECT_FALSE(last->IsNativeObjectAlive()) << "its material with it";
    Update({{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(bool(node->GetLine())) << "nothing to update";
    In({{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE(bool(node->GetLine()));
    EXPECT_FALSE(node->GetLine()->get_gameObject() == first) << "a new line object";

    // Run while the new line exists, the state in which Update has work to do.
    EXPECT_EQ(FailureOf([&] { node->Update(nullptr, 1, 1, red, blue, shadows, true, true); }), "NullReferenceException")
        << "null positions";
    // Removes the second line object as well; without the EndOfFrame its destruction would still
    // be pending when the fixture is torn down.
    node->Disable();
    EndOfFrame();
}

TEST_F(LineRendererNodeTest, AMaterialFloatTheCursorsLockAndTheLogLines)
{
    qv::Ref<TarvoEngine::Material> material = MakeMaterial("Cutout", "Unlit/Transparent Cutout");
    // The property is set on the material passed in, so the value can be read back from the same
    // object.
    qv::New<Game::MaterialSetFloatNode>()->In(material, Text("_Cutoff"), 0.3f);
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Cutoff")), 0.3f);
    EXPECT_EQ(FailureOf([&] { qv::New<Game::MaterialSetFloatNode>()->In(nullptr, Text("_Cutoff"), 0.3f); }),
              "NullReferenceException");

    // The plain pointer is kept to read the cursor's state back. The test does not delete it and
    // does not use it after CleanupScreenManager.
    CursorScreen* screen = new CursorScreen();
    InitScreenManager(screen);
    qv::Ref<Game::LockMouseCursorNode> lock = qv::New<Game::LockMouseCursorNode>();
    lock->In(true);
    EXPECT_EQ(screen->lock, 1);
    EXPECT_FALSE(screen->shown);
    lock->In(false);
    EXPECT_EQ(screen->lock, 0);
    EXPECT_TRUE(screen->shown);
    CleanupScreenManager();

    // Element 1 is left null on purpose, to reach the text the node writes for a null element.
    qv::Ref<qv::Array<qv::Ref<System::Object>>> three = qv::Array<qv::Ref<System::Object>>::New(3);
    three->Data()[0] = qv::BoxOf(int32_t(1));
    three->Data()[2] = Text("x");
    const std::string null = Game::kLogNodeNullElement, suffix = Game::kLogNodeSuffix;
    const struct
    {
        const char* name;
        qv::Ref<System::Object> prefix;
        qv::Ref<qv::Array<qv::Ref<System::Object>>> target;
        qv::Ref<System::Object> postfix;
        std::vector<std::string> lines;
    } cases[] = {
        {"three elements",
         Text("p"),
         three,
         Text("q"),
         {"3 p1q" + suffix, "3 p" + null + "q" + suffix, "3 pxq" + suffix}},
        {"empty target", Text("p"), qv::Array<qv::Ref<System::Object>>::New(0), Text("q"), {"3 pq" + suffix}},
        {"null target", Text("p"), nullptr, qv::BoxOf(2.5f), {"3 p2.5" + suffix}},
        {"null prefix and postfix", nullptr, three, nullptr, {"3 1" + suffix, "3 " + null + suffix, "3 x" + suffix}},
    };
    for (const auto& c : cases)
    {
        // The whole log is compared, so lines left from the case before would fail this one.
        LogLines().clear();
        qv::New<Game::LogNode>()->In(c.prefix, c.target, c.postfix);
        EXPECT_EQ(LogLines(), c.lines) << c.name;
    }
}

TEST(LineCastRendererNodes, EachNodeHasItsNameAndPath)
{
    // A plain TEST has no fixture to set the world up, so it is done here before the types are
    // read.
    EnsureGameWorld();
    const struct
    {
        const qv::TypeInfo* type;
        const char *name, *path;
    } rows[] = {
        {&Game::Linecast2DNode::s_Type, "Linecast (2D)", "Actions/Physics (2D)"},
        {&Game::LineRendererNode::s_Type, "Line Renderer", "Actions/Rendering"},
        {&Game::MaterialSetFloatNode::s_Type, "Material Set Float", "Actions/Rendering"},
        {&Game::LockMouseCursorNode::s_Type, "Lock Mouse Cursor", "Actions/Screen"},
        {&Game::LogNode::s_Type, "Log", "Actions/Editor Only"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaFriendlyName::s_Type), row.name);
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaNodePath::s_Type), row.path);
    }
}
} // namespace
} // namespace GameTest
