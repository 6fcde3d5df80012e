/*
 * Checks how a shape module loads, validates and resets its settings, how it bounds its particles,
 * and where emission puts particles and points their velocities. ShapeParticles supplies arrays in
 * a known start state, and ShapeCall passes them to Emit together with playback and emission state
 * that a test can keep across calls. OldShape writes records in an earlier layout, which
 * LoadOldShape reads back into the real module. Emission is random in many shapes, so those tests
 * check properties such as distance or face count instead of fixed positions. For the moving sweep
 * modes, UpdatePhases has to run before Emit, because emission reads the phase it advances.
 */
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{
// Lies far outside the positions and velocities these tests produce, so an exact comparison tells
// an unwritten slot from a written one.
constexpr float kSentinel = 99.0f;

// count particles at the origin with velocity (0, 0, 1); every slot of the capacity past them
// holds the sentinel, so a write past the padded block shows.
struct ShapeParticles
{
    // Slots below oldCount also get the sentinel. They stand for particles that exist already and
    // that an emission starting at oldCount must leave alone.
    explicit ShapeParticles(size_t n, size_t oldCount = 0)
    {
        // The padded block ends at n + 3 at the latest, so asking for n + 4 leaves at least one
        // sentinel slot after it. For n = 13 the block ends at 16 and 17 slots are asked for.
        p.Reserve(ParticleArrays::RoundCapacity(n + 4));
        // Raises the count to the capacity so that the loop below also fills the slots past n. The
        // Resize(n) at the end restores the real count, and the tests rely on it leaving the
        // filled values in place.
        p.Resize(p.Capacity());
        for (size_t i = 0; i < p.Count(); ++i)
            for (int a = 0; a < 3; ++a)
            {
                // Rounds n up to a multiple of four: n = 13 gives 16. With oldCount = 8, slots 8
                // to 15 are live and the rest hold the sentinel.
                const bool live = i >= oldCount && i < ((n + 3) & ~size_t(3));
                p.position[a][i] = live ? 0.0f : kSentinel;
                p.velocity[a][i] = live ? (a == 2 ? 1.0f : 0.0f) : kSentinel;
            }
        p.Resize(n);
    }
    // Reads through data() because tests also look at slots at or past Count(), up to the
    // capacity.
    float Position(int a, size_t i) const { return p.position[a].data()[i]; }
    float Velocity(int a, size_t i) const { return p.velocity[a].data()[i]; }
    float OffsetLength(size_t i) const
    {
        return std::sqrt(Position(0, i) * Position(0, i) + Position(1, i) * Position(1, i) +
                         Position(2, i) * Position(2, i));
    }
    ParticleArrays p;
};

// Keeps the playback and emission state between calls, so a test can change stepFraction or carry
// and have later calls see it.
struct ShapeCall
{
    ParticlePlaybackState state;
    EmissionState emission;
    // Emits into the slots from first to the end of the count. first must not exceed Count(),
    // since the unsigned subtraction would wrap; a count of 13 with first = 8 gives 5 new
    // particles.
    void Emit(ShapeModule& shape, ShapeParticles& particles, size_t first = 0)
    {
        shape.Emit(state, particles.p, emission, Matrix4x4f::identity, first, true, particles.p.Count() - first);
    }
};

// The angle in degrees of a particle on the xy circle, in [0, 360).
float CircleDegrees(const ShapeParticles& particles, size_t i)
{
    // atan2 gives radians from -pi to pi, and the factor is 180 / pi.
    float d = std::atan2(particles.Position(1, i), particles.Position(0, i)) * 57.2957795f;
    // The limit is slightly below 0 so that rounding noise at angle 0 stays near 0 instead of
    // jumping to almost 360: -90 becomes 270, while -0.001 is returned as it is.
    if (d < -0.01f)
        d += 360.0f;
    return d;
}

// Sets the type and leaves the other fields at their defaults. Several tests depend on these, such
// as the radius of 1 behind the expected rim and segment positions.
ShapeModule MakeShape(ShapeType type)
{
    ShapeModule shape;
    shape.type = static_cast<int32_t>(type);
    return shape;
}

// The stored form of versions 2 and 3: plain floats for the radius and the arc.
struct OldShape
{
    int version = 3;
    // Each flag drops its field from the bytes and from the type tree alike, because both are
    // produced by the same Transfer. That gives a record in which the field does not exist.
    bool storeArc = true, storeRandomDirection = false;
    bool enabled = true;
    int32_t type = 0;
    float radius = 2.0f, arc = 90.0f;
    bool randomDirection = true;
    // Gives the same type name under which the records are written and read as the real module.
    static const char* GetTypeString() { return "ShapeModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(enabled, "enabled");
        t.Align();
        t.Transfer(type, "type");
        t.Transfer(radius, "radius");
        if (storeArc)
            t.Transfer(arc, "arc");
        if (storeRandomDirection)
            t.Transfer(randomDirection, "randomDirection");
        t.Align();
    }
};

// Writes the old layout, then reads it into a real module with the old type tree describing the
// bytes.
ShapeModule LoadOldShape(OldShape& old)
{
    const std::vector<uint8_t> bytes = WriteStoredRecord(old, "ShapeModule");
    const TypeTree tree = StoredTypeTree(old, "ShapeModule");
    ShapeModule shape;
    // The mode and amount are preset to values the stored data does not hold. Afterwards a test
    // can tell whether loading overwrote a field or kept it: the mode must become 0, and the
    // amount stays 0.5 for version 3 but changes for version 2.
    shape.radius.mode = 2;
    shape.randomDirectionAmount = 0.5f;
    ReadStoredRecord(bytes, shape, "ShapeModule", StoredReadKind::Tolerant, &tree, 0);
    return shape;
}
} // namespace

