/*
 * Checks that a structure-of-arrays particle store keeps its parallel arrays in step while
 * attributes are switched on, the count grows, records go to and from script form, and references
 * are dropped. Fill writes known values into the arrays that exist without any switch, and tests
 * then compare single elements with hand-computed results. Attributes are enabled both before and
 * after particles exist, since either order has to end with arrays of the current count. The
 * conversions take a count and a first index, so they are also started away from particle 0.
 */
#include "Runtime/ParticleSystem/ParticleArrays.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// n particles with distinct values in every always-present array.
void Fill(ParticleArrays& p, size_t n)
{
    // Resize has to come first, because the loop writes by index. Optional arrays that are enabled
    // get their size here too, but their values are left to the store.
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float f = static_cast<float>(i) + 1.0f;
        for (int a = 0; a < 3; ++a)
        {
            // The component number is added so that swapped axes show up: particle 1 has f = 2 and
            // gets the position 20, 21, 22.
            p.position[a][i] = f * 10.0f + a;
            p.velocity[a][i] = f * 20.0f + a;
            p.animatedVelocity[a][i] = f * 30.0f + a;
        }
        p.rotation[2][i] = f * 0.5f;
        p.size[0][i] = f * 2.0f;
        p.color[i] = 0x11223300u + static_cast<uint32_t>(i);
        p.randomSeed[i] = 1000u + static_cast<uint32_t>(i);
        // An age of 25 percent with an inverse lifetime of 0.5 means a 2 s lifetime with 1.5 s
        // left, which the script record test expects.
        p.agePercent[i] = 25.0f;
        p.invStartLifetime[i] = 0.5f;
    }
}

bool Aligned(const void* p)
{
    // The low four address bits are 0 on a 16-byte boundary. A null pointer passes as well, so
    // callers use this on arrays that hold at least one particle.
    return (reinterpret_cast<uintptr_t>(p) & 15u) == 0;
}
} // namespace

TEST(ParticleArrays, EnablingAttributesAfterParticlesExist)
{
    ParticleArrays p;
    Fill(p, 5);
    EXPECT_EQ(p.rotation[0].size(), 0u) << "only z rotation without a 3D rotation user";
    // Only z exists at this point, so angular velocity follows the 2D rotation. Enable3DRotation
    // then has to add x and y to both attributes for the five particles already there.
    p.EnableAngularVelocity();
    EXPECT_EQ(p.angularVelocity[2].size(), 5u);
    EXPECT_EQ(p.angularVelocity[0].size(), 0u);
    p.Enable3DRotation();
    for (int a = 0; a < 2; ++a)
    {
        ASSERT_EQ(p.rotation[a].size(), 5u) << a;
        ASSERT_EQ(p.angularVelocity[a].size(), 5u) << a;
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(p.rotation[a][i], 0.0f);
            EXPECT_EQ(p.angularVelocity[a][i], 0.0f);
        }
    }
    // Particle 3 was filled with f = 4, so its z rotation is 4 * 0.5 = 2.
    EXPECT_EQ(p.rotation[2][3], 2.0f) << "z keeps its values";

    p.Enable3DSize();
    for (size_t i = 0; i < 5; ++i)
    {
        // The new size axes start as copies of x, not as 0, so a uniformly sized particle looks
        // the same after the switch to 3D.
        EXPECT_EQ(p.size[1][i], p.size[0][i]);
        EXPECT_EQ(p.size[2][i], p.size[0][i]);
    }
    p.EnableAxisOfRotation();
    p.EnableCustomData(1);
    for (size_t i = 0; i < 5; ++i)
    {
        // The default axis is y: 1 in that component and 0 in the sum of the other two.
        EXPECT_EQ(p.axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(p.axisOfRotation[0][i] + p.axisOfRotation[2][i], 0.0f);
        EXPECT_EQ(p.customData[1][3][i], 0.0f);
    }
    EXPECT_FALSE(p.hasCustomData[0]);
    // Asking for five accumulators is cut to two, and the arrays are sized for the particles that
    // already exist.
    p.SetSubEmitterAccumulatorCount(5);
    EXPECT_EQ(p.subEmitterAccumulatorCount, 2) << "at most two accumulators";
    EXPECT_EQ(p.subEmitterAccumulators[1].size(), 5u);

    // Growing again sizes every enabled array, and the new custom data entries are 0.
    p.Resize(40);
    EXPECT_EQ(p.size[2].size(), 40u);
    EXPECT_EQ(p.angularVelocity[0].size(), 40u);
    EXPECT_EQ(p.customData[1][0][39], 0.0f);
}

