// The clip stack: groups cut by their parents with the cut-off part moved into the scroll offset,
// Clip and Unclip as inverses under any invertible GUI matrix, the refused singular matrix, the
// four logged misuses, the mouse and its delta re-expressed per group (the scroll wheel's delta
// kept), and on repaint, read back from the recording device on a 320 x 240 screen: the
// clip-texture matrix (built-in 14) mapping the visible rectangle onto 0.0625..0.9375, a finite
// matrix mapping an empty group's points to -1, and the projection placing a group's points.
#include "Runtime/Core/Math/Random.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{
// Drives the clip stack through whole passes and compares what it leaves in the state, the event
// and the device with numbers worked out by hand. A pass runs BeginOnGUI, which puts a root entry
// on the stack, then pushes, pops and EndOnGUI. Each push or pop rewrites the shared event's mouse
// position, so the order of calls decides what later checks see. The repaint fixture builds on the
// plain one and adds a recording device and a fixed screen size. The function below counts
// occurrences of a message, so that a test can tell one report from several.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class GUIClipTest : public ::testing::Test
{
  protected:
    // A drag carries a delta that groups re-express, and its type does not exempt it from
    // EndOnGUI's balance check. Tests that need another event type overwrite it before they begin.
    GUIClipTest() { m_Event.type = kInputEventMouseDrag; }

    // Pushes a group and answers the scroll offset it came back with.
    Vector2f Push(const Rectf& rect, Vector2f scroll = Vector2f(0, 0), Vector2f renderOffset = Vector2f(0, 0))
    {
        // GUIClip::Push writes the adjusted offset back through its scroll argument. The by-value
        // parameter gives it a local to write to, so callers can pass temporaries and still get
        // the result.
        GUIClip::Push(m_Clip, m_Event, rect, scroll, renderOffset, false);
        return scroll;
    }
    // The screen group a script's GUI begins with.
    void BeginWithScreenGroup()
    {
        GUIClip::BeginOnGUI(m_Clip, m_Event);
        Push(Rectf{0, 0, 320, 240});
    }

    GUIClipState m_Clip;
    InputEvent m_Event{0};
};

TEST_F(GUIClipTest, AGroupCutByItsParentMovesTheCutOffPartIntoItsScrollOffset)
{
    BeginWithScreenGroup();
    // The group spans x -30 to 70 and its parent starts at 0, so 30 units are cut: the width drops
    // from 100 to 70 and the scroll becomes -30. Content therefore stays where it would have been
    // without the cut.
    const Vector2f scroll = Push(Rectf{-30, 10, 100, 50});
    const GUIClipEntry& group = m_Clip.entries.back();
    EXPECT_EQ((Rectf{0, 10, 70, 50}), group.physicalRect);
    EXPECT_EQ((Rectf{-30, 10, 100, 50}), group.givenRect);
    EXPECT_FLOAT_EQ(-30.0f, scroll.x);
    EXPECT_FLOAT_EQ(-30.0f, group.scrollOffset.x);
    EXPECT_FLOAT_EQ(-30.0f, group.globalScrollOffset.x);
    // The visible rectangle is in the group's own coordinates: physical x 0 less the scroll of -30
    // gives 30.
    EXPECT_EQ((Rectf{30, 0, 70, 50}), m_Clip.visibleRect);

    // The root's coordinates are absolute: a group in the root itself is not cut at 0.
    GUIClip::BeginOnGUI(m_Clip, m_Event);
    Push(Rectf{-30, 10, 100, 50});
    EXPECT_EQ((Rectf{-30, 10, 100, 50}), m_Clip.entries.back().physicalRect);

    // A group wholly outside its parent is empty; one past the right edge keeps its x.
    BeginWithScreenGroup();
    // The group starts at 400, beyond the parent's edge at 320, so the width is held at 0 instead
    // of going negative. The height stays 50 because y 10 to 60 fits within 240.
    Push(Rectf{400, 10, 50, 50});
    EXPECT_EQ(0.0f, m_Clip.entries.back().physicalRect.width);
    EXPECT_EQ(50.0f, m_Clip.entries.back().physicalRect.height);
}

