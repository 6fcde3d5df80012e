// The lights module's settings, its choice of the light-carrying particles at birth, the lights it
// places each step and the ones it hands to a camera's light culling.
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/RenderLoops/DeferredLights.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Cameras/Shadows/ShadowMapCache.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Cameras/LightCullingTestSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Births of the given sizes into one buffer; the indices of the particles chosen to carry a light.
std::vector<size_t> LitAfterBirths(LightsModule& m, const std::vector<size_t>& births)
{
    ParticleArrays p;
    size_t total = 0;
    for (size_t n : births)
        total += n;
    // Room for the births together is reserved first, so each Resize below only raises the count
    // inside one buffer, and the indices gathered at the end run across all the births.
    p.Reserve(ParticleArrays::RoundCapacity(total));
    p.EnableLightBits();
    for (size_t n : births)
    {
        const size_t first = p.Count();
        p.Resize(first + n);
        // Only the particles of this birth, [first, first + n), are offered to the choice. What
        // the even choice has accumulated stays in the module, so a later birth carries on where
        // the last one stopped.
        m.ChooseLightParticles(p, first, n);
    }
    std::vector<size_t> lit;
    for (size_t i = 0; i < p.Count(); ++i)
        if (p.lightBits.test(i))
            lit.push_back(i);
    return lit;
}
} // namespace

