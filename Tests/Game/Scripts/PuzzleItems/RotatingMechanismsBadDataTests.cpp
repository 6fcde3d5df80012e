// Bad scene data on the winders, the drum, the plates handle, the safe dial and lock, the small
// rotators, the wind-up items and the followers: a divisor of 0 or not finite and a missing
// required reference give one warning naming the object (with the context assertion) and switch
// the component off, or, where the item can play on without the reference, skip what needs it;
// nothing is reported again while it is stepped.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBlendMesh.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateDrum.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateOpposingPlates.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeLock.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWindAnimation.h"
#include "Game/Scripts/Scene/NotchedRotator.h"
#include "Game/Scripts/Scene/RotationDrivenAnimation.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <functional>
#include <limits>
#include <string>

namespace GameTest
{
namespace MechanismBadDataTests
{
using TarvoEngine::Vector3;
// NaN compares unequal to 0, so a check for a zero divisor alone would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The helper is public because the case lambdas call it through a MechanismBadDataTest reference;
// from inside a test's derived class, a protected member could not be reached that way.
class MechanismBadDataTest : public RotateFixture
{
  public:
    // A component on a new object, for the case tables.
    template <class T> qv::Ref<T> On(const char* name) { return Add<T>(Make(name)); }
};

// Each case gives one fault to an otherwise complete item. A bad divisor switches the item off,
// and so does a drum without its linked item; the other missing references and the blend index out
// of range leave it running.
TEST_F(MechanismBadDataTest, ADivisorOrAMissingReferenceIsReportedOnceNamingTheObject)
{
    using Make = std::function<qv::Ref<Game::PuzzleItemRotate>(MechanismBadDataTest&)>;
    const struct
    {
        const char* name;
        // Building is put off until the loop calls it, because Start already reports some faults
        // and the warnings have to be counted before that. Each lambda converts its result to the
        // base type so that one table can hold them all.
        Make make;
        const char* text;
        bool switchedOff;
    } cases[] = {
        {"winder maxAngle 0",
         [](MechanismBadDataTest& t)
         {
             auto w = t.Item<Game::PuzzleItemRotateBlendMesh>("Winder0");
             w->maxAngle = 0.0f;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(w));
         },
         "maxAngle", true},
        {"winder without a blend target",
         [](MechanismBadDataTest& t)
         { return qv::Ref<Game::PuzzleItemRotate>(t.Begin(t.Item<Game::PuzzleItemRotateBlendMesh>("WinderBare"))); },
         "blendTarget", false},
        {"winder blendIndex outside",
         [](MechanismBadDataTest& t)
         {
             auto w = t.Item<Game::PuzzleItemRotateBlendMesh>("WinderIndex");
             w->blendTarget = t.On<Game::MeshBlender>("Spring");
             w->blendTarget->weights = qv::Array<float>::New(1);
             // The array has a single weight, so 0 is the only valid index and 3 lies past its
             // end.
             w->blendIndex = 3;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(w));
         },
         "blendIndex", false},
        {"drum gearRatio 0",
         [](MechanismBadDataTest& t)
         {
             auto d = t.Item<Game::PuzzleItemRotateDrum>("Drum0");
             // The linked item is supplied here, so the warning can only be about the ratio; the
             // next case leaves it out.
             d->linkedItem = t.On<Game::PuzzleItem>("Linked");
             d->gearRatio = 0.0f;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(d));
         },
         "gearRatio", true},
        {"drum without linkedItem",
         [](MechanismBadDataTest& t)
         { return qv::Ref<Game::PuzzleItemRotate>(t.Begin(t.Item<Game::PuzzleItemRotateDrum>("DrumBare"))); },
         "linkedItem", true},
        {"plates without plateB",
         [](MechanismBadDataTest& t)
         {
             auto p = t.Item<Game::PuzzleItemRotateOpposingPlates>("Plates");
             // One plate is set, so the text must name the other one.
             p->plateA = t.On<Game::OpposingPlate>("Plate A");
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(p));
         },
         "plateB", false},
        {"safe lock segmentCount 0",
         [](MechanismBadDataTest& t)
         {
             auto l = t.Item<Game::PuzzleItemSafeLock>("Lock0");
             l->segmentCount = 0;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(l));
         },
         "segmentCount", true},
        {"safe handle without lockItem",
         [](MechanismBadDataTest& t)
         { return qv::Ref<Game::PuzzleItemRotate>(t.Begin(t.Item<Game::PuzzleItemSafeHandle>("HandleBare"))); },
         "lockItem", false},
        {"wind-up targetAngle 0",
         [](MechanismBadDataTest& t)
         {
             auto k = t.Item<Game::PuzzleItemWindAnimation>("Key0");
             k->targetAngle = 0.0f;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(k));
         },
         "targetAngle", true},
        {"unscrew targetAngle not a number",
         [](MechanismBadDataTest& t)
         {
             auto k = t.Item<Game::PuzzleItemUnscrew>("CapNaN");
             k->targetAngle = kNaN;
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(k));
         },
         "targetAngle", true},
        {"wind entry without an animation",
         [](MechanismBadDataTest& t)
         {
             auto k = t.Item<Game::PuzzleItemWindMultipleAnimations>("CrankBare");
             k->clips = Game::WindAnimationEntryArray::New(1);
             // A new array of references holds null, so the entry is created here: the case is an
             // entry without an animation, not a missing entry.
             k->clips->Data()[0] = qv::New<Game::PuzzleItemWindMultipleAnimations::Entry>();
             return qv::Ref<Game::PuzzleItemRotate>(t.Begin(k));
         },
         "entry 0", false},
    };
    for (const auto& c : cases)
    {
        // Gathers the assertions that fail while the case runs, so they can be counted below.
        FailedAsserts asserts;
        const size_t before = Warnings().size();
        qv::Ref<Game::PuzzleItemRotate> item = c.make(*this);
        // Held and pushed for 30 steps, 0.6 s, the item passes through its stepping code with the
        // fault in place. A fault reported again on each step would show up as up to 30 more
        // warnings. Step skips items that are switched off.
        Grab(item, Vector3{0.3f, 0, 0});
        item->set_Velocity(100.0f);
        Step(item, 30);
        const std::vector<std::string> warnings = Warnings();
        // This has to stop the test on failure, since the lines below read the last warning and
        // the list could be empty.
        ASSERT_EQ(warnings.size(), before + 1) << c.name;
        // Each case's object has its own name, so a match also shows that the warning belongs to
        // this case.
        EXPECT_NE(warnings.back().find(item->get_gameObject()->get_name()->ToUtf8()), std::string::npos) << c.name;
        EXPECT_NE(warnings.back().find(c.text), std::string::npos) << c.name << ": " << warnings.back();
        EXPECT_EQ(item->get_enabled(), !c.switchedOff) << c.name;
        EXPECT_GE(asserts.size(), 1u) << c.name;
    }

    // A handle without its lock never moves, however it is pushed.
    qv::Ref<Game::PuzzleItemSafeHandle> handle = Begin(Item<Game::PuzzleItemSafeHandle>("Loose Handle"));
    Grab(handle, Vector3{0.3f, 0, 0});
    for (int i = 0; i < 10; ++i)
    {
        // The push is renewed before every step, so stopping the handle once is not enough. Left
        // free it would turn 200 * 0.02 * 10 = 40 degrees.
        handle->set_Velocity(200.0f);
        Step(handle);
    }
    EXPECT_FLOAT_EQ(handle->GetTotalAngle(), 0.0f);
}