TEST_F(GUIClipTest, NestedGroupsAddTheirOffsetsAndTheMouseFollowsIntoEach)
{
    m_Event.mousePosition[0] = 50;
    m_Event.mousePosition[1] = 60;
    m_Event.delta[0] = 2;
    m_Event.delta[1] = 3;
    BeginWithScreenGroup();
    // The mouse moves by the group's origin, 50 - 10 = 40 and 60 - 20 = 40. The render offset of
    // (1, 2) does not enter into it.
    Push(Rectf{10, 20, 200, 100}, Vector2f(0, 0), Vector2f(1, 2));
    EXPECT_FLOAT_EQ(40.0f, m_Event.mousePosition[0]);
    EXPECT_FLOAT_EQ(40.0f, m_Event.mousePosition[1]);
    // The flag reads -1 while the mouse is within the current clip and 0 when it is outside, so it
    // must not be compared with 1.
    EXPECT_EQ(-1, m_Clip.mouseInside);
    // Origins add up to 10 + 5 = 15 and 20 + 5 = 25, and render offsets to 1 + 3 = 4 and 2 + 4 =
    // 6. The render offset leaves the physical rectangle where it is.
    const Vector2f inner = Push(Rectf{5, 5, 20, 20}, Vector2f(-4, -6), Vector2f(3, 4));
    const GUIClipEntry& e = m_Clip.entries.back();
    EXPECT_EQ((Rectf{15, 25, 20, 20}), e.physicalRect);
    EXPECT_FLOAT_EQ(-4.0f, inner.x);
    EXPECT_FLOAT_EQ(-4.0f, e.globalScrollOffset.x);
    EXPECT_FLOAT_EQ(4.0f, e.renderOffset.x);
    EXPECT_FLOAT_EQ(6.0f, e.renderOffset.y);
    EXPECT_EQ(0, m_Clip.mouseInside);                                // (50, 60) is below the inner group
    EXPECT_FLOAT_EQ(50.0f - 15.0f + 4.0f, m_Event.mousePosition[0]); // the scroll moves the content
    EXPECT_FLOAT_EQ(60.0f - 25.0f + 6.0f, m_Event.mousePosition[1]);
    // Groups without a scaling matrix merely shift the origin, and a shift does not alter a
    // difference between two positions.
    EXPECT_FLOAT_EQ(2.0f, m_Event.delta[0]);

    // Three pops match the inner, outer and screen groups. The root is not popped by hand;
    // EndOnGUI takes it off and leaves the event with the values it had before the pass.
    GUIClip::Pop(m_Clip, m_Event);
    EXPECT_EQ(-1, m_Clip.mouseInside);
    GUIClip::Pop(m_Clip, m_Event);
    EXPECT_FLOAT_EQ(50.0f, m_Event.mousePosition[0]); // the screen group's coordinates are absolute
    GUIClip::Pop(m_Clip, m_Event);
    GUIClip::EndOnGUI(m_Clip, m_Event);
    EXPECT_FLOAT_EQ(50.0f, m_Event.mousePosition[0]);
    EXPECT_FLOAT_EQ(60.0f, m_Event.mousePosition[1]);
    EXPECT_FLOAT_EQ(3.0f, m_Event.delta[1]);
}

