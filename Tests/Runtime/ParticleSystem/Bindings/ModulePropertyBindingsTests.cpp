/*
 * Drives particle module properties by path, the way an animation binding does: a path is hashed
 * to a key, the key is resolved to a table entry, and floats are read or written through that
 * entry. The tests cover the table itself, then the conversion rules for flags and integers, and
 * finally that a write reaches the intended field and leaves its neighbours alone. Expected values
 * are checked by reading back through the binding, by looking at the module fields directly, or
 * both.
 */
#include "Runtime/ParticleSystem/Bindings/ModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>

namespace
{
struct BoundSystem
{
    // Members are initialised in declaration order, so the object must be declared before the
    // component that is added to it.
    GameObject* go = MakeGameObject("Bound", true);
    ParticleSystem* ps = AddComponent<ParticleSystem>(go);
    ParticleSystemPropertyBinding binding;
    ~BoundSystem() { DestroyGameObjectTree(go); }

    // The registry entry of a path as the animation system keeps it (-1 when it does not bind).
    int Bind(const char* path, const void** type = nullptr) const
    {
        uint32_t attribute = 0;
        if (!binding.GenerateBinding(path, false, attribute))
            return -1;
        int entry = -1;
        // The entry comes back through the reference argument, while the return value is the type
        // reported for the property.
        const void* valueType = binding.GetValueType(attribute, false, entry);
        if (type != nullptr)
            *type = valueType;
        return entry;
    }
    float Get(const char* path) const { return binding.GetFloatValue(ps, Bind(path)); }
    void Set(const char* path, float value) const { binding.SetFloatValue(ps, Bind(path), value); }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(ParticleModulePropertyBindings, EveryPathBindsOnceInATableSortedBySignedHash)
{
    BoundSystem s;
    const ParticleModulePropertyList* const* lists = GetParticleModulePropertyLists();
    // The set drops duplicates, so its size equals the number of paths only if no two paths share
    // a hash.
    std::set<uint32_t> keys;
    int total = 0;
    for (int l = 0; l < kParticleModulePropertyListCount; ++l)
        for (int i = 0; i < lists[l]->Count(); ++i, ++total)
        {
            const char* path = lists[l]->Property(i).path;
            keys.insert(ParticleSystemPropertyBinding::KeyOf(path));
            EXPECT_GE(s.Bind(path), 0) << path;
        }
    EXPECT_EQ(total, 228);
    EXPECT_EQ(keys.size(), 228u) << "distinct hashes";
    ASSERT_EQ(s.binding.Count(), 228u);
    // The binding maps keys to entries but not back, so each step scans all keys for the owners of
    // two neighbouring entries. The order is that of signed values: a key of 0x80000000 or above
    // counts as negative and comes before 0.
    for (int e = 1; e < 228; ++e)
    {
        uint32_t before = 0, after = 0;
        // Entry e's key, through the binding the animation system sees.
        for (uint32_t key : keys)
        {
            int entry = -1;
            s.binding.GetValueType(key, false, entry);
            if (entry == e - 1)
                before = key;
            if (entry == e)
                after = key;
        }
        EXPECT_LT(static_cast<int32_t>(before), static_cast<int32_t>(after)) << e;
    }
    // No ninth burst, no module prefix on the main settings, no bare curve path.
    for (const char* path : {"EmissionModule.m_Bursts.Array.data[8].minCount", "InitialModule.looping",
                             "InitialModule.startLifetime", "", "EmissionModule.rateOverTime.scalarx"})
        EXPECT_EQ(s.Bind(path), -1) << path;
    EXPECT_GE(s.Bind("looping"), 0);
    // A kept hash the table lacks: no type, reads 0 and ignores writes; so does an entry past the end.
    int entry = 7;
    // An unknown key is reported by a null type, not by an error.
    EXPECT_EQ(s.binding.GetValueType(ParticleSystemPropertyBinding::KeyOf("NoSuch.path"), false, entry), nullptr);
    // Valid entries run from 0 to 227, so 228 is the first one past the end.
    EXPECT_EQ(s.binding.GetFloatValue(s.ps, 228), 0.0f);
    s.binding.SetFloatValue(s.ps, 228, 5.0f);
    // An index a module does not have.
    EXPECT_EQ(lists[0]->GetFloatValue(*s.ps, 6), 0.0f);
    lists[0]->SetFloatValue(*s.ps, -1, 5.0f);
}

TEST(ParticleModulePropertyBindings, FlagsSetOutsideTheThresholdAndReportTheirType)
{
    BoundSystem s;
    // Two rules are in play. Threshold flags are set only when the magnitude exceeds 0.001, so
    // 0.0005 clears, -0.002 sets, and NaN clears because its comparisons are false. Non-zero flags
    // are set by anything that differs from 0, so 0.0005 sets, and so does NaN.
    const struct
    {
        const char* path;
        float value;
        bool set;
    } cases[] = {
        {"LightsModule.useParticleColor", 0.0005f, false},
        {"LightsModule.useParticleColor", 0.002f, true},
        {"LightsModule.sizeAffectsRange", -0.002f, true},
        {"LightsModule.alphaAffectsIntensity", 0.001f, false}, // the threshold itself clears
        {"looping", -0.0005f, false},
        {"TriggerModule.enabled", kNaN, false},
        {"NoiseModule.damping", 0.0005f, true}, // the non-zero rule
        {"NoiseModule.damping", kNaN, true},
        {"NoiseModule.damping", 0.0f, false},
        {"CollisionModule.collidesWithDynamic", 0.5f, true},
        {"CollisionModule.collidesWithDynamic", 0.0f, false},
    };
    for (const auto& c : cases)
    {
        // Starting from the opposite state makes a write that does nothing fail the check.
        s.Set(c.path, c.set ? 0.0f : 1.0f);
        s.Set(c.path, c.value);
        EXPECT_EQ(s.Get(c.path), c.set ? 1.0f : 0.0f) << c.path << " " << c.value;
    }
    const void* type = nullptr;
    s.Bind("LightsModule.useParticleColor", &type);
    EXPECT_EQ(type, TypeOf<bool>());
    s.Bind("CollisionModule.collidesWithDynamic", &type);
    EXPECT_EQ(type, TypeOf<float>()) << "read as a flag, reported as a float";
    // The lights' switches reach the module's fields (the table's last writes).
    LightsModule& lights = s.ps->GetModules().lightsModule;
    EXPECT_TRUE(lights.color);
    EXPECT_TRUE(lights.range);
    EXPECT_FALSE(lights.intensity);
}

TEST(ParticleModulePropertyBindings, IntegersTruncateAndSaturateBeforeTheCast)
{
    BoundSystem s;
    const char* const minCount = "EmissionModule.m_Bursts.Array.data[0].minCount";
    const char* const cycles = "EmissionModule.m_Bursts.Array.data[7].cycleCount";
    const char* const burstCount = "EmissionModule.m_BurstCount";
    const char* const material = "ShapeModule.m_MeshMaterialIndex";
    const struct
    {
        const char* path;
        float value;
        // A double holds the integer limits exactly, which a float cannot.
        double stored;
    } cases[] = {
        {minCount, -3.0f, 0.0},
        {minCount, 2.9f, 2.0},
        {minCount, kNaN, 0.0},
        {minCount, -kInf, 0.0},
        {minCount, 16777216.0f, 16777216.0}, // exact up to 2^24
        {minCount, 16777215.0f, 16777215.0},
        {minCount, 3.0e9f, 3.0e9}, // beyond the signed range, kept as unsigned
        {cycles, kInf, 4294967295.0},
        {burstCount, -1.5f, -1.0},
        {burstCount, kNaN, 0.0},
        {burstCount, kInf, 2147483647.0},
        {burstCount, -kInf, -2147483648.0},
        {material, 7.99f, 7.0},
        {material, -7.99f, -7.0},
    };
    // The comma expression writes first and then reads back. The read returns a float, so the
    // expected value is rounded the same way: a stored 4294967295 reads as 4294967296.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<double>((s.Set(c.path, c.value), s.Get(c.path))), static_cast<double>(float(c.stored)))
            << c.path << " " << c.value;
    EmissionModule& emission = s.ps->GetModules().emissionModule;
    // The field is a signed int that carries unsigned bits. The last minCount case wrote
    // 3000000000, which appears here as -1294967296.
    EXPECT_EQ(emission.bursts[0].minCount, static_cast<int32_t>(3000000000u));
    // A count written outside the eight slots is kept, but every use clamps it.
    s.Set(burstCount, -1.0f);
    // The raw field keeps -1 and only GetBurstCount brings it into range, so code that walks the
    // bursts must use the getter.
    EXPECT_EQ(emission.m_BurstCount, -1);
    EXPECT_EQ(emission.GetBurstCount(), 0);
    s.Set(burstCount, 100.0f);
    EXPECT_EQ(emission.GetBurstCount(), EmissionModule::kMaxBursts);
    // These are the floats next to the limits, 2^32 - 256 and -(2^31 - 128). They still fit, so
    // saturation must leave them unchanged.
    EXPECT_EQ(ParticlePropertyToUnsigned(4294967040.0f), 4294967040u);
    EXPECT_EQ(ParticlePropertyToSigned(-2147483520.0f), -2147483520);
}

TEST(ParticleModulePropertyBindings, ChannelsCurvesAndFloatsWriteOnlyTheirField)
{
    BoundSystem s;
    ParticleModuleSet& m = s.ps->GetModules();
    // One colour channel.
    m.colorModule.gradient.maxColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    // Kept to show that writing the alpha of maxColor does not touch minColor.
    const float minAlpha = m.colorModule.gradient.minColor.a;
    s.Set("ColorModule.gradient.maxColor.a", 2.5f);
    const ColorRGBAf c = m.colorModule.gradient.maxColor;
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.g, 0.2f);
    EXPECT_EQ(c.b, 0.3f);
    EXPECT_EQ(c.a, 2.5f) << "stored unclamped";
    EXPECT_EQ(s.Get("ColorModule.gradient.maxColor.a"), 2.5f);
    EXPECT_EQ(m.colorModule.gradient.minColor.a, minAlpha);