TEST(ParticleArrays, CapacitiesAreMultiplesOf32AndDataIs16ByteAligned)
{
    ParticleArrays p;
    p.EnableAxisOfRotation();
    p.EnableEmitterVelocity();
    p.EnableAngularVelocity();
    p.Enable3DRotation();
    p.Enable3DSize();
    p.EnableCustomData(0);
    p.SetSubEmitterAccumulatorCount(2);
    // The counts lie on both sides of a capacity step and include sizes that are no multiple of
    // four. For n = 33 the second check asks for room for (33 + 3) / 4 * 4 = 36 particles.
    for (size_t n : {1u, 31u, 33u, 100u, 1000u})
    {
        p.Resize(n);
        EXPECT_EQ(p.Capacity() % ParticleArrays::kCapacityGranularity, 0u) << n;
        EXPECT_GE(p.Capacity(), (n + 3) / 4 * 4) << "whole groups of four can be written";
        // One component is sampled from each float attribute, optional ones included, as a single
        // array left out of Resize would break the shared capacity.
        const ParticleFloatArray* arrays[] = {
            &p.position[2],       &p.velocity[1],      &p.animatedVelocity[0], &p.emitterVelocity[2],
            &p.axisOfRotation[1], &p.rotation[0],      &p.angularVelocity[1],  &p.size[2],
            &p.agePercent,        &p.invStartLifetime, &p.customData[0][3],    &p.subEmitterAccumulators[1]};
        for (const ParticleFloatArray* a : arrays)
        {
            EXPECT_TRUE(Aligned(a->data())) << n;
            // Capacity() speaks for the whole store, so no array may hold less than it promises;
            // otherwise a write of a full group of four at the tail would run past that array.
            EXPECT_GE(a->capacity(), p.Capacity()) << n;
            EXPECT_EQ(a->size(), n);
        }
        EXPECT_TRUE(Aligned(p.color.data()) && Aligned(p.randomSeed.data())) << n;
    }
}