TEST_F(GUIClipTest, UnclipUndoesClipForRandomPointsAndInvertibleMatrices)
{
    // A fixed seed keeps the sequence repeatable on a given standard library, and the index
    // printed on failure tells which round broke.
    std::mt19937 random(95);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
    // The determinant of the 2 x 2 part is sx * sy, at least 0.25 * 0.25 = 0.0625, so no round can
    // produce a matrix that SetMatrix would refuse.
    std::uniform_real_distribution<float> scale(0.25f, 4.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (int i = 0; i < 1000; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        const float a = angle(random), sx = scale(random), sy = scale(random);
        m.Get(0, 0) = std::cos(a) * sx;
        m.Get(0, 1) = -std::sin(a) * sy;
        m.Get(1, 0) = std::sin(a) * sx;
        m.Get(1, 1) = std::cos(a) * sy;
        m.Get(0, 3) = coordinate(random);
        m.Get(1, 3) = coordinate(random);
        // Beginning again without EndOnGUI starts from a fresh root and an identity matrix, so
        // nothing carries over from the previous round.
        GUIClip::BeginOnGUI(m_Clip, m_Event);
        GUIClip::SetMatrix(m_Clip, m_Event, m);
        if (i % 2 == 1) // half of them inside a scrolled group
            Push(Rectf{coordinate(random), coordinate(random), 500, 400}, Vector2f(-13, 7));
        const Vector2f p(coordinate(random), coordinate(random));
        const Vector2f back = GUIClip::Unclip(m_Clip, GUIClip::Clip(m_Clip, p));
        // The tolerance grows with the coordinate because float rounding does: about 0.0001 near 0
        // and about 0.03 at 300.
        ASSERT_NEAR(p.x, back.x, 1e-4f * (1.0f + std::fabs(p.x))) << i;
        ASSERT_NEAR(p.y, back.y, 1e-4f * (1.0f + std::fabs(p.y))) << i;
    }
    // With no entry on the stack both conversions answer zero rather than handing the point back
    // unchanged.
    GUIClipState empty;
    EXPECT_FLOAT_EQ(0.0f, GUIClip::Unclip(empty, Vector2f(5, 6)).x);
    EXPECT_FLOAT_EQ(0.0f, GUIClip::Clip(empty, Vector2f(5, 6)).y);
}

TEST_F(GUIClipTest, TheGUIMatrixScalesTheRootAndASingularOneIsRefused)
{
    m_Event.mousePosition[0] = 40;
    m_Event.mousePosition[1] = 10;
    GUIClip::BeginOnGUI(m_Clip, m_Event);
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(m_Clip, m_Event, twice);
    // Unclip goes from GUI to absolute coordinates, so the scale multiplies: 3 becomes 6 and -7
    // becomes -14. The mouse goes the other way and is divided, 40 / 2 = 20.
    const Vector2f p = GUIClip::Unclip(m_Clip, Vector2f(3, -7));
    EXPECT_FLOAT_EQ(6.0f, p.x);
    EXPECT_FLOAT_EQ(-14.0f, p.y);
    EXPECT_FLOAT_EQ(20.0f, m_Event.mousePosition[0]); // the mouse follows into the scaled root

    Matrix4x4f flat;
    // A zero on Z alone makes the determinant 0, even though X and Y would still map correctly in
    // the plane.
    flat.SetScale(Vector3f(1, 1, 0));
    ConsoleCapture console;
    GUIClip::SetMatrix(m_Clip, m_Event, flat);
    // The text is matched letter for letter, so rewording the logged message breaks this check.
    EXPECT_NE(std::string::npos,
              console.Text().find("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                                  "Did you scale by 0 on Z-axis?"));
    // A refused matrix must leave the previous one in force, both in the stored copy and in what
    // Unclip computes.
    EXPECT_TRUE(MatricesNearlyEqual(twice, m_Clip.userMatrix, 0.0f));
    EXPECT_FLOAT_EQ(6.0f, GUIClip::Unclip(m_Clip, Vector2f(3, -7)).x);

    GUIClip::BeginOnGUI(m_Clip, m_Event); // every pass starts with the identity
    EXPECT_TRUE(MatricesNearlyEqual(Matrix4x4f::identity, m_Clip.userMatrix, 0.0f));
}

TEST_F(GUIClipTest, MisusesAreLoggedAndLeaveTheStackUsable)
{
    ConsoleCapture console;
    Vector2f scroll(0, 0);
    // Calls GUIClip::Push before any BeginOnGUI, so there is no root to act as parent. The push is
    // dropped and the stack stays empty.
    GUIClip::Push(m_Clip, m_Event, Rectf{0, 0, 10, 10}, scroll, Vector2f(0, 0), false);
    EXPECT_NE(std::string::npos, console.Text().find("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(m_Clip.entries.empty());

    GUIClip::BeginOnGUI(m_Clip, m_Event);
    GUIClip::Pop(m_Clip, m_Event);
    EXPECT_NE(std::string::npos, console.Text().find("Invalid GUIClip stack popping"));
    // The refused pop leaves the root in place, which is why one entry remains.
    EXPECT_EQ(1u, m_Clip.entries.size());

    const std::string pushing =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    Push(Rectf{0, 0, 100, 100});
    Push(Rectf{0, 0, 50, 50});
    // Two pushes and one pop leave a group above the root when the pass ends. The count of 1 below
    // shows that the imbalance is reported a single time.
    GUIClip::Pop(m_Clip, m_Event);
    GUIClip::EndOnGUI(m_Clip, m_Event);
    EXPECT_EQ(1u, CountOf(console.Text(), pushing));

    // A balanced pass must add nothing to the log, so its length is compared; on failure the added
    // text is printed.
    const size_t before = console.Text().size();
    GUIClip::BeginOnGUI(m_Clip, m_Event);
    Push(Rectf{0, 0, 100, 100});
    GUIClip::Pop(m_Clip, m_Event);
    GUIClip::EndOnGUI(m_Clip, m_Event);
    EXPECT_EQ(before, console.Text().size()) << console.Text().substr(before);
    EXPECT_TRUE(m_Clip.entries.empty());

    // Ending with no entry at all is reported and stops; ignored and used events are not checked.
    GUIClip::EndOnGUI(m_Clip, m_Event);
    EXPECT_NE(std::string::npos,
              console.Text().find(
                  "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));
    GUIClip::BeginOnGUI(m_Clip, m_Event);
    Push(Rectf{0, 0, 100, 100});
    // The type changes after the push, so the group is still open when the pass ends and the
    // silence comes from the event type alone.
    m_Event.type = kInputEventUsed;
    const size_t quiet = console.Text().size();
    GUIClip::EndOnGUI(m_Clip, m_Event);
    EXPECT_EQ(quiet, console.Text().size());

    // An OnGUI call that threw empties the stack.
    GUIClip::BeginOnGUI(m_Clip, m_Event);
    Push(Rectf{0, 0, 100, 100});
    // Resizing to 0 drops the root along with the group, without a pop or EndOnGUI.
    GUIClip::Resize(m_Clip, 0);
    EXPECT_TRUE(m_Clip.entries.empty());
}

TEST_F(GUIClipTest, AScrollWheelDeltaSurvivesEveryPushAndPop)
{
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    // Both types run through identical numbers, so any difference in the delta comes from the
    // type. For the drag, 3 / 2 = 1.5 and -4 / 2 = -2; the scroll of (5, 5) has no effect on it.
    for (int32_t type : {kInputEventScrollWheel, kInputEventMouseDrag})
    {
        m_Event.type = type;
        m_Event.mousePosition[0] = 100;
        m_Event.mousePosition[1] = 100;
        m_Event.delta[0] = 3;
        m_Event.delta[1] = -4;
        GUIClip::BeginOnGUI(m_Clip, m_Event);
        GUIClip::SetMatrix(m_Clip, m_Event, twice);
        Push(Rectf{10, 10, 200, 200}, Vector2f(5, 5));
        // A drag's delta is re-expressed in the scaled group; the wheel's stays as it came.
        EXPECT_FLOAT_EQ(type == kInputEventScrollWheel ? 3.0f : 1.5f, m_Event.delta[0]) << type;
        EXPECT_FLOAT_EQ(type == kInputEventScrollWheel ? -4.0f : -2.0f, m_Event.delta[1]) << type;
        GUIClip::Pop(m_Clip, m_Event);
        GUIClip::EndOnGUI(m_Clip, m_Event);
        // Once the pass has ended both types are back at the original delta, whether or not it was
        // re-expressed on the way.
        EXPECT_FLOAT_EQ(3.0f, m_Event.delta[0]);
        EXPECT_FLOAT_EQ(-4.0f, m_Event.delta[1]);
        EXPECT_FLOAT_EQ(100.0f, m_Event.mousePosition[0]);
    }
}

TEST_F(GUIClipTest, TheMouseOutsideTheClipHidesClicksFromTheState)
{
    CreateGUIStates();
    GUIState& state = GetGUIState(0);
    state.event->type = kInputEventMouseDown;
    state.event->mousePosition[0] = 5;
    state.event->mousePosition[1] = 5;
    GUIClip::BeginOnGUI(state.clip, *state.event);
    Vector2f scroll(0, 0);
    GUIClip::Push(state.clip, *state.event, Rectf{0, 0, 10, 10}, scroll, Vector2f(0, 0), false);
    EXPECT_EQ(kInputEventMouseDown, FilterEventType(state, *state.event));
    // The rectangle is cut to 6..10 by its parent, so the mouse at (5, 5) falls outside and the
    // filter answers kInputEventFresh. The event keeps its own type, as the click reappears after
    // the pop.
    GUIClip::Push(state.clip, *state.event, Rectf{6, 6, 10, 10}, scroll, Vector2f(0, 0), false);
    EXPECT_EQ(kInputEventFresh, FilterEventType(state, *state.event));
    GUIClip::Pop(state.clip, *state.event);
    EXPECT_EQ(kInputEventMouseDown, FilterEventType(state, *state.event));
    // EXPECT macros carry on after a failure, so this line is still reached. An ASSERT above would
    // return early and leave the global states behind.
    DestroyGUIStates();
}

class RepaintScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

class GUIClipRepaintTest : public GUIClipTest
{
  protected:
    GUIClipRepaintTest()
        : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()),
          m_RealDeviceScope(&SetRealGfxDevice, &m_Device, nullptr)
    {
        InitBuiltinShaderParamNames();
        InitScreenManager(new RepaintScreen());
        // Runs after the base constructor and replaces its drag type; pushes and pops load
        // matrices into the device for a repaint.
        m_Event.type = kInputEventRepaint;
    }
    // The body runs before the members are destroyed, so the screen manager is cleaned up while
    // the device still exists.
    ~GUIClipRepaintTest() override { CleanupScreenManager(); }

    // Checks the name against its slot, then answers a reference into the device's own storage. A
    // reference held across a later push or pop shows the newly loaded matrix, not the old one.
    // EXPECT is used because ASSERT cannot return from a non-void function.
    const Matrix4x4f& ClipTextureMatrix()
    {
        int slot = -1;
        EXPECT_TRUE(IsMatrixParamName("tarvo_GUIClipTextureMatrix", &slot));
        EXPECT_EQ(14, slot);
        return *reinterpret_cast<const Matrix4x4f*>(m_Device.GetBuiltinParamValues().matrices[14]);
    }
    static Vector2f Apply(const Matrix4x4f& m, float x, float y)
    {
        const Vector3f p = m.MultiplyPoint3(Vector3f(x, y, 0));
        return Vector2f(p.x, p.y);
    }
    // Rejects both infinities and NaN, the results of dividing by a zero width or height.
    static bool Finite(const Matrix4x4f& m)
    {
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(m[i]))
                return false;
        return true;
    }

    // Declared ahead of the two scopes that point to it, since members are destroyed in reverse
    // order and the device must outlive them.
    GfxDeviceRecording m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GfxDevice*> m_RealDeviceScope;
};

TEST_F(GUIClipRepaintTest, TheClipTextureMatrixMapsTheVisibleRectangleOntoTheMasksInnerTexels)
{
    BeginWithScreenGroup();
    Push(Rectf{-30, 10, 100, 50});
    const Rectf& visible = m_Clip.visibleRect; // (30, 0, 70, 50) in the group's coordinates
    const Matrix4x4f& c = ClipTextureMatrix();
    // On x the scale is 0.875 / 70 = 0.0125 and the shift -0.3125, so 30 maps to 0.0625 and 100 to
    // 0.9375.
    const Vector2f low = Apply(c, visible.x, visible.y);
    const Vector2f high = Apply(c, visible.x + visible.width, visible.y + visible.height);
    EXPECT_NEAR(0.0625f, low.x, 1e-6f);
    EXPECT_NEAR(0.0625f, low.y, 1e-6f);
    EXPECT_NEAR(0.9375f, high.x, 1e-6f);
    EXPECT_NEAR(0.9375f, high.y, 1e-6f);
    // The viewport stays the whole screen even inside a group; the group is placed by the
    // projection instead.
    EXPECT_EQ((RectInt{0, 0, 320, 240}), m_Device.GetViewport());

    // Popping back loads the screen group's matrix again.
    GUIClip::Pop(m_Clip, m_Event);
    EXPECT_NEAR(0.9375f, Apply(ClipTextureMatrix(), 320, 240).x, 1e-6f);

    // Other events leave the device alone.
    m_Device.GetBuiltinParamValues().matrices[14][0] = 123.0f;
    m_Event.type = kInputEventMouseDown;
    Push(Rectf{0, 0, 10, 10});
    EXPECT_EQ(123.0f, ClipTextureMatrix()[0]);
}

TEST_F(GUIClipRepaintTest, AGroupWhollyOutsideItsParentLoadsFiniteMatricesThatMaskEveryPoint)
{
    BeginWithScreenGroup();
    // One group lies past the right edge and has no width, the other ends at y -50 above the top
    // and has no height, so each axis gets its turn at zero.
    for (const Rectf& outside : {Rectf{400, 10, 50, 50}, Rectf{10, -100, 50, 50}})
    {
        Push(outside);
        const Matrix4x4f& c = ClipTextureMatrix();
        ASSERT_TRUE(Finite(c));
        for (const Vector2f& p : {Vector2f(0, 0), Vector2f(25, 25), Vector2f(-1e6f, 1e6f)})
        {
            // Exactly -1 even at a million units away is possible only if the matrix ignores its
            // input, with zero scale and a shift of -1. That value lies outside the range visible
            // points map to.
            const Vector2f uv = Apply(c, p.x, p.y);
            EXPECT_EQ(-1.0f, uv.x);
            EXPECT_EQ(-1.0f, uv.y);
        }
        EXPECT_TRUE(Finite(m_Device.GetProjectionMatrix()));
        EXPECT_TRUE(Finite(*reinterpret_cast<const Matrix4x4f*>(m_Device.GetBuiltinParamValues().matrices[0])));
        GUIClip::Pop(m_Clip, m_Event);
    }
}

TEST_F(GUIClipRepaintTest, TheProjectionPlacesAGroupsPointsOnTheTargetInPixels)
{
    struct Case
    {
        Rectf group;
        Vector2f scroll, renderOffset, point, pixel;
    };
    // A pixel is the group's origin plus the scroll plus the point, less the render offset. In the
    // third case 20 - 10 + 10 = 20 and 30 - 5 + 5 = 30; in the fourth 20 - 4 = 16 and 30 - 6 = 24.
    const Case cases[] = {
        {{20, 30, 100, 50}, {0, 0}, {0, 0}, {0, 0}, {20, 30}},
        {{20, 30, 100, 50}, {0, 0}, {0, 0}, {100, 50}, {120, 80}},
        {{20, 30, 100, 50}, {-10, -5}, {0, 0}, {10, 5}, {20, 30}},
        {{20, 30, 100, 50}, {0, 0}, {4, 6}, {0, 0}, {16, 24}},
    };
    for (const Case& c : cases)
    {
        BeginWithScreenGroup();
        Push(c.group, c.scroll, c.renderOffset);
        const Matrix4x4f& projection = m_Device.GetProjectionMatrix();
        const Vector3f ndc = projection.MultiplyPoint3(Vector3f(c.point.x, c.point.y, 0));
        // Converts from the -1..1 range to pixels counted from the top left. Pixel x 20
        // corresponds to -0.875, and y is flipped, so pixel y 30 corresponds to 0.75.
        EXPECT_NEAR(c.pixel.x, (ndc.x + 1.0f) * 0.5f * 320.0f, 1e-3f) << c.group.x << " " << c.point.x;
        EXPECT_NEAR(c.pixel.y, (1.0f - ndc.y) * 0.5f * 240.0f, 1e-3f) << c.group.y << " " << c.point.y;
        // The check above applies the projection alone, which is enough only as long as the view
        // matrix adds nothing.
        EXPECT_TRUE(MatricesNearlyEqual(Matrix4x4f::identity, m_Device.GetViewMatrix(), 0.0f));
    }
}
} // namespace
