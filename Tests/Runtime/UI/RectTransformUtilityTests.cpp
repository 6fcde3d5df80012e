// The rect-transform utilities: the screen-point hit test and pixel snapping.
#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Runtime/UI/UITestSupport.h"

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
        canvas->SetRenderMode(mode);
        canvas->SetPixelPerfect(pixelPerfect);
        go->Activate();
        canvas->SetScaleFactor(scale);
        canvas->UpdateCanvasRectTransform(false);
        element = MakeObject("Element", go);
        element->Activate();
        return canvas;
    }
    RectTransform& Rect(Canvas* canvas) { return static_cast<RectTransform&>(canvas->GetTransform()); }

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
    const Case cases[] = {{512, 384, true},        {0, 300, true},        {1024, 300, true},
                          {1024, 768, true},       {0, 0, true},          {-0.001f, 300, false},
                          {1024.001f, 300, false}, {500, 768.01f, false}, {500, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside,
                  RectTransformUtility::RectangleContainsScreenPoint(&Rect(canvas), Vector2f(c.x, c.y), nullptr))
            << c.x << ", " << c.y;
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2f(1, 1), nullptr));
}

TEST_F(RectTransformUtilityTest, QuadDistanceIsTheDistanceToTheNearestEdge)
{
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
    EXPECT_EQ(0.0f, RectTransformUtility::QuadDistance(quad, Vector2f(5, 5)));
    EXPECT_FLOAT_EQ(2.0f, RectTransformUtility::QuadDistance(quad, Vector2f(12, 5)));
    EXPECT_FLOAT_EQ(5.0f, RectTransformUtility::QuadDistance(quad, Vector2f(13, 14)));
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
    for (const Case& c : {Case{10.3f, 10.5f}, Case{10.2f, 10.0f}, Case{-0.3f, -0.5f}, Case{7.0f, 7.0f}})
    {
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
    for (const Case& c : {Case{kCanvasWorld, true}, Case{kCanvasOverlay, false}})
    {
        Canvas* canvas = MakePlacedCanvas(2.0f, c.pixelPerfect, c.mode);
        const Vector2f out =
            RectTransformUtility::PixelAdjustPoint(Vector2f(10.3f, 10.2f), element->QueryTransform(), canvas);
        EXPECT_EQ(10.3f, out.x);
        EXPECT_EQ(10.2f, out.y);
        RectTransform& rect = static_cast<RectTransform&>(*element->QueryTransform());
        rect.SetSizeDelta(Vector2f(10.3f, 20.7f));
        EXPECT_EQ(rect.GetRect(), RectTransformUtility::PixelAdjustRect(&rect, canvas));
    }
    EXPECT_EQ(Rectf(), RectTransformUtility::PixelAdjustRect(nullptr, nullptr));
    EXPECT_EQ(3.0f, RectTransformUtility::PixelAdjustPoint(Vector2f(3, 4), nullptr, nullptr).x);
}

TEST_F(RectTransformUtilityTest, PixelAdjustRectSnapsTheEdgeMidpoints)
{
    Canvas* canvas = MakePlacedCanvas(1.0f, true);
    RectTransform& rect = static_cast<RectTransform&>(*element->QueryTransform());
    rect.SetSizeDelta(Vector2f(10.4f, 20.6f));
    rect.SetAnchoredPosition(Vector2f(0.3f, 0.0f));
    const Rectf snapped = RectTransformUtility::PixelAdjustRect(&rect, canvas);
    // The element's rectangle in canvas space is (-4.9 .. 5.5) x (-10.3 .. 10.3); the canvas
    // origin (-512, -384) lies on the grid.
    EXPECT_NEAR(-5.0f - 0.3f, snapped.x, 1e-4);
    EXPECT_NEAR(11.0f, snapped.width, 1e-4);
    EXPECT_NEAR(-10.0f, snapped.y, 1e-4);
    EXPECT_NEAR(20.0f, snapped.height, 1e-4);
}
} // namespace