TEST(ShapeModuleSettings, OldVersionsAndChecks)
{
    OldShape v3;
    ShapeModule loaded = LoadOldShape(v3);
    EXPECT_EQ(loaded.radius.value, 2.0f);
    // A plain stored radius carries a value and nothing else, so the other parts must come back as
    // fixed values: mode 0 in place of the preset 2, no spread, and a constant speed of 1.
    EXPECT_EQ(loaded.radius.mode, 0);
    EXPECT_EQ(loaded.radius.spread, 0.0f);
    EXPECT_EQ(loaded.radius.speed.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(loaded.radius.speed.scalar, 1.0f);
    EXPECT_EQ(loaded.arc.value, 90.0f);
    EXPECT_EQ(loaded.randomDirectionAmount, 0.5f) << "version 3 keeps the amount";
    // With no arc in the record, loading must end with a full circle.
    v3.storeArc = false;
    EXPECT_EQ(LoadOldShape(v3).arc.value, 360.0f);

    OldShape v2;
    v2.version = 2;
    // In version 2 the amount comes from the stored bool. True gives 1, and a missing bool gives
    // 0, so the preset 0.5 survives in neither case.
    v2.storeRandomDirection = true;
    EXPECT_EQ(LoadOldShape(v2).randomDirectionAmount, 1.0f);
    v2.storeRandomDirection = false;
    EXPECT_EQ(LoadOldShape(v2).randomDirectionAmount, 0.0f);

    // The current version round-trips.
    ShapeModule current;
    current.type = 12;
    current.radius.value = 3.0f;
    current.radius.mode = 3;
    current.arc.spread = 0.5f;
    current.alignToDirection = true;
    current.sphericalDirectionAmount = 0.25f;
    const std::vector<uint8_t> bytes = WriteStoredRecord(current, "ShapeModule");
    // A separate module receives the data, and the Stream read is given no type tree, so the bytes
    // must match the current layout.
    ShapeModule back;
    ReadStoredRecord(bytes, back, "ShapeModule", StoredReadKind::Stream);
    EXPECT_EQ(back.type, 12);
    EXPECT_EQ(back.radius.value, 3.0f);
    EXPECT_EQ(back.radius.mode, 3);
    EXPECT_EQ(back.arc.spread, 0.5f);
    EXPECT_TRUE(back.alignToDirection);
    EXPECT_EQ(back.sphericalDirectionAmount, 0.25f);

    struct Case
    {
        int32_t type, placement;
        float angle, radius, arc, boxX;
        int32_t wantType, wantPlacement;
        float wantAngle, wantRadius, wantArc, wantBoxX;
    };
    // NaN compares unequal to everything, itself included, so the EXPECT_EQ checks below pass only
    // if Validate has replaced it with a real number.
    const float nan = std::nanf("");
    // The first row mostly exceeds the upper limits: type 17 drops to 16, angle 120 to 90, arc 400
    // to 360, while radius 0 rises to 0.01. The second has values that are too low or NaN, and the
    // third is in range and must stay unchanged.
    const Case cases[] = {{17, 5, 120.0f, 0.0f, 400.0f, -1.0f, 16, 2, 90.0f, 0.01f, 360.0f, 0.0f},
                          {-3, -1, -10.0f, nan, -5.0f, nan, 0, 0, 0.0f, 0.01f, 0.0f, 0.0f},
                          {7, 1, 45.0f, 2.0f, 180.0f, 3.0f, 7, 1, 45.0f, 2.0f, 180.0f, 3.0f}};
    for (const Case& c : cases)
    {
        ShapeModule s;
        s.type = c.type;
        s.placementMode = c.placement;
        s.angle = c.angle;
        s.radius.value = c.radius;
        s.arc.value = c.arc;
        s.boxX = c.boxX;
        // These two are out of range in each row, so 2 must drop to 1 and -1 must rise to 0
        // whatever the other fields hold.
        s.arc.spread = 2.0f;
        s.randomDirectionAmount = -1.0f;
        s.Validate();
        EXPECT_EQ(s.type, c.wantType);
        EXPECT_EQ(s.placementMode, c.wantPlacement);
        EXPECT_EQ(s.angle, c.wantAngle);
        EXPECT_EQ(s.radius.value, c.wantRadius);
        EXPECT_EQ(s.arc.value, c.wantArc);
        EXPECT_EQ(s.boxX, c.wantBoxX);
        EXPECT_EQ(s.arc.spread, 1.0f);
        EXPECT_EQ(s.randomDirectionAmount, 0.0f);
    }

    // The type, the flag and the phase are first moved away from their reset values, so the checks
    // fail if Reset skips one of them.
    ShapeModule reset = MakeShape(ShapeType::Disc);
    reset.enabled = false;
    reset.arcPhase = 3.0f;
    reset.Reset();
    EXPECT_TRUE(reset.enabled);
    EXPECT_EQ(reset.GetType(), ShapeType::ConeBase);
    EXPECT_EQ(reset.arcPhase, 0.0f);
}

TEST(ShapeModuleSettings, CalculateBounds)
{
    ShapeModule box = MakeShape(ShapeType::BoxVolume);
    box.boxX = 2.0f;
    box.boxY = 4.0f;
    box.boxZ = 6.0f;
    float b[6] = {0, 0, 0, 0, 0, 0};
    box.CalculateBounds(b, Vector3f(1, 1, 1), 0.0f, 10.0f);
    // The order is minimum x, y, z and then maximum x, y, z. Half sizes are 1, 2 and 3, and the
    // travel of 0 to 10 runs along +z, so the upper z is 3 + 10 = 13 while the lower stays at -3.
    const float want[6] = {-1, -2, -3, 1, 2, 13};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(b[k], want[k]) << k;

    // A cone's random direction keeps the cone's direction box and the travel's sign.
    ShapeModule cone = MakeShape(ShapeType::ConeBase);
    cone.angle = 0.0f;
    cone.randomDirectionAmount = 0.5f;
    float c[6] = {0, 0, 0, 0, 0, 0};
    // Radius 1 scaled by 2 gives x = -2. At angle 0 the direction is straight along z, so the
    // travel of -5 to 0 moves z alone. Bounding every direction would have widened x and pushed
    // the upper z above 0.
    cone.CalculateBounds(c, Vector3f(2, 2, 2), -5.0f, 0.0f);
    EXPECT_EQ(c[0], -2.0f);
    EXPECT_EQ(c[2], -5.0f);
    EXPECT_EQ(c[5], 0.0f);
    // Any other shape with a random direction bounds every direction, travel made positive.
    ShapeModule sphere = MakeShape(ShapeType::HemisphereSurface);
    sphere.randomDirectionAmount = 0.5f;
    float s[6] = {0, 0, 0, 0, 0, 0};
    // The travel of -5 to 1 counts as a distance of 5, which can go either way along z.
    sphere.CalculateBounds(s, Vector3f(1, 1, 1), -5.0f, 1.0f);
    EXPECT_EQ(s[2], -5.0f);
    EXPECT_EQ(s[5], 5.0f);
}

TEST(ShapeModuleEmission, BlocksFromTheFirstNewIndexWriteOnlyTheirSlots)
{
    ShapeModule shape = MakeShape(ShapeType::SphereSurface);
    ShapeParticles particles(13, 8);
    // Copied before emission so that the expected number of draws can be replayed from the same
    // start.
    RandomGenerator4 expected = shape.random;
    ShapeCall call;
    call.Emit(shape, particles, 8);
    // Two blocks (8 to 11 and 12 to 15) of two draws each.
    uint32_t scratch[4];
    // A call to Next produces four lanes at once, so two blocks of two draws make four calls.
    // Equal generator words afterwards show that emission drew exactly this often; a draw too many
    // or too few would shift later random values.
    for (int i = 0; i < 4; ++i)
        expected.Next(scratch);
    EXPECT_EQ(std::vector<uint32_t>(shape.random.w, shape.random.w + 4),
              std::vector<uint32_t>(expected.w, expected.w + 4));
    for (size_t i = 0; i < particles.p.Capacity(); ++i)
    {
        const bool written = i >= 8 && i < 16;
        // Compares two truths: slots 8 to 15 must have changed and the others must not. Slots 13
        // to 15 lie past the count of 13 but belong to the last block, so they are written as
        // well.
        EXPECT_EQ(particles.Position(0, i) == kSentinel, !written) << i;
    }
}

TEST(ShapeModuleEmission, SpheresHemispheresAndBoxes)
{
    ShapeCall call;
    ShapeModule surface = MakeShape(ShapeType::SphereSurface);
    surface.radius.value = 2.0f;
    ShapeParticles a(400);
    call.Emit(surface, a);
    for (size_t i = 0; i < 400; ++i)
    {
        ASSERT_NEAR(a.OffsetLength(i), 2.0f, 1e-4f);
        // The start velocity has length 1, so the new velocity equals the unit direction, which on
        // a sphere of radius 2 is the offset divided by 2.
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(a.Velocity(k, i), a.Position(k, i) / 2.0f, 1e-4f);
    }

    ShapeModule volume = MakeShape(ShapeType::SphereVolume);
    volume.radius.value = 3.0f;
    ShapeParticles b(10000);
    call.Emit(volume, b);
    float nearest = 1e9f, farthest = 0.0f;
    for (size_t i = 0; i < 10000; ++i)
    {
        nearest = std::min(nearest, b.OffsetLength(i));
        farthest = std::max(farthest, b.OffsetLength(i));
    }
    // Volume offsets keep a gap around the centre: at radius 3 none may be nearer than about
    // 0.513. The next check wants one below 0.9, so the volume must really be filled towards the
    // gap, which is why so many particles are emitted.
    EXPECT_GE(nearest, 0.171f * 3.0f - 1e-3f);
    EXPECT_LT(nearest, 0.3f * 3.0f);
    EXPECT_LE(farthest, 3.0f + 3e-3f);

    for (ShapeType type : {ShapeType::HemisphereVolume, ShapeType::HemisphereSurface})
    {
        ShapeModule hemi = MakeShape(type);
        ShapeParticles h(200);
        call.Emit(hemi, h);
        for (size_t i = 0; i < 200; ++i)
            ASSERT_GE(h.Position(2, i), 0.0f);
    }

    // Faces: BoxVolume none for certain, BoxSurface exactly one, BoxEdges exactly two.
    const std::pair<ShapeType, int> boxes[] = {{ShapeType::BoxSurface, 1}, {ShapeType::BoxEdges, 2}};
    for (const auto& [type, faces] : boxes)
    {
        ShapeModule box = MakeShape(type);
        box.boxX = 2.0f;
        box.boxY = 4.0f;
        box.boxZ = 6.0f;
        ShapeParticles q(300);
        call.Emit(box, q);
        // Half of each box size. All three are exact as floats, so a coordinate on a face can be
        // compared with ==.
        const float halves[3] = {1.0f, 2.0f, 3.0f};
        for (size_t i = 0; i < 300; ++i)
        {
            int onFace = 0;
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_LE(std::fabs(q.Position(k, i)), halves[k]);
                // Counts the axes on which the particle touches a face. An offset of (1, 2, 0.4)
                // touches two and so lies on an edge, while (1, 0.5, 0.4) touches one.
                onFace += std::fabs(q.Position(k, i)) == halves[k] ? 1 : 0;
            }
            ASSERT_EQ(onFace, faces) << i;
            ASSERT_EQ(q.Velocity(2, i), 1.0f) << "box directions are +z";
        }
    }
}

