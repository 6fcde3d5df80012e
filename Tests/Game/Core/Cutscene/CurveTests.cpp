// Curve paths and following: the first point made for a curve without children, the spline through
// its children (ends included, t clamped, an unclamped negative t gives zero), a path without
// length (position on its point, no direction, orientation kept), distance clamping, look targets
// over orientation along the path, and roll only when the object is turned.
#include "Game/Core/Cutscene/Curve.h"
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::Curve;
using Game::FollowCurve;
using TarvoEngine::Vector3;

// Builds paths from child objects and riders that follow them. Curve and FollowCurve are driven
// directly, with Update sent by hand where a test needs it, so nothing moves between two checks.
class CurveTest : public CutsceneFixture
{
  protected:
    // A curve with children at these world points (points rebuilt).
    qv::Ref<Curve> CurveThrough(std::initializer_list<Vector3> at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("path");
        for (const Vector3& p : at)
        {
            qv::Ref<TarvoEngine::GameObject> child = Make("child");
            child->get_transform()->set_parent(go->get_transform());
            child->get_transform()->set_position(p);
        }
        // Added after the children exist; the order in which they were parented is the order of
        // the points along the path. The positions are set in world space after parenting, so the
        // parent's own pose does not shift them.
        qv::Ref<Curve> curve = Add<Curve>(go);
        curve->RebuildPoints();
        return curve;
    }
    qv::Ref<FollowCurve> Follower(qv::Ref<Curve> path)
    {
        // The rider keeps its defaults, which the tests lean on: it reads positions as 0 to 1
        // rather than as distances, and it turns along the path.
        qv::Ref<FollowCurve> follow = Add<FollowCurve>(Make("rider"));
        follow->curve = path;
        return follow;
    }
    static bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

TEST_F(CurveTest, ACurveWithoutChildrenGetsOnePointAndSitsOnIt)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("empty path");
    go->get_transform()->set_position(Vector3{4, 5, 6});
    qv::Ref<Curve> curve = Add<Curve>(go);
    Send(curve, "Update");
    ASSERT_EQ(go->get_transform()->get_childCount(), 1);
    qv::Ref<TarvoEngine::Transform> point = go->get_transform()->GetChild(0);
    EXPECT_EQ(point->get_name()->ToUtf8(), "Point1");
    EXPECT_FALSE(point->get_gameObject()->GetComponent<Game::CurvePoint>().IsNull());
    // One child gives three entries, since the first and the last point are each entered twice;
    // two children give four.
    EXPECT_EQ(curve->points->get_Length(), 3);
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(curve->GetPosition(t), (Vector3{4, 5, 6})) << t;
    // The second Update finds the child made by the first and must not add another.
    Send(curve, "Update");
    EXPECT_EQ(go->get_transform()->get_childCount(), 1) << "made once";
}

TEST_F(CurveTest, TheSplinePassesThroughEveryChildAndClampsT)
{
    qv::Ref<Curve> line = CurveThrough({Vector3{0, 0, 0}, Vector3{2, 0, 0}});
    EXPECT_EQ(line->points->get_Length(), 4);
    EXPECT_EQ(line->GetPosition(0.0f), (Vector3{0, 0, 0}));
    // With the ends doubled the two-point spline is symmetric, so its middle is the midpoint of
    // the segment.
    EXPECT_EQ(line->GetPosition(0.5f), (Vector3{1, 0, 0}));
    EXPECT_EQ(line->GetPosition(1.0f), (Vector3{2, 0, 0}));
    EXPECT_EQ(line->GetPosition(1.5f), line->GetPosition(1.0f));
    // GetPosition clamps t before it interpolates; Interpolate called directly does not, and
    // answers a negative t with the zero vector.
    EXPECT_EQ(line->Interpolate(false, -0.5f), Vector3::get_zero());
    EXPECT_FLOAT_EQ(line->GetLength(), 2.0f);
    // The direction has length one whatever the length of the path, here 2.
    EXPECT_EQ(line->GetDirection(0.5f, 0.01f), (Vector3{1, 0, 0}));
    // The segment index of a NaN position converts without undefined behaviour (the sanitizer
    // build checks it); the point itself is not a number.
    EXPECT_TRUE(std::isnan(line->Interpolate(false, NAN).x));

    qv::Ref<Curve> bend = CurveThrough({Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{2, 0, 0}});
    // Three points make two segments, so t = 0.5 falls exactly on the middle child.
    EXPECT_EQ(bend->GetPosition(0.5f), (Vector3{1, 1, 0}));
    EXPECT_EQ(bend->points->Data()[0].get(), bend->points->Data()[1].get()) << "the ends are doubled";
    // The children were all made with the name "child"; rebuilding renames them by their place,
    // counted from 1.
    EXPECT_EQ(bend->get_transform()->GetChild(2)->get_name()->ToUtf8(), "Point3");
}