// These components are not rotating items and take no touches, so Start alone has to find the
// fault, and nothing is stepped afterwards.
TEST_F(MechanismBadDataTest, AFollowerOrWheelWithABadDivisorOrAxisIsDisabledWithOneWarning)
{
    using Make = std::function<qv::Ref<TarvoEngine::Behaviour>(MechanismBadDataTest&)>;
    const struct
    {
        const char* name;
        Make make;
    } cases[] = {
        {"wheel notchCount 0",
         [](MechanismBadDataTest& t)
         {
             auto w = t.On<Game::NotchedRotator>("Wheel0");
             w->notchCount = 0;
             w->Start();
             return qv::Ref<TarvoEngine::Behaviour>(w);
         }},
        {"wheel axisIndex 3",
         [](MechanismBadDataTest& t)
         {
             auto w = t.On<Game::NotchedRotator>("Wheel3");
             // The axes are numbered from 0, so 3 is the first index past x, y and z.
             w->axisIndex = 3;
             w->Start();
             return qv::Ref<TarvoEngine::Behaviour>(w);
         }},
        {"animation follower degreesPerSecond 0",
         [](MechanismBadDataTest& t)
         {
             auto f = t.On<Game::RotationDrivenAnimation>("Follower0");
             f->degreesPerSecond = 0.0f;
             f->Start();
             return qv::Ref<TarvoEngine::Behaviour>(f);
         }},
        {"translation follower angleRange not a number",
         [](MechanismBadDataTest& t)
         {
             auto f = t.On<Game::RotationDrivenTranslation>("FollowerNaN");
             f->angleRange = kNaN;
             f->Start();
             return qv::Ref<TarvoEngine::Behaviour>(f);
         }},
    };
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        // Warnings are compared with the count before the case, because the log keeps the lines of
        // the earlier ones.
        const size_t before = Warnings().size();
        qv::Ref<TarvoEngine::Behaviour> b = c.make(*this);
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), before + 1) << c.name;
        EXPECT_NE(warnings.back().find(b->get_gameObject()->get_name()->ToUtf8()), std::string::npos) << c.name;
        EXPECT_FALSE(b->get_enabled()) << c.name;
        // Exactly one assertion is expected here, where the table above accepts more than one.
        EXPECT_EQ(asserts.size(), 1u) << c.name;
    }
}
} // namespace MechanismBadDataTests
} // namespace GameTest
