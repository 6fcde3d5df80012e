// The rect-transform utilities: the screen-point hit test and pixel snapping.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Runtime/UI/UITestSupport.h"

#include <cmath>
#include <vector>

namespace
{
class RectTransformUtilityTest : public UITest
{
  protected:
    // A placed overlay root (its rectangle is the screen's, scaled) and an element at its origin.
    Canvas* MakePlacedCanvas(float scale, bool pixelPerfect, int mode = kCanvasOverlay)
    {
        GameObject* go = MakeObject("Canvas");
        Canvas* canvas = Add<Canvas>(go);
        // The mode and the pixel flag are set while the object is inactive, so the canvas starts
        // out with them when it is activated.
        canvas->SetRenderMode(mode);
        canvas->SetPixelPerfect(pixelPerfect);
        go->Activate();
        // The scale has to be set before the rectangle is updated, because the size is derived
        // from it: at scale 2 the 1024 x 768 screen gives 512 x 384 units.
        canvas->SetScaleFactor(scale);
        canvas->UpdateCanvasRectTransform(false);
        element = MakeObject("Element", go);
        element->Activate();
        return canvas;
    }
    // The cast holds because the fixture's object helper gives each object a rect transform.
    RectTransform& Rect(Canvas* canvas) { return static_cast<RectTransform&>(canvas->GetTransform()); }

    // Replaced by each call that places a canvas. It is not owned here: the element is destroyed
    // along with its canvas object's tree.
    GameObject* element = nullptr;
};

TEST_F(RectTransformUtilityTest, BorderPointsAreInsideAnOverlayRectangleAndNearMissesOutside)
{
    Canvas* canvas = MakePlacedCanvas(1.0f, false);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // At scale 1 the rectangle runs from (0, 0) to (1024, 768), and all four borders belong to it.
    // The misses lie as little as 0.001 beyond an edge.
    const Case cases[] = {{512, 384, true},        {0, 300, true},        {1024, 300, true},
                          {1024, 768, true},       {0, 0, true},          {-0.001f, 300, false},
                          {1024.001f, 300, false}, {500, 768.01f, false}, {500, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside,
                  RectTransformUtility::RectangleContainsScreenPoint(&Rect(canvas), Vector2f(c.x, c.y), nullptr))
            << c.x << ", " << c.y;
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(1, 1), nullptr));
}

// The hit test answers most points from the corners' bounds; on and around every edge, corner and
// bound, for turned, tiny and huge rectangles, it must still give the quad distance's answer.
TEST_F(RectTransformUtilityTest, HitTestAgreesWithTheQuadDistanceNearEveryEdge)
{
    // The variable goes unused, but the call is needed: it creates the element and the placed
    // canvas above it.
    Canvas* canvas = MakePlacedCanvas(1.0f, false);
    (void)canvas;
    auto& rect = static_cast<RectTransform&>(*element->QueryTransform());
    struct Case
    {
        float size, angleZ, angleY;
    };
    // The angles cover no turn, an eighth turn, and a half turn about y that shows the back and
    // reverses the corner order. Size 0 collapses the quad to a point, and the infinite size gives
    // corners that are not finite.
    const Case cases[] = {{20, 0, 0},     {20, 0.7853982f, 0}, {20, 0.3f, 3.1415927f},
                          {1e-30f, 0, 0}, {3e-20f, 1.1f, 0},   {1e6f, 0.2f, 0},
                          {0, 0, 0},      {INFINITY, 0, 0}};
    for (const Case& c : cases)
    {
        // At the world origin, where tiny sizes keep their own scale.
        rect.SetAnchoredPosition(Vector2f(-512, -384));
        rect.SetSizeDelta(Vector2f(c.size, c.size));
        rect.SetLocalRotation(EulerToQuaternion(Vector3f(0, c.angleY, c.angleZ)));
        const Rectf r = rect.GetRect();
        // The corners go round the outline, so that each one and the next form an edge. The loop
        // below relies on this when it wraps from the last to the first.
        const Vector3f local[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                                   Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
        Vector3f q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = rect.TransformPoint(local[i]);
        std::vector<Vector2f> points{Vector2f(0, 0), Vector2f(5, 5)};
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f a = q[i], b = q[(i + 1) % 4];
            // Covers both ends of the edge and two points between them, so each corner is reached
            // from both of its edges.
            for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
            {
                const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
                for (float dx : {-1.0f, 0.0f, 1.0f})
                    for (float dy : {-1.0f, 0.0f, 1.0f})
                    {
                        // Moves one representable float up or down. For a zero direction, zero
                        // times infinity is NaN, which is why the next lines pick the unmoved
                        // coordinate in that case.
                        const float ux = std::nextafter(x, dx * INFINITY), uy = std::nextafter(y, dy * INFINITY);
                        points.emplace_back(dx == 0 ? x : ux, dy == 0 ? y : uy);
                        // A wider step of 0.2 percent: 10 becomes 10.02. The small constant keeps
                        // x moving when it is 0; y has none and stays put there.
                        points.emplace_back(x + dx * std::fabs(x) * 2e-3f + dx * 1e-17f, y + dy * 2e-3f * std::fabs(y));
                    }
            }
        }
        // Only the yes or no answer is compared. A point counts as inside exactly when its
        // distance to the quad is 0, which includes the border.
        for (const Vector2f& p : points)
            EXPECT_EQ(RectTransformUtility::QuadDistance(q, p) == 0.0f,
                      RectTransformUtility::RectangleContainsScreenPoint(&rect, p, nullptr))
                << "size " << c.size << " angle " << c.angleZ << " at " << p.x << ", " << p.y;
    }
}