TEST(ShapeModuleEmission, ConesDirectionsAndBlends)
{
    ShapeCall call;
    ShapeModule cone = MakeShape(ShapeType::ConeBase);
    // At 90 degrees the directions lie flat in the base plane, so z velocity vanishes. The offsets
    // stay in that plane too and keep a gap of about 0.0707 around the centre.
    cone.angle = 90.0f;
    ShapeParticles sideways(200);
    call.Emit(cone, sideways);
    for (size_t i = 0; i < 200; ++i)
    {
        ASSERT_NEAR(sideways.Velocity(2, i), 0.0f, 1e-5f);
        ASSERT_GE(sideways.OffsetLength(i), 0.0707f - 1e-4f);
        ASSERT_EQ(sideways.Position(2, i), 0.0f);
    }
    cone.angle = 0.0f;
    ShapeParticles straight(100);
    call.Emit(cone, straight);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_NEAR(straight.Velocity(2, i), 1.0f, 1e-5f);

    // The spherical blend with a box: every direction from the centre to the offset.
    ShapeModule box = MakeShape(ShapeType::BoxVolume);
    // An amount of 1 replaces the box's usual +z direction completely. The start speed is 1, so
    // the velocity must equal the normalised offset.
    box.sphericalDirectionAmount = 1.0f;
    ShapeParticles out(100);
    call.Emit(box, out);
    for (size_t i = 0; i < 100; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(out.Velocity(k, i), out.Position(k, i) / out.OffsetLength(i), 1e-4f);

    // Cone volume offsets stay inside the cone up to its length.
    ShapeModule volume = MakeShape(ShapeType::ConeVolume);
    volume.angle = 30.0f;
    volume.length = 4.0f;
    ShapeParticles inside(200);
    call.Emit(volume, inside);
    for (size_t i = 0; i < 200; ++i)
    {
        ASSERT_GE(inside.Position(2, i), 0.0f);
        ASSERT_LE(inside.Position(2, i), 4.0f + 1e-4f);
    }
}

TEST(ShapeModuleEmission, SweepModes)
{
    ShapeCall call;
    // Random with spread 0.25 over the full circle: the four quarter angles.
    ShapeModule rim = MakeShape(ShapeType::DiscRim);
    // The spread snaps the random position to steps of a quarter of the arc, and 400 particles
    // give each of the four steps ample chance to appear.
    rim.arc.spread = 0.25f;
    ShapeParticles quarters(400);
    call.Emit(rim, quarters);
    std::set<int> seen;
    for (size_t i = 0; i < 400; ++i)
    {
        const float d = CircleDegrees(quarters, i);
        // Rounds to the nearest quarter turn. Truncating would turn 89.999 into 0 instead of 90.
        const int nearest = static_cast<int>(std::lround(d / 90.0f)) * 90;
        ASSERT_NEAR(d, static_cast<float>(nearest), 0.01f);
        seen.insert(nearest % 360);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 90, 180, 270}));

    struct Spread
    {
        ShapeType type;
        float arc;
        size_t count;
        std::vector<float> want;
    };
    // On a full circle the two ends coincide, so four particles are 360 / 4 = 90 apart. On a half
    // circle both ends are used, giving 180 / 3 = 60. A single particle leaves no gaps to divide
    // by and must land on 0.
    const Spread spreads[] = {{ShapeType::DiscRim, 360.0f, 4, {0, 90, 180, 270}},
                              {ShapeType::DiscRim, 180.0f, 4, {0, 60, 120, 180}},
                              {ShapeType::DiscRim, 180.0f, 1, {0}}};
    for (const Spread& s : spreads)
    {
        ShapeModule burst = MakeShape(s.type);
        burst.arc.value = s.arc;
        burst.arc.mode = static_cast<int32_t>(MultiModeParameterMode::BurstSpread);
        ShapeParticles b(s.count);
        call.Emit(burst, b);
        for (size_t i = 0; i < s.count; ++i)
            EXPECT_NEAR(CircleDegrees(b, i), s.want[i], 0.01f) << s.arc << " " << i;
    }
    ShapeModule segment = MakeShape(ShapeType::Segment);
    // A segment sweeps along its radius instead of an arc. Three particles over -1 to 1 land on
    // -1, 0 and 1, all pointing along +y.
    segment.radius.mode = static_cast<int32_t>(MultiModeParameterMode::BurstSpread);
    ShapeParticles line(3);
    call.Emit(segment, line);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(line.Position(0, i), static_cast<float>(i) - 1.0f, 1e-5f);
        EXPECT_NEAR(line.Velocity(1, i), 1.0f, 1e-5f);
    }

    // Loop at one turn per second, steps of 0.25 s: a quarter per step, back at 0 after four.
    ParticleSystemSettings settings;
    ShapeModule loop = MakeShape(ShapeType::DiscRim);
    loop.arc.mode = static_cast<int32_t>(MultiModeParameterMode::Loop);
    const float wantAfter[4] = {90.0f, 180.0f, 270.0f, 0.0f};
    for (int step = 0; step < 4; ++step)
    {
        // The phase advances before the emission, so the first particle is already at 90 degrees
        // and not at 0.
        loop.UpdatePhases(settings, call.state, 0.25f);
        ShapeParticles one(1);
        call.Emit(loop, one);
        EXPECT_NEAR(std::fmod(CircleDegrees(one, 0), 360.0f), wantAfter[step], 0.05f) << step;
    }
    // The phase itself is not wrapped: four steps of 0.25 leave it at 1, although the emitted
    // angle is back at 0. Quarters are exact in binary, so == is enough.
    EXPECT_EQ(loop.arcPhase, 1.0f);
    // Particles born during one step spread over its sweep, the latest (fraction 0) at its end.
    call.emission.stepFraction = 0.25f;
    call.emission.carry = 0.0f;
    loop.UpdatePhases(settings, call.state, 0.25f);
    ShapeParticles spread(4);
    call.Emit(loop, spread);
    // The step sweeps a quarter turn, and particle i was born i * 0.25 of a step before its end.
    // The angles are therefore 90, 67.5, 45 and 22.5.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(CircleDegrees(spread, i), 90.0f - 22.5f * static_cast<float>(i), 0.05f) << i;

    // PingPong over half a circle rises to just under 180 and falls back, never reaching it.
    call.emission = EmissionState();
    ShapeModule pingPong = MakeShape(ShapeType::DiscRim);
    pingPong.arc.value = 180.0f;
    pingPong.arc.mode = static_cast<int32_t>(MultiModeParameterMode::PingPong);
    float highest = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        // 200 steps of 0.0125 s cover 2.5 s in small moves, so the sweep passes close to its top,
        // where the strict limit below matters.
        pingPong.UpdatePhases(settings, call.state, 0.0125f);
        ShapeParticles one(1);
        call.Emit(pingPong, one);
        const float d = CircleDegrees(one, 0);
        ASSERT_LT(d, 180.0f) << step;
        highest = std::max(highest, d);
    }
    EXPECT_GT(highest, 170.0f);

    // A zero range gives 0 in every mode.
    for (int mode = 0; mode < 4; ++mode)
    {
        ShapeModule zero = MakeShape(ShapeType::DiscRim);
        zero.arc.value = 0.0f;
        zero.arc.mode = mode;
        zero.UpdatePhases(settings, call.state, 0.3f);
        ShapeParticles z(4);
        call.Emit(zero, z);
        for (size_t i = 0; i < 4; ++i)
        {
            // Angle 0 on a rim of radius 1 is the point (1, 0). A NaN from dividing by the zero
            // range would fail these checks as well.
            EXPECT_NEAR(z.Position(0, i), 1.0f, 1e-5f) << mode;
            EXPECT_NEAR(z.Position(1, i), 0.0f, 1e-5f) << mode;
        }
    }
}