// The even choice adds the ratio per particle and lights the one that completes a whole. With
// ratio 0.5 and births of 3 and 3, particle 1 is lit, particle 2 leaves a half over, and particle
// 3, the first of the next birth, completes it; particle 5 follows. With 0.25 over 3, 3 and 2
// births the wholes fall on particles 3 and 7.
TEST(LightsModule, TheShareOfNewParticlesThatCarryALight)
{
    using Indices = std::vector<size_t>;
    const struct
    {
        // The random rows use only the ratios 0 and 1, where the result does not hang on the
        // draws; the shares between are listed for the even choice alone.
        bool random;
        float ratio;
        std::vector<size_t> births;
        Indices lit;
    } cases[] = {
        {true, 0.0f, {5}, {}},
        {false, 0.0f, {5}, {}},
        {true, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {false, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {false, 0.5f, {3, 3}, {1, 3, 5}},
        {false, 0.25f, {3, 3, 2}, {3, 7}},
    };
    for (const auto& c : cases)
    {
        LightsModule m;
        m.randomDistribution = c.random;
        m.ratio = c.ratio;
        m.SeedDistribution(7);
        EXPECT_EQ(LitAfterBirths(m, c.births), c.lit) << c.random << " " << c.ratio;
    }
}

TEST(LightsModule, TheRandomChoiceRepeatsAfterReseedingAndFollowsTheRatio)
{
    // The random choice is used without being set, because it is the module's default; the
    // defaults are checked at the end of the ValidateKeepsTheSettingsInRange test.
    LightsModule m;
    m.ratio = 0.3f;
    m.SeedDistribution(12345);
    const std::vector<size_t> first = LitAfterBirths(m, {500});
    m.SeedDistribution(12345);
    EXPECT_EQ(LitAfterBirths(m, {500}), first);
    // 500 particles at 0.3 give 150 lights on average with a standard deviation of about 10, so
    // the bounds lie nearly four deviations out on either side. The seed is fixed, so the outcome
    // is the same on every run.
    EXPECT_GT(first.size(), 110u);
    EXPECT_LT(first.size(), 190u);
    m.SeedDistribution(54321);
    EXPECT_NE(LitAfterBirths(m, {500}), first);
}

TEST(LightsModule, ARatioOutOfRangeIsReadAsAShareAndLeavesTheChoiceSound)
{
    // A binding stores the ratio as written; the choice reads it within [0, 1] (NaN as 0), so the
    // even choice's accumulator stays sound and ratio 0.5 afterwards lights every second particle.
    using Indices = std::vector<size_t>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        bool random;
        float ratio;
        Indices lit;
    } cases[] = {
        {false, nan, {}}, {false, -1.0f, {}}, {false, inf, {0, 1, 2, 3}}, {false, 3.0f, {0, 1, 2, 3}},
        {true, nan, {}},  {true, -inf, {}},   {true, inf, {0, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        LightsModule m;
        m.randomDistribution = c.random;
        m.ratio = c.ratio;
        m.SeedDistribution(7);
        EXPECT_EQ(LitAfterBirths(m, {4}), c.lit) << c.random << " " << c.ratio;
        // The bytes are compared because a NaN is unequal to itself, so EXPECT_EQ on the floats
        // would fail even with the value untouched.
        EXPECT_EQ(std::memcmp(&m.ratio, &c.ratio, sizeof(float)), 0) << "kept as written";
        // The follow-up expects exact indices, which only the even choice can promise.
        if (c.random)
            continue;
        // The module is not reseeded here, so the accumulator left by the first ratio is what is
        // under test. Ratios read as 0 add nothing and ratios read as 1 use up each whole at once,
        // so in both cases it stands at 0 and the halves complete at particles 1 and 3. A NaN or
        // an infinity let into it would stay there.
        m.ratio = 0.5f;
        EXPECT_EQ(LitAfterBirths(m, {4}), (Indices{1, 3})) << "after ratio " << c.ratio;
    }
}

// Validate writes the corrected values back into the fields, unlike the choice of particles, which
// only reads the ratio as a share. The ratio is held to [0, 1], while the light count and the
// range scalar have a floor of 0 and pass 64 and 1.5 unchanged. NaN becomes 0.
TEST(LightsModule, ValidateKeepsTheSettingsInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float ratio;
        int32_t maxLights;
        float rangeScalar;
        float expectRatio;
        int32_t expectMax;
        float expectRange;
    } cases[] = {
        {-1.0f, -5, -2.0f, 0.0f, 0, 0.0f},
        {nan, 3, nan, 0.0f, 3, 0.0f},
        {2.0f, 64, 1.5f, 1.0f, 64, 1.5f},
        {0.25f, 0, 0.0f, 0.25f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        LightsModule m;
        m.ratio = c.ratio;
        m.maxLights = c.maxLights;
        m.rangeCurve.scalar = c.rangeScalar;
        m.Validate();
        EXPECT_EQ(m.ratio, c.expectRatio) << c.ratio;
        EXPECT_EQ(m.maxLights, c.expectMax) << c.maxLights;
        EXPECT_EQ(m.rangeCurve.scalar, c.expectRange) << c.rangeScalar;
        // The intensity curve is left at its default scalar, so this catches a Validate that
        // disturbs a setting which was already in range.
        EXPECT_EQ(m.intensityCurve.scalar, 1.0f);
    }
    const LightsModule defaults;
    EXPECT_EQ(defaults.maxLights, 20);
    EXPECT_TRUE(defaults.randomDistribution && defaults.color && defaults.range && defaults.intensity);
    EXPECT_TRUE(defaults.light.IsNull());
}

namespace
{
// A template light, a module naming it and lit particles to step.
struct LitParticles
{
    Light* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    ParticleModuleSet modules;
    ParticleSystemSettings settings;
    ParticlePlaybackState state;
    ParticleArrays p;
    int32_t systemID = 0; // what the module is resolved for

    LitParticles(int32_t type, size_t count)
    {
        // The defaults come before the setters, which they would otherwise overwrite.
        light->ResetDefaults();
        light->SetType(type);
        light->SetRange(4.0f);
        light->SetIntensity(2.0f);
        M().enabled = true;
        // The module holds the template by instance ID only; Step resolves it to the light before
        // each update.
        M().light.SetInstanceID(light->GetInstanceID());
        // With this set, particle positions count as world space. The local-space case clears it
        // to bring localToWorld into play.
        settings.moveWithTransform = 1;
        p.Reserve(ParticleArrays::RoundCapacity(count));
        p.EnableLightBits();
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // The arrays are cleared for each particle on all three axes, so tests may set just
            // the component they care about and rely on the rest being 0.
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            p.size[0][i] = 0.5f;
            // The x coordinate tells the particles apart: particle i sits at i - 5, so tests can
            // read from a light's position which particle it belongs to. The z of 10 puts them in
            // front of the camera used by the culling test.
            p.position[0][i] = static_cast<float>(i) - 5.0f;
            p.position[2][i] = 10.0f;
            p.color[i] = 0x80FF4020u; // alpha 128, blue 255, green 64, red 32
            // The seeds differ per particle, so a random curve gives each its own draw unless a
            // test copies a seed.
            p.randomSeed[i] = static_cast<uint32_t>(i) * 7919u;
            p.agePercent[i] = 10.0f;
            p.lightBits.set(i, true);
        }
    }
    ~LitParticles()
    {
        // The module lets go of its nodes while the template still exists. Some tests have already
        // called Release by now, so it has to stand a second call.
        M().Release();
        DestroySingleObject(light);
    }
    LightsModule& M() { return modules.lightsModule; }
    // Runs one step in the order the module needs: the template is resolved first, then Update
    // places the lights from it. Resolving on each step lets a test change the template or the
    // reference between steps.
    void Step()
    {
        M().ResolveTemplateLight(systemID);
        M().Update(modules, settings, state, p, false);
    }
    // The module visits its active lights from the highest particle index down, so inserting each
    // at the front gives ascending order. The pointers are borrowed: the next Step may hand the
    // same nodes to other particles, so a test that keeps one must Retain it.
    std::vector<const ParticleLightNode*> Active() const
    {
        std::vector<const ParticleLightNode*> nodes;
        modules.lightsModule.ForEachActiveLight([&](const ParticleLightNode& n) { nodes.insert(nodes.begin(), &n); });
        return nodes; // ascending particle index
    }
};

} // namespace

TEST(LightsModule, EachLitParticleGetsALightPlacedAtItAndOrientedAlongItsMotion)
{
    const struct
    {
        int32_t type;
        Vector3f velocity;
        bool localSpace;
        Vector3f position, forward;
    } cases[] = {
        {kLightPoint, Vector3f(0, 5, 0), false, Vector3f(-5, 0, 10), Vector3f(0, 0, 1)}, // no rotation
        {kLightSpot, Vector3f(0, 0, 0), false, Vector3f(-5, 0, 10), Vector3f(1, 0, 0)},  // at rest: +x
        {kLightSpot, Vector3f(0, 3, 0), false, Vector3f(-5, 0, 10), Vector3f(0, 1, 0)},
        // Local space: the system's transform (a quarter turn about y, then 1 up) moves both.
        {kLightSpot, Vector3f(0, 0, 0), true, Vector3f(10, 1, 5), Vector3f(0, 0, -1)},
    };
    for (const auto& c : cases)
    {
        LitParticles s(c.type, 1);
        for (int a = 0; a < 3; ++a)
            s.p.velocity[a][0] = c.velocity[a];
        if (c.localSpace)
        {
            s.settings.moveWithTransform = 0;
            // The angle is in radians, a quarter turn. It takes (-5, 0, 10) to (10, 0, 5), and
            // moving 1 up gives the expected (10, 1, 5). The resting spot's +x direction turns to
            // -z in the same way.
            s.state.localToWorld.SetTR(Vector3f(0, 1, 0), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
        }
        s.Step();
        const std::vector<const ParticleLightNode*> lights = s.Active();
        ASSERT_EQ(lights.size(), 1u) << c.type;
        const Matrix4x4f& m = lights[0]->lightToWorld;
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(m.GetPosition()[a], c.position[a], 1e-4f) << c.type << " axis " << a;
            EXPECT_NEAR(m.GetAxisZ()[a], c.forward[a], 1e-4f) << c.type << " axis " << a;
        }
        if (c.type == kLightPoint)
        {
            EXPECT_EQ(m.GetAxisX(), Vector3f(1, 0, 0)) << "a point light has no rotation";
        }
        // The light's own position must map back to its origin. This would catch a world-to-light
        // matrix that was left unrotated or built from the untransformed particle position.
        const Vector3f back = lights[0]->worldToLight.MultiplyPoint3(m.GetPosition());
        EXPECT_NEAR(Magnitude(back), 0.0f, 1e-4f) << "world-to-light is the inverse";
    }
}

TEST(LightsModule, RangeIntensityAndColourFollowTheParticleAndTheSwitches)
{
    // Template range 4, intensity 2; particle size 0.5, alpha 128; particle scale 8 gives s = 2.
    const struct
    {
        // The scale factor of 2 applies to the range even with the range switch off, giving 2 * 4
        // = 8; the switch only adds the size, giving 4. The scale never enters the intensity,
        // which is 2, or 2 * 128 / 255 when alpha counts.
        bool color, range, intensity;
        float expectRange, expectIntensity;
    } cases[] = {
        {true, true, true, 2.0f * 4.0f * 0.5f, 2.0f * 128.0f / 255.0f},
        {false, false, false, 2.0f * 4.0f, 2.0f},
        {true, false, true, 2.0f * 4.0f, 2.0f * 128.0f / 255.0f},
    };
    for (const auto& c : cases)
    {
        LitParticles s(kLightPoint, 2);
        s.light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        s.state.particleScale = Vector3f(8.0f, 1.0f, 1.0f);
        s.M().color = c.color;
        s.M().range = c.range;
        s.M().intensity = c.intensity;
        s.Step();
        for (const ParticleLightNode* n : s.Active())
        {
            EXPECT_FLOAT_EQ(n->m_Range, c.expectRange) << c.range;
            EXPECT_FLOAT_EQ(n->m_Intensity, c.expectIntensity) << c.intensity;
            // With the colour switch on, the particle's colour replaces the template's instead of
            // tinting it, so none of the template's 0.25, 0.5, 0.75 shows up in the expected
            // value.
            const ColorRGBAf expect = c.color ? ColorRGBAf(32 / 255.0f, 64 / 255.0f, 1.0f, 128 / 255.0f)
                                              : ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
            EXPECT_FLOAT_EQ(n->m_Color.r, expect.r) << c.color;
            EXPECT_FLOAT_EQ(n->m_Color.b, expect.b) << c.color;
            EXPECT_EQ(n->m_Type, kLightPoint);
        }
    }
    // The range curve scales over the particle's age (a curve of scalar 3 constant).
    LitParticles s(kLightPoint, 1);
    // The particle scale is left at its default here, so the expected range is the curve's 3 times
    // the template's 4 times the size 0.5, which is 6.
    s.M().rangeCurve.Reset(MinMaxCurveMode::Constant, 3.0f);
    s.M().Validate();
    s.Step();
    EXPECT_FLOAT_EQ(s.Active()[0]->m_Range, 3.0f * 4.0f * 0.5f);
}

TEST(LightsModule, AColourOrAlphaSwitchTurnedBetweenStepsReachesNodesOfUnchangedParticles)
{
    // The particles keep their colour and draw: only the switches say the nodes' colour terms change.
    const struct
    {
        bool color, intensity; // before; the second step has the other value of the one `turned`
        bool turnColor;
    } cases[] = {
        {true, true, true}, {false, true, true}, {true, true, false}, {true, false, false}, {false, false, false},
    };
    for (const auto& c : cases)
    {
        LitParticles s(kLightPoint, 3);
        s.light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        s.M().color = c.color;
        s.M().intensity = c.intensity;
        s.Step();
        // Exactly one switch flips between the two steps. Each is flipped from on and from off,
        // and the colour and alpha of the particles stay put, so nodes kept from the first step
        // would show stale terms.
        const bool color = c.turnColor ? !c.color : c.color;
        const bool intensity = c.turnColor ? c.intensity : !c.intensity;
        s.M().color = color;
        s.M().intensity = intensity;
        s.Step();
        const std::vector<const ParticleLightNode*> nodes = s.Active();
        ASSERT_EQ(nodes.size(), 3u);
        const ColorRGBAf expect =
            color ? ColorRGBAf(32 / 255.0f, 64 / 255.0f, 1.0f, 128 / 255.0f) : ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        for (const ParticleLightNode* n : nodes)
        {
            EXPECT_FLOAT_EQ(n->m_Color.r, expect.r) << "colour " << c.color << " -> " << color;
            EXPECT_FLOAT_EQ(n->m_Color.a, expect.a) << "colour " << c.color << " -> " << color;
            EXPECT_FLOAT_EQ(n->m_Intensity, intensity ? 2.0f * 128.0f / 255.0f : 2.0f)
                << "alpha " << c.intensity << " -> " << intensity;
            // Copying the node into a plain SharedLightData and deriving it again gives the
            // reference. The shader colour must match it to the byte, which fails if the node's
            // inputs were updated but its derived colour was not.
            SharedLightData fresh(*n);
            fresh.Precalc(GetLightsUseLinearIntensity(), GetActiveColorSpace());
            EXPECT_TRUE(std::memcmp(&n->shaderRecord.color, &fresh.shaderRecord.color, sizeof(Vector4f)) == 0)
                << "colour " << c.color << " -> " << color << ", alpha " << c.intensity << " -> " << intensity;
        }
    }
}

TEST(LightsModule, EveryNodeHoldsWhatItsOwnFullDerivationGives)
{
    // The step derives what the template fixes once and reuses the colour terms of equal
    // particles: each node must still equal a copy of it derived from scratch.
    const struct
    {
        int32_t type;
        bool linearIntensity;
        int colorSpace;
        bool temperature;
        bool color;
    } cases[] = {
        {kLightPoint, false, 0, false, true}, {kLightPoint, true, 0, true, true}, {kLightPoint, true, 1, false, true},
        {kLightSpot, false, 1, false, true},  {kLightSpot, true, 0, true, false}, {kLightArea, false, 0, false, true},
    };
    // The colour space source is a plain function pointer, so the lambda given for it cannot
    // capture. A static is reachable without a capture, and writing it changes the space in the
    // middle of a case.
    static int s_Space = 0;
    for (const auto& c : cases)
    {
        // Both globals are given the value to put back together with the new one, so a case's
        // settings do not reach the next case or other tests.
        ScopedGlobal<bool> linear(&SetLightsUseLinearIntensity, c.linearIntensity, GetLightsUseLinearIntensity());
        s_Space = c.colorSpace;
        ScopedGlobal<int (*)()> space(
            &SetActiveColorSpaceSource, [] { return s_Space; }, nullptr);
        LitParticles s(c.type, 12);
        s.light->SetSpotAngle(40.0f);
        s.light->SetColor(ColorRGBAf(0.9f, 0.3f, 0.6f, 1.0f));
        s.light->GetWritableLightData().m_UseColorTemperature = c.temperature;
        s.light->GetWritableLightData().m_ColorTemperature = 4000.0f;
        s.M().color = c.color;
        // Runs of equal colours, then changes; a random intensity draw per particle.
        const uint32_t colors[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0x80FF4020u, 0x80FF4020u, 0x80FF4021u, 0x10204080u};
        for (size_t i = 0; i < 12; ++i)
        {
            s.p.color[i] = colors[i % 6];
            // Every third particle is at rest and the others move along y, so spot and area lights
            // are tried both with the fallback direction and with one taken from the motion.
            s.p.velocity[1][i] = static_cast<float>(i % 3);
        }
        // Each particle draws an intensity factor between 0.5 and 3, so equal colours alone do not
        // make two nodes' colour terms equal.
        s.M().intensityCurve.Reset(MinMaxCurveMode::RandomBetweenConstants, 3.0f);
        s.M().intensityCurve.minScalar = 0.5f;
        // Particles 6 and 7 now share both white and the draw, so their colour terms may be
        // reused. Particle 5 has the same draw but another colour. After the colours shift by one
        // in the third step, 5 and 6 become the equal pair instead.
        for (size_t i : {6u, 7u})
            s.p.randomSeed[i] = s.p.randomSeed[5]; // equal draws too
        // The second step reuses the nodes after the template changed; the third after the
        // particles moved and changed colour; the fourth after the colour space changed.
        for (int step = 0; step < 4; ++step)
        {
            if (step == 1)
            {
                s.light->SetSpotAngle(75.0f);
                s.light->SetCullingMask(0x0F0Fu);
                s.light->SetRenderMode(kLightRenderImportant);
            }
            if (step == 2)
                for (size_t i = 0; i < 12; ++i)
                {
                    s.p.position[0][i] += 0.5f;
                    s.p.position[2][i] -= static_cast<float>(i) * 0.25f;
                    s.p.color[i] = colors[(i + 1) % 6];
                }
            if (step == 3)
                s_Space = 1 - c.colorSpace;
            s.Step();
            const std::vector<const ParticleLightNode*> nodes = s.Active();
            ASSERT_EQ(nodes.size(), 12u);
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                const ParticleLightNode& n = *nodes[i];
                const Vector3f at(s.p.position[0][i], s.p.position[1][i], s.p.position[2][i]);
                // Positions are compared without tolerance: in world space the particle's position
                // must reach the matrix unchanged.
                EXPECT_EQ(n.lightToWorld.GetPosition(), at) << c.type << " step " << step << " particle " << i;
                if (c.type == kLightPoint)
                {
                    // A point light's matrices must be pure translations to the last bit. The byte
                    // comparison also tells -0 from 0, which matters as y is 0 here and gets
                    // negated for the world-to-light side.
                    Matrix4x4f toWorld, toLight;
                    toWorld.SetTranslate(at);
                    toLight.SetTranslate(-at);
                    EXPECT_TRUE(std::memcmp(&n.lightToWorld, &toWorld, sizeof(toWorld)) == 0 &&
                                std::memcmp(&n.worldToLight, &toLight, sizeof(toLight)) == 0)
                        << "step " << step << " particle " << i;
                }
                SharedLightData fresh(n);
                // The reference is derived with the case's own intensity setting and the current
                // s_Space, so in the fourth step it uses the flipped space. Nodes that kept terms
                // from the old space would differ.
                fresh.Precalc(c.linearIntensity, s_Space);
                const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
                const LightShaderRecord& a = n.shaderRecord;
                const LightShaderRecord& b = fresh.shaderRecord;
                EXPECT_TRUE(same(n.finalColor, fresh.finalColor)) << c.type << " step " << step << " particle " << i;
                EXPECT_TRUE(same(a.color, b.color) && same(a.position, b.position) && same(a.direction, b.direction))
                    << c.type << " particle " << i;
                EXPECT_TRUE(same(a.range, b.range) && same(a.attenuation, b.attenuation) &&
                            same(a.spotTerm, b.spotTerm) && a.type == b.type)
                    << c.type << " particle " << i;
                EXPECT_TRUE(same(n.spotCotangent, fresh.spotCotangent) &&
                            same(n.spotInverseCosine, fresh.spotInverseCosine) && same(n.areaRange, fresh.areaRange))
                    << c.type << " particle " << i;
            }
            // The template is edited before the second step and stays so, hence only step 0
            // expects the old values. The first and last nodes are looked at, as a template change
            // must reach the whole set and not just the node handled first.
            EXPECT_EQ(nodes[0]->m_SpotAngle, step == 0 ? 40.0f : 75.0f) << c.type;
            EXPECT_EQ(nodes[11]->m_CullingMask, step == 0 ? 0xFFFFFFFFu : 0x0F0Fu) << c.type;
            EXPECT_EQ(nodes[11]->m_RenderMode, step == 0 ? kLightRenderAuto : kLightRenderImportant) << c.type;
            // In the first two steps particles 0 and 1 are both white, so only their random draws
            // can set the intensities apart.
            EXPECT_NE(nodes[0]->m_Intensity, nodes[1]->m_Intensity) << "the draws differ";
        }
    }
}

TEST(LightsModule, OnlyParticlesChosenAtBirthAndATemplateThatIsALightGiveLights)
{
    LitParticles s(kLightPoint, 6);
    // Clearing particles 1 and 3 leaves 0, 2, 4 and 5, which stand at x = -5, -3, -1 and 0.
    for (size_t i : {1u, 3u})
        s.p.lightBits.set(i, false);
    s.Step();
    std::vector<float> xs;
    for (const ParticleLightNode* n : s.Active())
        xs.push_back(n->GetPosition().x);
    EXPECT_EQ(xs, (std::vector<float>{-5.0f, -3.0f, -1.0f, 0.0f}));

    // Stored data naming another object: no template, every light off, one warning per system.
    GameObject* plain = MakeGameObject("Plain", true);
    // The ID belongs to a Transform, so it resolves to a live object of the wrong type, which is a
    // different case from an ID that finds nothing. The warning names the game object the
    // component sits on.
    s.M().light.SetInstanceID(plain->QueryComponent<Transform>()->GetInstanceID());
    ConsoleCapture console;
    s.Step();
    s.Step();
    EXPECT_TRUE(s.Active().empty());
    EXPECT_EQ(s.M().GetTemplateLightData(), nullptr);
    const std::string text = console.Text();
    EXPECT_NE(text.find("Particle light template 'Plain' is not a Light"), std::string::npos) << text;
    // The first and last finds agree only if the name occurs once in the whole output, so a second
    // warning from the second step would break this.
    EXPECT_EQ(text.find("Plain"), text.rfind("Plain")) << "once per system: " << text;
    DestroyGameObjectTree(plain);
}

TEST(LightsModule, NodesComeBackFromThePoolUnlessTheRenderPipelineStillHoldsThem)
{
    LitParticles s(kLightPoint, 3);
    s.Step();
    // The node count covers pooled and active nodes alike, so it grows only when a node is made
    // and does not drop when lights are switched off.
    EXPECT_EQ(s.M().GetNodeCount(), 3u);
    s.Step();
    EXPECT_EQ(s.M().GetNodeCount(), 3u) << "the warm pool makes no node";
    // The pipeline holds one node: the next step leaves it alone and makes another.
    ParticleLightNode* held = const_cast<ParticleLightNode*>(s.Active()[1]);
    // The extra reference is what marks the node as in use elsewhere. Three lights are needed but
    // only two nodes are free, so a fourth is made; once the hold is released, four nodes are
    // enough for the next step and none is added.
    held->Retain();
    s.Step();
    EXPECT_EQ(s.M().GetNodeCount(), 4u);
    for (const ParticleLightNode* n : s.Active())
        EXPECT_NE(n, held);
    held->Release();
    s.Step();
    EXPECT_EQ(s.M().GetNodeCount(), 4u);
    // Switched off: every node is pooled, none active; a held node outlives the module's release.
    s.M().DeactivateLights();
    EXPECT_TRUE(s.Active().empty());
    s.Step();
    held = const_cast<ParticleLightNode*>(s.Active()[0]);
    held->Retain();
    // Release gives up the module's own reference, leaving only the test's, so the count falls to
    // 1 and the Release that follows is the last. Until then the node must stay valid without its
    // module.
    s.M().Release();
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

TEST(LightsModule, EachNodeHasAnInstanceIDOfItsOwnThatNoObjectHolds)
{
    // The renderer keys a light's cached shadow map by that ID: shadowed particle lights sharing
    // the template's would all sample the first one's map.
    LitParticles s(kLightSpot, 3);
    s.light->OnAfterLoad(1); // as loaded: its record names it
    s.light->SetShadowType(2);
    s.Step();
    // The template's record has to carry a real ID first. Nodes take their data from it, so this
    // makes the checks below able to notice a node that merely kept the template's ID.
    ASSERT_EQ(s.M().GetTemplateLightData()->ownerInstanceID, s.light->GetInstanceID());
    std::vector<int32_t> ids;
    ShadowMapCache cache;
    for (const ParticleLightNode* n : s.Active())
    {
        EXPECT_EQ(n->m_Shadows.m_Type, 2);
        EXPECT_NE(n->ownerInstanceID, 0);
        EXPECT_NE(n->ownerInstanceID, s.light->GetInstanceID());
        EXPECT_EQ(InstanceIDToObjectNoLoad(n->ownerInstanceID), nullptr);
        ids.push_back(n->ownerInstanceID);
        ShadowReceiverData shadow;
        shadow.light = n;
        EXPECT_TRUE(cache.Insert(n->ownerInstanceID, shadow)) << "a map of its own";
    }
    // The lookups run after all the inserts, so an entry overwritten by a later light with the
    // same ID would be found out here.
    for (const ParticleLightNode* n : s.Active())
    {
        const ShadowReceiverData* cached = cache.Find(n->ownerInstanceID);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->light, n);
    }

    // A node back from the pool keeps its ID; one made while the pipeline holds another gets a new one.
    s.Step();
    std::vector<int32_t> again;
    for (const ParticleLightNode* n : s.Active())
        again.push_back(n->ownerInstanceID);
    // The same IDs in the same order show that the pool hands its nodes back to the particles in
    // the order they had before.
    EXPECT_EQ(again, ids);
    ParticleLightNode* held = const_cast<ParticleLightNode*>(s.Active()[1]);
    held->Retain();
    s.Step();
    const std::vector<const ParticleLightNode*> active = s.Active();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0]->ownerInstanceID, ids[0]);
    // With node 1 held, the pool offers nodes 0 and 2, which go to the first two particles, and
    // the third gets a new node. Its ID must not be that of the held node, under which a shadow
    // map may still be cached.
    EXPECT_EQ(active[1]->ownerInstanceID, ids[2]);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), active[2]->ownerInstanceID), ids.end());
    EXPECT_NE(active[2]->ownerInstanceID, 0);
    EXPECT_EQ(InstanceIDToObjectNoLoad(active[2]->ownerInstanceID), nullptr);
    held->Release();
}