TEST(ParticleArrays, ScriptRecordsRoundTrip)
{
    // Without optional arrays: defaults for the absent attributes, 2D values spread.
    {
        ParticleArrays p;
        Fill(p, 3);
        ScriptParticle out[3];
        p.ToScriptParticles(out, 3, 0);
        // Record 1 comes from f = 2: z rotation 2 * 0.5 = 1, start lifetime 1 / 0.5 = 2, remaining
        // (1 - 0.25) / 0.5 = 1.5.
        EXPECT_EQ(out[1].axisOfRotation.y, 1.0f);
        EXPECT_EQ(out[1].emitterVelocity.x, 0.0f);
        EXPECT_EQ(out[1].rotation.x, 0.0f);
        EXPECT_EQ(out[1].rotation.z, 1.0f);
        EXPECT_EQ(out[1].startSize.y, out[1].startSize.x);
        EXPECT_FLOAT_EQ(out[1].startLifetime, 2.0f);
        EXPECT_FLOAT_EQ(out[1].remainingLifetime, 1.5f);
        EXPECT_EQ(out[1].subEmitterAccumulators[1], 0.0f);
    }
    // Every attribute live: values written by script come back unchanged.
    ParticleArrays p;
    p.EnableAxisOfRotation();
    p.EnableEmitterVelocity();
    p.EnableAngularVelocity();
    p.Enable3DRotation();
    p.Enable3DSize();
    p.SetSubEmitterAccumulatorCount(2);
    p.SetTriggerInsideBits(true);
    Fill(p, 4);
    // Particle 2 lies in the range 1 to 2 that is written below, so its bit has to be cleared by
    // that write.
    p.triggerInsideBits.set(2, true);
    ScriptParticle in[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        const float f = k + 1.0f;
        in[k].position = Vector3f(f, 2 * f, 3 * f);
        in[k].velocity = Vector3f(-f, 0, f);
        in[k].animatedVelocity = Vector3f(0, f, 0);
        in[k].emitterVelocity = Vector3f(4, 5, 6);
        in[k].axisOfRotation = Vector3f(1, 0, 0);
        in[k].rotation = Vector3f(0.1f, 0.2f, 0.3f);
        in[k].angularVelocity = Vector3f(1, 2, 3);
        in[k].startSize = Vector3f(1, 2, 4);
        in[k].color = 0xFF0000FFu;
        in[k].randomSeed = 77u + k;
        in[k].startLifetime = 4.0f;
        in[k].remainingLifetime = 1.0f;
        in[k].subEmitterAccumulators[0] = 0.25f;
        in[k].subEmitterAccumulators[1] = 0.75f;
    }
    p.FromScriptParticles(in, 2, 1);
    // Age is the used share of the lifetime: (4 - 1) / 4 * 100 = 75, with 1 / 4 = 0.25 as the
    // inverse.
    EXPECT_FLOAT_EQ(p.agePercent[1], 75.0f);
    EXPECT_FLOAT_EQ(p.invStartLifetime[1], 0.25f);
    EXPECT_FALSE(p.triggerInsideBits.test(2)) << "a particle set by script is not inside a trigger";
    ScriptParticle out[2];
    p.ToScriptParticles(out, 2, 1);
    for (int k = 0; k < 2; ++k)
    {
        // The record is read as 30 consecutive 32-bit words, so this loop and the two skipped
        // indices depend on the field order of ScriptParticle.
        const float* a = reinterpret_cast<const float*>(&in[k]);
        const float* b = reinterpret_cast<const float*>(&out[k]);
        for (int w = 0; w < 30; ++w)
        {
            // As floats the seeds 77 and 78 are neighbouring tiny numbers, which EXPECT_FLOAT_EQ
            // would accept as equal. Integers therefore need an exact comparison.
            if (w == 24 || w == 25)
                continue; // the two integer words, compared below
            EXPECT_FLOAT_EQ(a[w], b[w]) << "particle " << k << " word " << w;
        }
        EXPECT_EQ(out[k].color, in[k].color);
        EXPECT_EQ(out[k].randomSeed, in[k].randomSeed);
    }
    // Start lifetime 0 or infinite: age 0, not NaN.
    for (float start : {0.0f, INFINITY})
    {
        // The plain formula would give (inf - 1) / inf, which is NaN, or (0 - 1) / 0, which is
        // minus infinity. Both lifetimes have to take the special branch instead.
        ScriptParticle s = in[0];
        s.startLifetime = start;
        p.FromScriptParticles(&s, 1, 0);
        EXPECT_EQ(p.agePercent[0], 0.0f) << start;
    }
}

