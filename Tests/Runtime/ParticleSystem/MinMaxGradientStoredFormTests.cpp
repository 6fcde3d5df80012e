/*
 * Checks how gradients with a mode are stored, loaded from an older layout, remapped and packed
 * for lookup. Small holder types write a value to bytes and a type tree, and the bytes are read
 * back into the current type by different kinds of reader. The older layout is a separate struct
 * with the current type's name, which lets the tolerant reader pair the two up. Tests that fill a
 * gradient set the mode first, since that creates the gradients they write to.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct GradientHolder
{
    MinMaxGradient value;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(value, "gradient"); }
};

// The version-1 layout: 8-bit colours.
struct GradientV1
{
    uint16_t minMaxState = 2;
    ColorRGBA32 minColor, maxColor;
    // When false, maxColor is left out of both the bytes and the type tree, which imitates data
    // saved without that field.
    bool storeMax = true;
    Gradient maxGradient, minGradient;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(minMaxState, "minMaxState");
        t.Align();
        t.Transfer(minColor, "minColor");
        if (storeMax)
            t.Transfer(maxColor, "maxColor");
        t.Transfer(maxGradient, "maxGradient");
        t.Transfer(minGradient, "minGradient");
    }
};
// The type string and the name "gradient" are the same as in GradientHolder, so data written here
// can be read there.
struct GradientV1Holder
{
    GradientV1 value;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(value, "gradient"); }
};

using Bytes = std::vector<uint8_t>;

template <typename In> GradientHolder LoadGradientTolerant(In& in)
{
    // Bytes and tree come from the same object, because storeMax changes the layout and a tree
    // that doesn't fit the bytes would misread them.
    const Bytes bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    GradientHolder out;
    ReadStoredRecord(bytes, out, "Holder", StoredReadKind::Tolerant, &tree);
    return out;
}

Gradient RedToBlue()
{
    Gradient g;
    const Gradient::ColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    g.SetColorKeys(keys, 2);
    return g;
}
} // namespace

TEST(MinMaxGradientStoredForm, RoundTripsTheGradientsOfItsMode)
{
    GradientHolder in;
    // Creates both gradients; the lines that follow write through their pointers.
    in.value.SetMode(static_cast<uint16_t>(MinMaxGradientMode::RandomBetweenGradients));
    *in.value.maxGradient = RedToBlue();
    in.value.minGradient->mode = 1;
    in.value.minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    const Bytes bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        GradientHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        ASSERT_EQ(out.value.GetMode(), MinMaxGradientMode::RandomBetweenGradients);
        ASSERT_NE(out.value.maxGradient, nullptr);
        ASSERT_NE(out.value.minGradient, nullptr);
        EXPECT_EQ(out.value.maxGradient->keys[0].r, 1.0f);
        EXPECT_EQ(out.value.maxGradient->keys[1].b, 1.0f);
        EXPECT_EQ(out.value.minGradient->mode, 1);
        EXPECT_EQ(out.value.minColor.g, 0.5f);
        // Writing the loaded value again has to give the same bytes, which also covers fields not
        // compared one by one.
        EXPECT_EQ(WriteStoredRecord(out, "Holder"), bytes);
    }
}

TEST(MinMaxGradientStoredForm, ModeChangeKeepsGradientsButWritesDefaults)
{
    GradientHolder in;
    in.value.SetMode(static_cast<uint16_t>(MinMaxGradientMode::RandomBetweenGradients));
    *in.value.maxGradient = RedToBlue();
    *in.value.minGradient = RedToBlue();
    GradientHolder loaded;
    // Loading gives the value both gradients, so the mode change below has something to keep.
    ReadStoredRecord(WriteStoredRecord(in, "Holder"), loaded, "Holder", StoredReadKind::Stream);
    // The pointers are kept to show that the mode change neither drops nor replaces the gradients.
    Gradient* const keptMax = loaded.value.maxGradient;
    Gradient* const keptMin = loaded.value.minGradient;
    loaded.value.SetMode(static_cast<uint16_t>(MinMaxGradientMode::OneColor));
    EXPECT_EQ(loaded.value.maxGradient, keptMax);
    EXPECT_EQ(loaded.value.minGradient, keptMin);
    // Key 0 is red, so its green is 0; a default gradient is white and would give 1.
    EXPECT_EQ(loaded.value.maxGradient->keys[0].g, 0.0f) << "the kept gradient is not reset";
    // In mode 0 the stored form holds two default gradients: the same bytes as a fresh value's.
    GradientHolder fresh;
    EXPECT_EQ(WriteStoredRecord(loaded, "Holder"), WriteStoredRecord(fresh, "Holder"));
    // Reset gives both colours white and every existing gradient the default.
    loaded.value.maxColor = ColorRGBAf(0, 0, 0, 0);
    loaded.value.Reset(MinMaxGradientMode::OneColor);
    EXPECT_EQ(loaded.value.maxColor.r, 1.0f);
    EXPECT_EQ(loaded.value.maxGradient->keys[0].g, 1.0f);
}

TEST(MinMaxGradientStoredForm, VersionOneColoursAndRepairedModes)
{
    {
        GradientV1Holder old;
        old.value.minColor = ColorRGBA32(0xFF, 0x00, 0x00, 0xFF); // stored word 0xFF0000FF
        old.value.maxColor = ColorRGBA32(0, 51, 102, 255);
        const GradientHolder s = LoadGradientTolerant(old);
        EXPECT_EQ(s.value.minColor.r, 1.0f);
        EXPECT_EQ(s.value.minColor.g, 0.0f);
        EXPECT_EQ(s.value.minColor.b, 0.0f);
        EXPECT_EQ(s.value.minColor.a, 1.0f);
        // Channels are divided by 255: 51 gives 0.2 and 102 gives 0.4.
        EXPECT_FLOAT_EQ(s.value.maxColor.g, 0.2f);
        EXPECT_FLOAT_EQ(s.value.maxColor.b, 0.4f);
    }
    {
        GradientV1Holder old;
        old.value.storeMax = false;
        const GradientHolder s = LoadGradientTolerant(old);
        EXPECT_EQ(s.value.maxColor.r, 1.0f) << "a colour missing from the data stays white";
        EXPECT_EQ(s.value.maxColor.a, 1.0f);
    }
    // A mode outside 0..4 reads as OneColor and keeps no gradient.
    for (uint16_t mode : {5, 7, 0xFFFF})
    {
        GradientV1Holder old;
        old.value.minMaxState = mode;
        const GradientHolder s = LoadGradientTolerant(old);
        EXPECT_EQ(s.value.GetMode(), MinMaxGradientMode::OneColor) << mode;
        EXPECT_EQ(s.value.maxGradient, nullptr) << mode;
    }
}

TEST(MinMaxGradientStoredForm, RemappingCreatesTheGradientsOfTheModeOnly)
{
    GradientHolder h;
    // Written straight to the field, because SetMode would already create the gradient that the
    // remapping pass is expected to create.
    h.value.minMaxState = static_cast<uint16_t>(MinMaxGradientMode::RandomFromGradient);
    class NoIDs : public GenerateIDFunctor
    {
      public:
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } ids;
    PPtrRemapper remap(ids, 0, true);
    remap.TransferRoot(h, "Holder");
    EXPECT_NE(h.value.maxGradient, nullptr);
    EXPECT_EQ(h.value.minGradient, nullptr);
}

TEST(MinMaxGradient, EvaluationCacheAndSpeedRange)
{
    MinMaxGradient g(MinMaxGradientMode::RandomBetweenGradients);
    *g.maxGradient = RedToBlue();
    // Max into the first half, min (the default white gradient) into the second.
    PackedGradient cache[2];
    // Fills the second entry with red to blue first, so finding white there proves that the cache
    // build wrote it.
    RedToBlue().BuildPackedForm(cache[1]);
    g.BuildEvaluationCache(cache);
    const ColorRGBA32 white(255, 255, 255, 255);
    for (float t : {0.0f, 1.0f})
    {
        EXPECT_EQ(LookupBlend(cache[0], t), RedToBlue().EvaluateColor32(t)) << t;
        EXPECT_EQ(LookupBlend(cache[1], t), white) << t;
    }
    // Colour modes leave the cache untouched.
    MinMaxGradient colors(MinMaxGradientMode::RandomBetweenColors);
    PackedGradient untouched[2];
    RedToBlue().BuildPackedForm(untouched[0]);
    // Both entries hold a known gradient beforehand, so a write to the first would show up as
    // another colour at time 0.
    untouched[1] = untouched[0];
    colors.BuildEvaluationCache(untouched);
    EXPECT_EQ(LookupBlend(untouched[0], 0.0f), RedToBlue().EvaluateColor32(0.0f));

    const auto [scale, offset] = RangeToScaleOffset(Vector2f(2.0f, 6.0f));
    // The range 2..6 is 4 wide, so the scale is 1/4 and the offset -2/4.
    EXPECT_EQ(scale, 0.25f);
    EXPECT_EQ(offset, -0.5f);
}