TEST_F(RectTransformUtilityTest, QuadDistanceIsTheDistanceToTheNearestEdge)
{
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
    EXPECT_EQ(0.0f, RectTransformUtility::QuadDistance(quad, Vector2f(5, 5)));
    EXPECT_FLOAT_EQ(2.0f, RectTransformUtility::QuadDistance(quad, Vector2f(12, 5)));
    // The nearest place is the corner (10, 10), 3 away in x and 4 in y, so the distance is 5.
    EXPECT_FLOAT_EQ(5.0f, RectTransformUtility::QuadDistance(quad, Vector2f(13, 14)));
    // Both ends of the segment are the same point. Its length is 0, and the result has to be the
    // plain distance to that point, not a division by zero.
    EXPECT_FLOAT_EQ(3.0f,
                    RectTransformUtility::SegmentDistance(Vector3f(0, 3, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(RectTransformUtilityTest, PixelPerfectCanvasesSnapToTheScaledPixelGrid)
{
    Canvas* canvas = MakePlacedCanvas(2.0f, true);
    const Rectf r = Rect(canvas).GetRect();
    struct Case
    {
        float local;
        float snapped;
    };
    // At scale 2 one pixel is half a unit. 10.3 becomes 20.6 pixels, rounds to 21 and returns as
    // 10.5; -0.3 becomes -0.6, rounds to -1 and returns as -0.5.
    for (const Case& c : {Case{10.3f, 10.5f}, Case{10.2f, 10.0f}, Case{-0.3f, -0.5f}, Case{7.0f, 7.0f}})
    {
        // The offsets count from the canvas corner, which lies on the pixel grid. The element sits
        // at the canvas origin, so its local coordinates match those of the canvas.
        const Vector2f out = RectTransformUtility::PixelAdjustPoint(Vector2f(r.x + c.local, r.y + c.local),
                                                                    element->QueryTransform(), canvas);
        EXPECT_NEAR(r.x + c.snapped, out.x, 1e-4) << c.local;
        EXPECT_NEAR(r.y + c.snapped, out.y, 1e-4) << c.local;
    }
}

TEST_F(RectTransformUtilityTest, WorldModeOrNoPixelPerfectReturnInputsUnchanged)
{
    struct Case
    {
        int mode;
        bool pixelPerfect;
    };
    // Each row fails just one condition: the first has the pixel flag but world mode, the second
    // overlay mode without the flag. Either is enough to turn snapping off.
    for (const Case& c : {Case{kCanvasWorld, true}, Case{kCanvasOverlay, false}})
    {
        Canvas* canvas = MakePlacedCanvas(2.0f, c.pixelPerfect, c.mode);
        const Vector2f out =
            RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 10.2f), element->QueryTransform(), canvas);
        EXPECT_EQ(10.3f, out.x);
        EXPECT_EQ(10.2f, out.y);
        RectTransform& rect = static_cast<RectTransform&>(*element->QueryTransform());
        // Fractional sizes, so that any snapping would show in the exact comparison that follows.
        rect.SetSizeDelta(Vector2f(10.3f, 20.7f));
        EXPECT_EQ(rect.GetRect(), RectTransformUtility::PixelAdjustRect(&rect, canvas));
    }
    // A null rectangle gives an empty result, while a point without a transform or canvas comes
    // back as it went in.
    EXPECT_EQ(Rectf(), RectTransformUtility::PixelAdjustRect(nullptr, nullptr));
    EXPECT_EQ(3.0f, RectTransformUtility::PixelAdjustPoint(Vector2f(3, 4), nullptr, nullptr).x);
}

TEST_F(RectTransformUtilityTest, PixelAdjustRectSnapsTheEdgeMidpoints)
{
    Canvas* canvas = MakePlacedCanvas(1.0f, true);
    RectTransform& rect = static_cast<RectTransform&>(*element->QueryTransform());
    // A width of 10.4 centred on 0.3 puts both vertical edges off the grid, and the height of 20.6
    // does the same for the horizontal ones.
    rect.SetSizeDelta(Vector2f(10.4f, 20.6f));
    rect.SetAnchoredPosition(Vector2f(0.3f, 0.0f));
    const Rectf snapped = RectTransformUtility::PixelAdjustRect(&rect, canvas);
    // The element's rectangle in canvas space is (-4.9 .. 5.5) x (-10.3 .. 10.3); the canvas
    // origin (-512, -384) lies on the grid.
    EXPECT_NEAR(-5.0f - 0.3f, snapped.x, 1e-4);
    // The left edge goes from -4.9 to -5 and the right one from 5.5 to 6, so the width grows from
    // 10.4 to 11. The result is relative to the element, hence the 0.3 taken off x.
    EXPECT_NEAR(11.0f, snapped.width, 1e-4);
    EXPECT_NEAR(-10.0f, snapped.y, 1e-4);
    // The edges at -10.3 and 10.3 both move inward to whole pixels, so the height shrinks from
    // 20.6 to 20.
    EXPECT_NEAR(20.0f, snapped.height, 1e-4);
}
} // namespace
