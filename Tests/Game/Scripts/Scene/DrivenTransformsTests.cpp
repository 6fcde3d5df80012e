// The driven transforms and the transform saver: a rack moved by a distance turns a gear about its
// axis or slides a part along its direction by the factor (back again: the start pose), refusals of
// a missing driver or of values that are not finite, a zero axis, and a saver's record restoring
// the local pose exactly (a record of another type or with values that are not finite kept out).
#include "Game/Scripts/Scene/DrivenTransforms.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::DrivenTransformsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool Near(Vector3 a, Vector3 b, float eps = 1e-3f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class DrivenTransformsTest : public PuzzleFixture
{
  protected:
    // A rack at (5, 0, 0) under a parent at (0, 3, 0), so its world and local positions differ.
    qv::Ref<TarvoEngine::Transform> Rack()
    {
        qv::Ref<TarvoEngine::GameObject> base = Make("Base");
        base->get_transform()->set_position(Vector3{0.0f, 3.0f, 0.0f});
        qv::Ref<TarvoEngine::Transform> rack = Make("Rack")->get_transform();
        rack->SetParent(base->get_transform(), false);
        rack->set_localPosition(Vector3{5.0f, 0.0f, 0.0f});
        return rack;
    }
    // A part turned a quarter about up to start with, at (1, 2, 3).
    qv::Ref<TarvoEngine::GameObject> Part(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> part = Make(name);
        part->get_transform()->set_localPosition(Vector3{1.0f, 2.0f, 3.0f});
        part->get_transform()->set_localRotation(Quaternion::AngleAxis(90.0f, Vector3{0.0f, 1.0f, 0.0f}));
        return part;
    }
};