    // A scalar on a curve the polynomial form cannot hold clears the flag; one it can sets it.
    MinMaxCurve& size = m.initialModule.startSize;
    size.Reset(MinMaxCurveMode::Curve, 1.0f);
    Keyframe keys[4] = {};
    const float times[4] = {0.0f, 0.3f, 0.6f, 1.0f}, values[4] = {1.0f, 3.0f, 0.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
    {
        keys[i].time = times[i];
        keys[i].value = values[i];
    }
    size.EnsureMaxCurve().Assign(keys, keys + 4);
    // Set by hand so that the scalar write has something to clear. The write has to re-evaluate
    // the flag, or it would stay true for a curve whose four keys do not fit the polynomial form.
    size.SetPolynomialReady(true);
    s.Set("InitialModule.startSize.scalar", 4.0f);
    EXPECT_FALSE(size.IsPolynomialReady());
    EXPECT_EQ(s.Get("InitialModule.startSize.scalar"), 4.0f);
    MinMaxCurve& rate = m.emissionModule.rateOverTime;
    rate.Reset(MinMaxCurveMode::Curve, 1.0f);
    // The reverse case: the flag starts false on a curve that does fit, and the write must turn it
    // on.
    rate.SetPolynomialReady(false);
    s.Set("EmissionModule.rateOverTime.scalar", 100.0f);
    EXPECT_TRUE(rate.IsPolynomialReady());
    EXPECT_EQ(rate.scalar, 100.0f);

    // Main settings, multi-mode parameters and vector halves reach their fields; floats unchanged.
    s.Set("simulationSpeed", -2.0f);
    EXPECT_EQ(s.ps->GetSettings().simulationSpeed, -2.0f);
    // A path without a ".scalar" suffix can still address a curve parameter; the value lands in
    // its scalar, as it does for the clamp magnitude below.
    s.Set("startDelay", 1.5f);
    EXPECT_EQ(s.ps->GetSettings().startDelay.scalar, 1.5f);
    s.Set("ShapeModule.arc.spread", 0.25f);
    EXPECT_EQ(m.shapeModule.arc.spread, 0.25f);
    s.Set("ColorBySpeedModule.range.y", kNaN);
    // NaN passes through unchanged, and it needs isnan because it never compares equal to itself.
    EXPECT_TRUE(std::isnan(m.colorBySpeedModule.range.y));
    s.Set("CustomDataModule.vector1_3.scalar", 3.0f);
    // The path's two numbers are the vector and the component, so vector1_3 is vector[1][3]. In
    // the same way, z in the next path is curves[2].
    EXPECT_EQ(m.customDataModule.vector[1][3].scalar, 3.0f);
    s.Set("SizeBySpeedModule.z.scalar", 0.5f);
    EXPECT_EQ(m.sizeBySpeedModule.curves[2].scalar, 0.5f);
    s.Set("ClampVelocityModule.magnitude", 6.0f);
    EXPECT_EQ(m.clampVelocityModule.magnitude.scalar, 6.0f);
}