TEST(LightsModule, ANonFiniteLightIsWarnedAboutOnceNamingItsSystemNotOncePerNameLessNode)
{
    LitParticles s(kLightSpot, 3);
    GameObject* sparks = MakeGameObject("Sparks", true);
    // The nodes have IDs that resolve to no object, so a warning can only name its source through
    // the system the module is resolved for.
    s.systemID = ::AddComponent<ParticleSystem>(sparks)->GetInstanceID();
    s.light->SetShadowType(2);
    for (size_t i = 0; i < 3; ++i)
        s.p.size[0][i] = std::numeric_limits<float>::quiet_NaN(); // the range follows the size
    // Both once-only histories are emptied before capturing, or an earlier test that raised the
    // same warning would leave nothing to count here.
    ClearLogMessageOnceHistory();
    ResetShadowInputWarnings();
    ConsoleCapture console;
    for (int step = 0; step < 2; ++step)
    {
        s.Step();
        ASSERT_EQ(s.Active().size(), 3u);
        for (const ParticleLightNode* n : s.Active())
        {
            EXPECT_FALSE(IsDeferredLightDrawable(*n));
            EXPECT_FALSE(CheckShadowInputsFinite(*n, 50.0f));
        }
    }
    EXPECT_EQ(console.Count("A particle light of 'Sparks' has a range"), 1u) << console.Text();
    EXPECT_EQ(console.Count("A particle light of 'Sparks' casts no shadow"), 1u) << console.Text();
    // Two steps with three nodes each run both checks six times, yet the output holds one message
    // about the range and one about the shadow. The total of 2 rules out further messages worded
    // without the system's name.
    EXPECT_EQ(console.Count("not a finite number"), 2u) << console.Text();
    s.M().Release();
    DestroyGameObjectTree(sparks);
    // Cleared again so that the warnings raised here do not silence those of later tests.
    ResetShadowInputWarnings();
}