TEST_F(CurveTest, APathWithoutLengthKeepsTheRiderOnItsPointAndItsOrientation)
{
    qv::Ref<Curve> still = CurveThrough({Vector3{1, 2, 3}, Vector3{1, 2, 3}});
    EXPECT_FLOAT_EQ(still->GetLength(), 0.0f);
    EXPECT_EQ(still->GetDirection(0.5f, 0.01f), Vector3::get_zero());
    qv::Ref<FollowCurve> rider = Follower(still);
    // In distance mode 0.5 is clamped to the length, which is 0. Dividing that distance by the
    // length would be 0/0 and put a NaN into the transform, which the Finite check would catch.
    rider->useDistance = true;
    const Vector3 forward = rider->get_transform()->get_forward();
    rider->SetPositionOnCurve(0.5f);
    EXPECT_FLOAT_EQ(rider->GetPosition(), 0.0f);
    EXPECT_TRUE(Finite(rider->get_transform()->get_position()));
    EXPECT_EQ(rider->get_transform()->get_position(), (Vector3{1, 2, 3}));
    // The direction is zero here, so there is nothing to turn towards and the old rotation has to
    // stay.
    EXPECT_EQ(rider->get_transform()->get_forward(), forward);
}

TEST_F(CurveTest, DistancesAreClampedToThePathLength)
{
    qv::Ref<Curve> line = CurveThrough({Vector3{0, 0, 0}, Vector3{3, 0, 0}});
    qv::Ref<FollowCurve> rider = Follower(line);
    rider->useDistance = true;
    rider->SetPositionOnCurve(10.0f);
    EXPECT_FLOAT_EQ(rider->GetPosition(), 3.0f);
    EXPECT_EQ(rider->get_transform()->get_position(), (Vector3{3, 0, 0}));
    // The same call now takes a share of the path, so -1 is clamped to 0, the start, and not to a
    // distance.
    rider->useDistance = false;
    rider->SetPositionOnCurve(-1.0f);
    EXPECT_FLOAT_EQ(rider->GetPosition(), 0.0f);
    EXPECT_EQ(rider->get_transform()->get_forward(), (Vector3{1, 0, 0})) << "turned along the path";
}

TEST_F(CurveTest, ALookTargetWinsAndWithoutEitherOnlyThePositionChanges)
{
    qv::Ref<Curve> line = CurveThrough({Vector3{0, 0, 0}, Vector3{3, 0, 0}});
    qv::Ref<TarvoEngine::GameObject> mark = Make("mark");
    mark->get_transform()->set_position(Vector3{0, 0, 5});
    qv::Ref<FollowCurve> rider = Follower(line);
    rider->orientAlongCurve = false;
    rider->SetLookTarget(mark->get_transform());
    EXPECT_EQ(rider->get_transform()->get_forward(), (Vector3{0, 0, 1}));

    qv::Ref<FollowCurve> plain = Follower(line);
    plain->orientAlongCurve = false;
    const Vector3 forward = plain->get_transform()->get_forward();
    // Roll is applied as part of turning the object. This rider has neither a look target nor
    // orientation along the path, so the 30 degrees must not show.
    plain->SetRoll(30.0f);
    plain->SetPositionOnCurve(0.5f);
    EXPECT_EQ(plain->get_transform()->get_position(), (Vector3{1.5f, 0, 0}));
    EXPECT_EQ(plain->get_transform()->get_forward(), forward);
    EXPECT_NEAR(plain->get_transform()->get_localEulerAngles().z, 0.0f, 1e-3f) << "no roll either";

    // Track parameters override the path and the look target while the track is active.
    qv::Ref<Curve> other = CurveThrough({Vector3{0, 5, 0}, Vector3{0, 9, 0}});
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->SetObjectParameter(Text(Game::CurveNames::kCurveParameter), other);
    // Setup takes the curve from the track's parameter, so position 0 now means the start of the
    // other path, (0, 5, 0).
    plain->Setup(track);
    plain->SetPositionOnCurve(0.0f);
    EXPECT_EQ(plain->get_transform()->get_position(), (Vector3{0, 5, 0}));
    plain->ClearOverrides();
    // The rider still holds position 0; placing it again without the override brings it to the
    // start of its own path.
    plain->UpdateTransform();
    EXPECT_EQ(plain->get_transform()->get_position(), (Vector3{0, 0, 0}));
}
} // namespace
} // namespace GameTest