TEST_F(DrivenTransformsTest, TheRackTurnsTheGearAndSlidesThePartByItsDistanceTimesTheFactor)
{
    const Quaternion start = Quaternion::AngleAxis(90.0f, Vector3{0.0f, 1.0f, 0.0f});
    const struct
    {
        const char* what;
        Vector3 moves[2]; // the rack's offsets from its start, in turn
        float factor;
        float angle;     // expected turn about the local axis
        float travelled; // expected travel along the direction
    } cases[] = {
        {"at its start", {{0, 0, 0}, {0, 0, 0}}, 45.0f, 0.0f, 0.0f},
        {"moved 2", {{0, 0, 0}, {2, 0, 0}}, 45.0f, 90.0f, 90.0f},
        {"moved 2 the other way", {{0, 0, 0}, {0, -2, 0}}, 45.0f, 90.0f, 90.0f},
        {"moved 2 and back", {{2, 0, 0}, {0, 0, 0}}, 45.0f, 0.0f, 0.0f},
        {"moved 3-4-5", {{0, 0, 0}, {3, 4, 0}}, 2.0f, 10.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<TarvoEngine::Transform> rack = Rack();
        const Vector3 rackStart = rack->get_localPosition();
        qv::Ref<TarvoEngine::GameObject> gear = Part("Gear");
        qv::Ref<Game::TranslationDrivenRotation> turn = Add<Game::TranslationDrivenRotation>(gear);
        turn->driver = rack;
        turn->axis = Vector3{0.0f, 0.0f, 1.0f};
        turn->factor = c.factor;
        qv::Ref<TarvoEngine::GameObject> slide = Part("Slide");
        qv::Ref<Game::TranslationDrivenTranslation> push = Add<Game::TranslationDrivenTranslation>(slide);
        push->driver = rack;
        push->axis = Vector3{0.0f, 0.0f, 1.0f};
        push->factor = c.factor;
        FailedAsserts asserts;
        turn->Start();
        push->Start();
        for (const Vector3& move : c.moves)
        {
            rack->set_localPosition(rackStart + move);
            turn->Update();
            push->Update();
        }
        EXPECT_TRUE(asserts.empty());
        // About the gear's own axis: the start turn, then the driven one.
        const Quaternion expected = start * Quaternion::AngleAxis(c.angle, Vector3{0.0f, 0.0f, 1.0f});
        EXPECT_GT(std::fabs(Quaternion::Dot(gear->get_transform()->get_localRotation(), expected)), 0.99999f);
        // The local axis z turned by the start rotation is world x.
        EXPECT_TRUE(Near(push->get_Direction(), Vector3{1.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(Near(slide->get_transform()->get_localPosition(), Vector3{1.0f + c.travelled, 2.0f, 3.0f}));
    }
}

TEST_F(DrivenTransformsTest, APartThatCannotBeDrivenWarnsOnceAndKeepsItsPose)
{
    const struct
    {
        const char* what;
        bool driver;
        Vector3 axis;
        float factor;
        size_t warnings;
    } cases[] = {
        {"no driver", false, {0, 0, 1}, 45.0f, 1},
        {"a factor that is not a number", true, {0, 0, 1}, kNaN, 1},
        {"an infinite factor", true, {0, 0, 1}, std::numeric_limits<float>::infinity(), 1},
        {"an axis that is not a number", true, {kNaN, 0, 1}, 45.0f, 1},
        {"a zero axis", true, {0, 0, 0}, 45.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qv::Ref<TarvoEngine::Transform> rack = Rack();
        qv::Ref<TarvoEngine::GameObject> gear = Part("Gear");
        const Quaternion start = gear->get_transform()->get_localRotation();
        qv::Ref<Game::TranslationDrivenRotation> turn = Add<Game::TranslationDrivenRotation>(gear);
        turn->driver = c.driver ? rack : nullptr;
        turn->axis = c.axis;
        turn->factor = c.factor;
        FailedAsserts asserts;
        turn->Start();
        for (int frame = 0; frame < 3; ++frame)
        {
            rack->set_localPosition(Vector3{5.0f + float(frame), 0.0f, 0.0f});
            turn->Update();
        }
        ASSERT_EQ(asserts.size(), c.warnings);
        if (c.warnings > 0)
        {
            EXPECT_NE(asserts[0].find("Gear"), std::string::npos) << asserts[0];
        }
        const Quaternion now = gear->get_transform()->get_localRotation();
        EXPECT_TRUE(Finite(now));
        EXPECT_GT(std::fabs(Quaternion::Dot(now, start)), 0.99999f) << "the start rotation stays";
    }
    // The translation the same way, and a destroyed driver stops it where it is.
    for (bool driver : {false, true})
    {
        qv::Ref<TarvoEngine::Transform> rack = Rack();
        qv::Ref<TarvoEngine::GameObject> slide = Part("Slide");
        qv::Ref<Game::TranslationDrivenTranslation> push = Add<Game::TranslationDrivenTranslation>(slide);
        push->driver = driver ? qv::Ref<TarvoEngine::Component>(rack) : nullptr;
        FailedAsserts asserts;
        push->Start();
        EXPECT_EQ(asserts.size(), driver ? 0u : 1u);
        rack->set_localPosition(Vector3{6.0f, 0.0f, 0.0f});
        push->Update();
        const Vector3 at = slide->get_transform()->get_localPosition();
        // The default axis, up, is kept by the start quarter turn about up.
        EXPECT_TRUE(Near(at, driver ? Vector3{1.0f, 3.0f, 3.0f} : Vector3{1.0f, 2.0f, 3.0f}));
        if (!driver)
            continue;
        TarvoEngine::Object::DestroyImmediate(rack->get_gameObject());
        push->Update();
        EXPECT_TRUE(Near(slide->get_transform()->get_localPosition(), at));
    }
}

TEST_F(DrivenTransformsTest, TheSaversRecordRestoresTheLocalPoseExactly)
{
    qv::Ref<TarvoEngine::GameObject> gear = Part("Gear");
    qv::Ref<TarvoEngine::Transform> t = gear->get_transform();
    t->SetParent(Rack(), false);
    qv::Ref<Game::TransformSaver> saver = Add<Game::TransformSaver>(gear);
    const Vector3 position{0.1f, -2.7f, 1e-3f};
    const Quaternion rotation = Quaternion::AngleAxis(33.3f, Vector3::Normalize(Vector3{1.0f, 2.0f, 3.0f}));
    t->set_localPosition(position);
    t->set_localRotation(rotation);
    qv::Ref<Game::SavedState> record = saver->CaptureState();
    qv::Ref<Game::TransformSavedState> saved = qv::As<Game::TransformSavedState>(record);
    ASSERT_FALSE(saved.IsNull());

    // Later moved elsewhere, then loaded: exactly the saved pose.
    t->set_localPosition(Vector3{9.0f, 9.0f, 9.0f});
    t->set_localRotation(Quaternion::get_identity());
    saver->LoadState(record, 0);
    const Vector3 p = t->get_localPosition();
    const Quaternion q = t->get_localRotation();
    EXPECT_EQ(p.x, saved->localPosition.x);
    EXPECT_EQ(p.y, saved->localPosition.y);
    EXPECT_EQ(p.z, saved->localPosition.z);
    EXPECT_EQ(q.x, saved->localRotation.x);
    EXPECT_EQ(q.w, saved->localRotation.w);

    // A record of another type changes nothing; one with values that are not finite keeps them out.
    FailedAsserts asserts;
    saver->LoadState(qv::New<Game::SavedState>(), 0);
    EXPECT_TRUE(asserts.empty());
    qv::Ref<Game::TransformSavedState> bad = qv::New<Game::TransformSavedState>();
    bad->localPosition = Vector3{kNaN, 0.0f, 0.0f};
    bad->localRotation = rotation;
    t->set_localRotation(Quaternion::get_identity());
    saver->LoadState(bad, 0);
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_TRUE(Near(t->get_localPosition(), position)) << "the position kept";
    EXPECT_GT(std::fabs(Quaternion::Dot(t->get_localRotation(), rotation)), 0.99999f) << "the rotation loaded";
    bad->localPosition = position;
    bad->localRotation = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
    saver->LoadState(bad, 0);
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_TRUE(Finite(t->get_localRotation()));
}
} // namespace GameTest::DrivenTransformsSuite