TEST(LightsModule, CullingTakesAtMostMaxLightsOfTheAskedTypeInParticleOrder)
{
    const struct
    {
        // A limit of 3 takes the first three particles, at x = -5, -4 and -3, and a limit of 0
        // takes none. A template gives lights only when its own type is asked for, and a
        // directional one gives none even then.
        int32_t templateType, askedType, maxLights;
        uint32_t cullingMask;
        std::vector<float> xs;
    } cases[] = {
        {kLightPoint, kLightPoint, 3, 0xFFFFFFFFu, {-5, -4, -3}},
        {kLightPoint, kLightPoint, 20, 0xFFFFFFFFu, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}},
        {kLightPoint, kLightPoint, 0, 0xFFFFFFFFu, {}},
        {kLightPoint, kLightSpot, 20, 0xFFFFFFFFu, {}},
        {kLightSpot, kLightSpot, 2, 0xFFFFFFFFu, {-5, -4}},
        {kLightDirectional, kLightDirectional, 20, 0xFFFFFFFFu, {}},
        {kLightPoint, kLightPoint, 20, 0u, {}}, // the camera sees none of the light's layers
    };
    for (const auto& c : cases)
    {
        LitParticles s(c.templateType, 10);
        s.M().maxLights = c.maxLights;
        s.Step();
        LightCullingSetup setup = FrontCameraLightCulling();
        setup.cullingMask = c.cullingMask;
        // Declared after the particles, so it is destroyed first and its records drop their
        // references before the module releases its nodes.
        ActiveLights out;
        int count = 0;
        s.M().AddVisibleLights(setup, out, count, c.askedType);
        std::vector<float> xs;
        for (const ActiveLight& l : out.lights)
        {
            xs.push_back(l.position.x);
            EXPECT_TRUE(l.onScreen);
            // One reference is the module's and the other the record's, so the light stays alive
            // for rendering even if the module lets it go.
            EXPECT_EQ(l.light->GetRefCount(), 2) << "the record holds its own reference";
        }
        EXPECT_EQ(xs, c.xs) << c.templateType << " " << c.maxLights;
        EXPECT_EQ(count, static_cast<int>(c.xs.size()));
    }
    // A light behind the camera is culled; its slot goes to the next.
    LitParticles s(kLightPoint, 3);
    s.p.position[2][0] = -50.0f;
    // The limit counts the lights that pass culling, not the particles looked at. Particle 0 is
    // behind the camera and uses up no place, so the two records are those at x = -4 and -3.
    s.M().maxLights = 2;
    s.Step();
    ActiveLights out;
    int count = 0;
    s.M().AddVisibleLights(FrontCameraLightCulling(), out, count, kLightPoint);
    ASSERT_EQ(out.lights.size(), 2u);
    EXPECT_EQ(out.lights[0].position.x, -4.0f);
}