TEST(ShapeModuleEmission, FinalStepDirectionsRotationAndAxis)
{
    ShapeModule shape;
    ShapeParticles particles(4);
    // The rotation and axis arrays are switched on before the loop indexes them and before the
    // final step writes to them.
    particles.p.Enable3DRotation();
    particles.p.EnableAxisOfRotation();
    for (size_t i = 0; i < 4; ++i)
    {
        // A speed of 3 shows that the final step changes the direction but keeps the length of the
        // start velocity.
        particles.p.velocity[2][i] = 3.0f;
        particles.p.rotation[0][i] = particles.p.rotation[1][i] = 0.0f;
    }
    shape.alignToDirection = true;
    // Lane 0 a zero direction (becomes +x), the others +z with a zero offset.
    float4 p[3] = {float4(0.0f), float4(0.0f), float4(0.0f)};
    float4 d[3] = {float4(0.0f), float4(0.0f), float4(0.0f, 1.0f, 1.0f, 1.0f)};
    const Matrix4x4f& identity = Matrix4x4f::identity;
    // Calls the final step directly, so the directions are the ones given above and not random
    // ones.
    shape.ApplyShape4(identity, Vector3f(1, 1, 1), particles.p, 0, p, d, 0.0f, true);
    EXPECT_NEAR(particles.Velocity(0, 0), 3.0f, 1e-5f);
    EXPECT_NEAR(particles.Velocity(2, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(particles.p.rotation[1][0], 1.5707964f, 1e-5f); // +x: yaw pi/2
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_NEAR(particles.Velocity(2, i), 3.0f, 1e-5f);
        EXPECT_NEAR(particles.p.rotation[0][i], 0.0f, 1e-5f);
        EXPECT_NEAR(particles.p.rotation[1][i], 3.1415927f, 1e-5f);
        EXPECT_EQ(particles.p.axisOfRotation[0][i], 0.0f);
        EXPECT_EQ(particles.p.axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(particles.p.axisOfRotation[2][i], 0.0f);
    }
    // A zero start velocity stays zero whatever the direction.
    ShapeParticles still(4);
    for (size_t i = 0; i < 4; ++i)
        still.p.velocity[2][i] = 0.0f;
    ShapeCall call;
    ShapeModule sphere = MakeShape(ShapeType::SphereVolume);
    // The new velocity is a direction times the start speed, so speed 0 must give exactly 0. A NaN
    // from normalising a zero vector would fail the comparison.
    call.Emit(sphere, still);
    for (size_t i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(still.Velocity(k, i), 0.0f);
    // Mesh shapes without mesh data leave the particles as they were.
    ShapeModule mesh = MakeShape(ShapeType::MeshAsset);
    ShapeParticles untouched(4);
    call.Emit(mesh, untouched);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(untouched.Position(0, i), 0.0f);
        EXPECT_EQ(untouched.Velocity(2, i), 1.0f);
    }
}