// The conversions take the lifetimes four particles at a time and the rest one by one: both must
// give the bits of the one-particle forms, for the start lifetimes that take the special branch too.
TEST(ParticleArrays, LifetimeFormsAgreeInGroupsAndAlone)
{
    // Eleven values make two groups of four and a remainder of three, with ordinary and special
    // lifetimes mixed in the groups. Starting at particle 2 keeps the destination off a multiple
    // of four.
    const float starts[] = {4.0f, 0.0f, INFINITY, -INFINITY, NAN, -0.0f, 3.0f, 0.1f, 7.5f, 1e-30f, 2.0f};
    constexpr size_t kCount = sizeof(starts) / sizeof(starts[0]), kFirst = 2;
    // Bit patterns are compared because NaN never equals itself and -0 equals 0 as floats. The
    // copy through memcpy avoids reading a float through an integer pointer.
    const auto bits = [](float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    ParticleArrays p;
    Fill(p, kFirst + kCount);
    std::vector<ScriptParticle> in(kCount);
    for (size_t n = 0; n < kCount; ++n)
    {
        in[n].startLifetime = starts[n];
        in[n].remainingLifetime = 0.3f * static_cast<float>(n);
    }
    p.FromScriptParticles(in.data(), kCount, kFirst);
    for (size_t n = 0; n < kCount; ++n)
    {
        const float start = starts[n], remaining = in[n].remainingLifetime;
        // -0 equals 0 here and so gives age 0, while NaN fails both tests and goes through the
        // division. The order of operations matters, since another order could round differently
        // and change the bits.
        const float age = (start == 0.0f || std::isinf(start)) ? 0.0f : (start - remaining) / start * 100.0f;
        EXPECT_EQ(bits(p.agePercent[kFirst + n]), bits(age)) << "particle " << n;
        EXPECT_EQ(bits(p.invStartLifetime[kFirst + n]), bits(1.0f / start)) << "particle " << n;
    }
    // Ages 0, 9, up to 90 replace the converted ones, so the way back is tested with finite ages
    // even for special lifetimes. A start of 0 has an infinite inverse and yields 0 remaining.
    for (size_t n = 0; n < kCount; ++n)
        p.agePercent[kFirst + n] = 9.0f * static_cast<float>(n);
    std::vector<ScriptParticle> out(kCount);
    p.ToScriptParticles(out.data(), kCount, kFirst);
    for (size_t n = 0; n < kCount; ++n)
    {
        const float inv = p.invStartLifetime[kFirst + n], age = p.agePercent[kFirst + n];
        EXPECT_EQ(bits(out[n].remainingLifetime), bits((1.0f - age * 0.01f) / inv)) << "particle " << n;
        EXPECT_EQ(bits(out[n].startLifetime), bits(1.0f / inv)) << "particle " << n;
    }
}

TEST(ParticleArrays, CopyParticleTakesTrailsAndLightBitsButNotTriggerBits)
{
    ParticleArrays p;
    p.EnableLightBits();
    p.EnableTrails();
    p.SetTriggerInsideBits(true);
    Fill(p, 3);
    p.lightBits.set(0, true);
    p.triggerInsideBits.set(0, true);
    // Trail points lie in one flat array, with particle i starting at i * maxPoints. The stride is
    // read after Fill and has to be taken again whenever it changes.
    const uint32_t mp = p.trails.maxPoints;
    ASSERT_GE(mp, ParticleTrails::kMinAutomaticPoints);
    for (uint32_t k = 0; k < 3; ++k)
        p.trails.points[0 * mp + k].values[0] = 100.0f + k;
    p.trails.count[0] = 3;
    p.trails.head[0] = 2;
    // The destination comes first: particle 0 is copied over particle 2. Fill made the two differ,
    // so equal values prove the copy.
    p.CopyParticle(2, 0);
    EXPECT_EQ(p.position[1][2], p.position[1][0]);
    EXPECT_EQ(p.color[2], p.color[0]);
    EXPECT_TRUE(p.lightBits.test(2));
    EXPECT_FALSE(p.triggerInsideBits.test(2));
    EXPECT_EQ(p.trails.count[2], 3u);
    EXPECT_EQ(p.trails.points[2 * mp + 1].values[0], 101.0f);

    // A ring that wrapped moves to the front of the new rings on a change of points per particle.
    p.trails.start[1] = mp - 1;
    p.trails.count[1] = 2;
    p.trails.points[1 * mp + mp - 1].values[0] = 7.0f; // oldest
    p.trails.points[1 * mp + 0].values[0] = 8.0f;      // newest
    // Doubling the points changes the stride, so each ring has to be moved. mp still holds the old
    // value, hence mp * 2 in the indices below.
    p.trails.Reserve(p.trails.slotCapacity, mp * 2);
    EXPECT_EQ(p.trails.maxPoints, mp * 2);
    EXPECT_EQ(p.trails.start[1], 0u);
    EXPECT_EQ(p.trails.head[1], 1u);
    EXPECT_EQ(p.trails.points[1 * mp * 2 + 0].values[0], 7.0f);
    EXPECT_EQ(p.trails.points[1 * mp * 2 + 1].values[0], 8.0f);
    EXPECT_EQ(p.trails.points[2 * mp * 2 + 2].values[0], 102.0f);

    p.ClearTrails();
    EXPECT_EQ(p.trails.count[2], 0u);
    // An empty ring has its head in the last slot, one step before slot 0 in ring order.
    EXPECT_EQ(p.trails.head[2], mp * 2 - 1);
}

TEST(ParticleArrays, FindingTheNextSetBitVisitsExactlyTheSetBitsBelowTheEnd)
{
    ParticleBitSet bits;
    bits.resize(100);
    for (size_t i = 0; i < 100; ++i)
        bits.set(i, false);
    // The chosen bits sit at both sides of the 32-bit boundaries and at the very last position,
    // where a search by words could skip or repeat one.
    for (size_t i : {0u, 31u, 32u, 63u, 70u, 99u})
        bits.set(i, true);
    const struct
    {
        size_t from, end;
        std::vector<size_t> found;
    } cases[] = {
        {0, 100, {0, 31, 32, 63, 70, 99}},
        {1, 100, {31, 32, 63, 70, 99}},
        {33, 70, {63}}, // the end is not included
        {64, 99, {70}},
        {71, 99, {}},
        {100, 100, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<size_t> found;
        // FindNextSet returns the end when nothing is left, which stops the loop. After bit 99 the
        // search starts at 100 with end 100, so an empty range has to be accepted.
        for (size_t i = bits.FindNextSet(c.from, c.end); i < c.end; i = bits.FindNextSet(i + 1, c.end))
            found.push_back(i);
        EXPECT_EQ(found, c.found) << c.from << " to " << c.end;
        // With end 70 or 99 the bit at the end is itself set; it must still be treated as outside
        // the range.
        EXPECT_EQ(bits.FindNextSet(c.end, c.end), c.end);
    }
}

TEST(ParticleArrays, CollisionEventsEmptyWhenSwitchedOff)
{
    ParticleArrays p;
    p.SetCollisionEventsEnabled(true);
    // Only the size matters in this test, so the twelve events are never given contents or read.
    p.collisionEvents.resize_uninitialized(12);
    p.SetCollisionEventsEnabled(true);
    EXPECT_EQ(p.collisionEvents.size(), 12u) << "no change, nothing happens";
    p.SetCollisionEventsEnabled(false);
    EXPECT_EQ(p.collisionEvents.size(), 0u);
    EXPECT_GE(p.collisionEvents.capacity(), 12u) << "the storage stays";
    // Entries added while events are off survive switching on: only the change from on to off
    // empties the array.
    p.collisionEvents.resize_uninitialized(3);
    p.SetCollisionEventsEnabled(true);
    EXPECT_EQ(p.collisionEvents.size(), 3u);
}

TEST(ParticleArrays, OnlyTheLastReleaseFreesUnderConcurrentHolders)
{
    ParticleArrays p;
    constexpr int kThreads = 4, kRounds = 10000;
    // All 40000 references are taken before a thread starts, so together with the owner's own one
    // the count cannot reach zero while threads release.
    for (int i = 0; i < kThreads * kRounds; ++i)
        p.AddReference();
    std::atomic<int> lastSeen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                    if (p.Release())
                        lastSeen.fetch_add(1);
            });
    for (std::thread& t : threads)
        t.join();
    // The joins come first, so every release has been counted here. The next Release drops the
    // 40001st reference and is the only one to return true.
    EXPECT_EQ(lastSeen.load(), 0) << "the owner's reference remains";
    EXPECT_TRUE(p.Release());
}
