// The cone tint on a real particle system: the cone's edge (9 degrees off inside a 20-degree cone,
// 11 outside), the flicker, the start colour, a system without particles left alone, the cycling
// index wrapping over fewer particles than a frame recolours, no managed allocation a frame while
// the count fits, and a missing system or reference reported once.
#include "Game/Core/Mechanisms/ParticleConeTint.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"

#include <climits>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace GameTest::ConeTintSuite
{
using Game::ParticleConeTint;
using TarvoEngine::Color;
using TarvoEngine::Color32;
using TarvoEngine::Vector3;
using Record = TarvoEngine::ParticleSystemParticle;

// Puts hand-placed particles around a reference and reads their colours back after the tint has
// run. MakeTint builds the system, the tint and the reference; a test then adjusts the tint, calls
// Start once and Update for each frame, and Colours fetches the result. The particles start grey,
// which is none of the tint's colours, so an untouched one can be recognised. Particles are
// matched to the given points by index, which holds because the system neither emits nor loses any
// during a test.
const bool s_ConeTintParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// Each of the three colours uses a different channel at full strength, so they stay distinct after
// conversion to 8 bits.
const Color kOutside{0, 0, 1, 1};
const Color kInside{1, 0, 0, 1};
const Color kFlicker{0, 1, 0, 1};

class ParticleConeTintTest : public GameFixture
{
  protected:
    // A stopped, silent system with particles at the given points (grey), the tint beside it and a
    // reference at the origin looking along +z.
    qv::Ref<ParticleConeTint> MakeTint(const std::vector<Vector3>& points)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Sparks");
        // The particle system is added on the native side, where its modules can be set; its
        // managed wrapper is then fetched with GetComponent.
        auto* native = static_cast<GameObject*>(GetCachedNativePointer(go.get()));
        m_Native = ::AddComponent<ParticleSystem>(native);
        m_Native->GetSettings().playOnAwake = false;
        // With no emission, no start on awake and the system stopped, the particles are just those
        // given, in the given order.
        m_Native->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        m_Native->Stop(false);
        system = go->GetComponent<TarvoEngine::ParticleSystem>();
        // The count of -1 stands for the whole array. Without points the call is left out and the
        // system stays empty.
        if (!points.empty())
            system->SetParticles(Records(points), -1);
        qv::Ref<ParticleConeTint> tint = Add<ParticleConeTint>(go);
        tint->reference = Make("Lamp")->get_transform();
        tint->outsideColour = kOutside;
        tint->insideColour = kInside;
        tint->flickerColour = kFlicker;
        // One inside particle in this many flickers, so at the largest value flicker is
        // practically ruled out and the colours can be predicted. The flicker test sets its own
        // odds.
        tint->flickerOdds = INT32_MAX;
        // One frame recolours each particle once. For an empty list this is 0, so a test without
        // particles has to set its own number.
        tint->particlesPerFrame = static_cast<int32_t>(points.size());
        return tint;
    }
    static qv::Ref<qv::Array<Record>> Records(const std::vector<Vector3>& points)
    {
        qv::Ref<qv::Array<Record>> records = qv::Array<Record>::New(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
        {
            Record& p = records->Data()[i];
            p = Record{};
            p.m_Position = points[i];
            p.m_StartSize = Vector3{1, 1, 1};
            p.m_AxisOfRotation = Vector3{0, 0, 1};
            p.m_StartColor = Color32{128, 128, 128, 255};
            // Long enough that no particle runs out of life during a test.
            p.m_Lifetime = p.m_StartLifetime = 100.0f;
        }
        return records;
    }
    std::vector<Color32> Colours() const
    {
        // The system fills an array that the caller provides, so it is sized to the live count
        // first; the loop then reads just the n records that were written.
        qv::Ref<qv::Array<Record>> back = qv::Array<Record>::New(system->get_particleCount());
        const int32_t n = system->GetParticles(back);
        std::vector<Color32> colours;
        for (int32_t i = 0; i < n; ++i)
            colours.push_back(back->Data()[i].m_StartColor);
        return colours;
    }
    static Vector3 Off(float degrees, float distance = 4.0f)
    {
        // Degrees to radians. The point lies in the xz plane, turned from +z towards +x: Off(9) is
        // about (0.63, 0, 3.95), and a negative angle goes to the -x side.
        const float r = degrees * 0.017453292f;
        return Vector3{distance * std::sin(r), 0.0f, distance * std::cos(r)};
    }
    // The particles keep 8-bit colours, so the expected one is converted the same way before
    // comparing.
    static bool Same(Color32 a, Color c) { return a.Equals(Color32::FromColor(c)); }

    // This and the wrapper below refer to the system of the latest MakeTint call and stop being
    // usable once its object is destroyed.
    ParticleSystem* m_Native = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system;
};

TEST_F(ParticleConeTintTest, ParticlesInsideTheConeTakeTheInsideColourTheRestTheOutsideOne)
{
    struct Case
    {
        const char* what;
        Vector3 point;
        bool inside;
    };
    // A cone of 20 degrees reaches 10 to each side of its axis, so 9 is inside and 11 outside. The
    // far point shows that the angle decides and not the distance, the one behind that the cone
    // opens to one side, and the one above (0.157 radians, about 9 degrees) that it is round.
    const Case cases[] = {
        {"on the axis", Off(0), true},
        {"9 degrees off", Off(9), true},
        {"9 degrees off, far", Off(-9, 40), true},
        {"11 degrees off", Off(11), false},
        {"11 degrees the other way", Off(-11), false},
        {"behind", Vector3{0, 0, -3}, false},
        {"above, 9 degrees", Vector3{0, 4 * std::sin(0.157f), 4 * std::cos(0.157f)}, true},
    };
    std::vector<Vector3> points;
    for (const Case& c : cases)
        points.push_back(c.point);
    qv::Ref<ParticleConeTint> tint = MakeTint(points);
    tint->Start();
    // Read before the first Update, so the start colour can have been set by Start alone.
    const ColorRGBAf start = m_Native->GetModules().initialModule.startColor.maxColor;
    EXPECT_EQ((std::vector<float>{start.r, start.g, start.b, start.a}), (std::vector<float>{0, 0, 1, 1}))
        << "the system's start colour is the outside one";
    tint->Update();
    const std::vector<Color32> colours = Colours();
    // The loop below indexes by the number of points, so a wrong count has to end the test here.
    ASSERT_EQ(colours.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(Same(colours[i], cases[i].inside ? kInside : kOutside)) << cases[i].what;
}

TEST_F(ParticleConeTintTest, OneInsideParticleInFlickerOddsTakesTheFlickerColour)
{
    struct Case
    {
        int32_t odds;
        bool allFlicker, noneFlicker;
    };
    // With odds of 1 every inside particle flickers, with the largest odds practically none, and
    // with 2 about half of them.
    for (const Case& c : {Case{1, true, false}, Case{INT32_MAX, false, true}, Case{2, false, false}})
    {
        SCOPED_TRACE(c.odds);
        std::vector<Vector3> points(40, Off(3));
        // The one particle outside the cone comes last, so that it can be checked apart from the
        // 40 inside.
        points.push_back(Off(30));
        qv::Ref<ParticleConeTint> tint = MakeTint(points);
        tint->flickerOdds = c.odds;
        tint->Start();
        tint->Update();
        const std::vector<Color32> colours = Colours();
        int flickering = 0;
        // Leaves out the last entry. Written as i + 1 < size because size - 1 would wrap around
        // for an empty list.
        for (size_t i = 0; i + 1 < colours.size(); ++i)
        {
            flickering += Same(colours[i], kFlicker) ? 1 : 0;
            EXPECT_TRUE(Same(colours[i], kFlicker) || Same(colours[i], kInside));
        }
        EXPECT_TRUE(Same(colours.back(), kOutside)) << "outside the cone it never flickers";
        if (c.allFlicker)
        {
            EXPECT_EQ(flickering, 40);
        }
        else if (c.noneFlicker)
        {
            EXPECT_EQ(flickering, 0);
        }
        else
        {
            // Half of 40 is 20, with a standard deviation of about 3.2, so the accepted range of 6
            // to 34 lies more than four deviations wide on either side and chance alone will
            // hardly fail it.
            EXPECT_GT(flickering, 5);
            EXPECT_LT(flickering, 35);
        }
        TarvoEngine::Object::DestroyImmediate(tint->get_gameObject());
    }
}

TEST_F(ParticleConeTintTest, TheIndexCyclesAndWrapsOverFewerParticlesThanAFrameRecolours)
{
    qv::Ref<ParticleConeTint> tint = MakeTint({Off(0), Off(40), Off(0)});
    tint->particlesPerFrame = 4;
    tint->Start();
    // The index starts at 0 and moves on before a particle is recoloured, so the first one done is
    // 1. With three particles and four steps, particle 1 is done twice, and the index is left at
    // the last one done.
    tint->Update(); // 1, 2, 0, 1
    EXPECT_EQ(tint->get_Index(), 1);
    std::vector<Color32> colours = Colours();
    EXPECT_TRUE(Same(colours[0], kInside));
    EXPECT_TRUE(Same(colours[1], kOutside));
    EXPECT_TRUE(Same(colours[2], kInside));
    tint->Update(); // 2, 0, 1, 2
    EXPECT_EQ(tint->get_Index(), 2);
    // Fewer recoloured than live: the untouched ones keep their colour.
    tint->particlesPerFrame = 1;
    // Writes all three back to grey and inside the cone, so whichever is recoloured shows. From
    // index 2 the next step wraps to 0.
    system->SetParticles(Records({Off(0), Off(0), Off(0)}), -1);
    tint->Update(); // 0
    colours = Colours();
    EXPECT_TRUE(Same(colours[0], kInside));
    EXPECT_TRUE(colours[1].Equals(Color32{128, 128, 128, 255}));
    EXPECT_TRUE(colours[2].Equals(Color32{128, 128, 128, 255}));
}

TEST_F(ParticleConeTintTest, ASystemWithoutParticlesIsLeftAlone)
{
    qv::Ref<ParticleConeTint> tint = MakeTint({});
    // MakeTint set 0 for the empty list, and with that a frame would have nothing to do anyway; 10
    // makes the tint face the missing particles.
    tint->particlesPerFrame = 10;
    tint->Start();
    for (int i = 0; i < 3; ++i)
        tint->Update();
    // With no particles there is no range to wrap in, so the index must not move.
    EXPECT_EQ(tint->get_Index(), 0);
    EXPECT_EQ(system->get_particleCount(), 0);
}

TEST_F(ParticleConeTintTest, AFrameAllocatesNothingManagedWhileTheCountFits)
{
    std::vector<Vector3> points;
    // Angles from -30 to 29 degrees, so the frames measured deal with particles inside and outside
    // the cone.
    for (int i = 0; i < 500; ++i)
        points.push_back(Off(float(i % 60) - 30.0f));
    qv::Ref<ParticleConeTint> tint = MakeTint(points);
    tint->particlesPerFrame = 10;
    tint->Start();
    // Through every particle once, so that each call the frame makes has been made.
    for (int i = 0; i < 60; ++i)
        tint->Update();
    // The collector's running total of bytes allocated does not go down when memory is freed, so
    // an unchanged total means that nothing was allocated in between.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 20; ++i)
        tint->Update();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    // Fewer particles fit the kept array too; more make a new one once.
    system->SetParticles(Records(std::vector<Vector3>(100, Off(0))), -1);
    // Taken after SetParticles, because the test's own Records array is managed memory too and
    // would be counted.
    const size_t fewer = GC_get_total_bytes();
    tint->Update();
    EXPECT_EQ(GC_get_total_bytes() - fewer, 0u);
    system->SetParticles(Records(std::vector<Vector3>(600, Off(0))), -1);
    const size_t grown = GC_get_total_bytes();
    // 600 particles no longer fit an array made for 500, so this frame allocates; the frame after
    // it must find the larger array kept.
    tint->Update();
    EXPECT_GT(GC_get_total_bytes(), grown);
    const size_t after = GC_get_total_bytes();
    tint->Update();
    EXPECT_EQ(GC_get_total_bytes(), after);
}

TEST_F(ParticleConeTintTest, AMissingSystemOrReferenceIsReportedOnceAndNothingColoured)
{
    for (bool withSystem : {false, true})
    {
        SCOPED_TRACE(withSystem ? "no reference" : "no system");
        // Both cases log a name with \"Sparks\" in it, so the first one's warning must be gone
        // before the second is counted.
        LogLines().clear();
        qv::Ref<ParticleConeTint> tint;
        if (withSystem)
        {
            tint = MakeTint({Off(0)});
            tint->reference = nullptr;
        }
        else
            tint = Add<ParticleConeTint>(Make("Bare Sparks"));
        tint->Start();
        for (int i = 0; i < 3; ++i)
            tint->Update();
        int warnings = 0;
        // rfind from position 0 matches at the start of the line alone, so a \"2 \" further along
        // is not counted.
        for (const std::string& line : LogLines())
            warnings += line.rfind("2 ", 0) == 0 && line.find("Sparks") != std::string::npos ? 1 : 0;
        EXPECT_EQ(warnings, 1);
        // The bare object has no particle system, so there are no colours to read in that case.
        if (withSystem)
        {
            EXPECT_TRUE(Colours()[0].Equals(Color32{128, 128, 128, 255}));
        }
        TarvoEngine::Object::DestroyImmediate(tint->get_gameObject());
    }
}
} // namespace GameTest::ConeTintSuite
