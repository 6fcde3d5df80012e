// Where parameter values come from: draw sheet, global sheet, device built-ins, defaults; and the
// time built-ins.
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Makes a null device the global one for each test, so built-in look-ups read m_Device's values.
// m_Device is declared before m_Scope and therefore outlives it: the former device is back in
// place before this one is destroyed.
class ShaderPropertyLookupTest : public ::testing::Test
{
  protected:
    ShaderPropertyLookupTest() : m_Scope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()) {}

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_Scope;
    ShaderPropertySheet m_Draw{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
};

// Turns a name into the index that sheets and look-ups use as key.
int32_t ID(const char* name)
{
    return FastPropertyName(name).index;
}

TEST_F(ShaderPropertyLookupTest, SourcesInOrder)
{
    // Each sheet holds a different number, so the value found also tells which sheet answered: 1
    // for the draw sheet, 2 or 3 for the global one.
    m_Draw.SetVector(ID("_Both"), Vector4f(1, 1, 1, 1), 0);
    m_Global.SetVector(ID("_Both"), Vector4f(2, 2, 2, 2), 0);
    m_Global.SetVector(ID("_GlobalOnly"), Vector4f(3, 3, 3, 3), 0);
    const struct
    {
        int32_t id;
        uint8_t source;
        float x;
    } cases[] = {
        {ID("_Both"), kLookupDrawSheet, 1},        {ID("_GlobalOnly"), kLookupGlobalSheet, 3},
        {ID("_Time"), kLookupBuiltin, 0},          {-1, kLookupNoProperty, 0},
        {ID("_NeitherSheet"), kLookupNotFound, 0},
    };
    for (const auto& c : cases)
    {
        const PropertyLookup found = LookupVector(&m_Draw, &m_Global, c.id);
        EXPECT_EQ(c.source, found.source) << c.id;
        // Read without a null check on purpose: even a look-up that finds nothing, or is given id
        // -1, returns a pointer to zeros.
        EXPECT_FLOAT_EQ(c.x, static_cast<const float*>(found.value)[0]) << c.id;
    }
    const PropertyLookup missing = LookupVector(&m_Draw, &m_Global, ID("_NeitherSheet"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), *static_cast<const Vector4f*>(missing.value));
    // A missing property has no place in a sheet, which the offset -1 expresses.
    EXPECT_EQ(-1, missing.offset);
    // A float look-up of a built-in vector reads its first component.
    m_Device.GetBuiltinParamValues().vectors[FastPropertyName("_Time").BuiltinIndex()][0] = 7.0f;
    // Both sheets may be null; the look-up then goes on to the built-ins and defaults.
    EXPECT_FLOAT_EQ(7.0f, LookupFloatValue(nullptr, nullptr, ID("_Time")));
    // A missing matrix yields the identity, not zeros; elements 0 and 15 are the two ends of its
    // diagonal.
    const float* identity = static_cast<const float*>(LookupMatrix(nullptr, nullptr, ID("_NoMatrix")).value);
    EXPECT_FLOAT_EQ(1.0f, identity[0]);
    EXPECT_FLOAT_EQ(1.0f, identity[15]);
}

TEST_F(ShaderPropertyLookupTest, BuffersHoldingZeroFallThrough)
{
    // A buffer ID of 0 counts as unset. The draw sheet does have an entry for _Buf, yet the search
    // goes on and takes 12 from the global sheet.
    m_Draw.SetBuffer(ID("_Buf"), 0, 0);
    m_Global.SetBuffer(ID("_Buf"), 12, 0);
    const PropertyLookup found = LookupBuffer(&m_Draw, &m_Global, ID("_Buf"));
    EXPECT_EQ(kLookupGlobalSheet, found.source);
    EXPECT_EQ(12, *static_cast<const int32_t*>(found.value));
    EXPECT_EQ(kLookupNoProperty, LookupBuffer(&m_Draw, &m_Global, -1).source);
}

TEST_F(ShaderPropertyLookupTest, TexturesMatchTheirDimension)
{
    // ScopedGlobal sets the 2D default to 501 now and back to 0 when the test ends, so later tests
    // don't see it.
    const ScopedGlobal<int32_t> defaultTexture([](int32_t id) { SetDefaultTextureID(kTexDim2D, id); }, 501, 0);
    m_Draw.SetTextureID(ID("_Tex"), 77, kTexDimCube, 0);
    // A cube texture asked as 2D is not taken; without a global value the 2D default is.
    PropertyLookup found = LookupTexture(&m_Draw, &m_Global, ID("_Tex"), kTexDim2D);
    EXPECT_EQ(kLookupNotFound, found.source);
    EXPECT_EQ(501, static_cast<const TexturePropertyValue*>(found.value)->textureID);
    EXPECT_EQ(kLookupDrawSheet, LookupTexture(&m_Draw, &m_Global, ID("_Tex"), kTexDimCube).source);
    // kTexDimAny switches the dimension check off, so the cube texture is accepted.
    EXPECT_EQ(kLookupDrawSheet, LookupTexture(&m_Draw, &m_Global, ID("_Tex"), kTexDimAny).source);
    // The draw sheet's cube texture still doesn't match, but now the global sheet has a 2D one,
    // which comes before the default 501.
    m_Global.SetTextureID(ID("_Tex"), 88, kTexDim2D, 0);
    found = LookupTexture(&m_Draw, &m_Global, ID("_Tex"), kTexDim2D);
    EXPECT_EQ(kLookupGlobalSheet, found.source);
    EXPECT_EQ(88, static_cast<const TexturePropertyValue*>(found.value)->textureID);
}

TEST_F(ShaderPropertyLookupTest, EmptyTextureStandsForItsBuiltinDefault)
{
    const FastPropertyName white("white");
    ASSERT_TRUE(white.IsBuiltinTexture());
    // A built-in texture slot is a pair of ints: the texture ID, then its dimension.
    int32_t* slot = m_Device.GetBuiltinParamValues().textures[white.BuiltinIndex()];
    slot[0] = 900;
    slot[1] = kTexDim2D;
    const TexturePropertyDefault description{"white", kTexDim2D};
    // Declares the property with "white" as its default and assigns no texture, so the look-up
    // follows the default's name to the built-in slot filled above.
    m_Draw.AddTextureProperty(ID("_MainTex"), &description);
    const PropertyLookup found = LookupTexture(&m_Draw, nullptr, ID("_MainTex"), kTexDim2D);
    EXPECT_EQ(kLookupBuiltin, found.source);
    EXPECT_EQ(900, static_cast<const int32_t*>(found.value)[0]);
    // A binding of a value without texture binds its dimension's default.
    GfxTextureBinding binding{};
    {
        // The default 55 is in force only within this block. The checks come after it has been
        // reset to 0, so they also show that the binding copied the ID when it was made.
        const ScopedGlobal<int32_t> defaultTexture([](int32_t id) { SetDefaultTextureID(kTexDimCube, id); }, 55, 0);
        binding = MakeTextureBinding(TexturePropertyValue{0, kTexDimCube, 1, 0, -1, -1, -1, -1}, 3, 4);
    }
    EXPECT_EQ(55, binding.textureID);
    EXPECT_EQ(3, binding.unit);
    EXPECT_EQ(4, binding.sampler);
}

// A record of a fixed dimension takes any texture but reports one of another dimension; "any"
// and clearing report nothing.
TEST(TextureEnvironment, SettingATextureOfAnotherDimensionIsReported)
{
    // The property's name also appears in the expected messages, so the record must turn the index
    // back into text.
    const int32_t name = FastPropertyName("_EnvTex").index;
    const struct
    {
        int required, textureID, dimension;
        const char* message; // empty: none
    } cases[] = {
        {kTexDim2D, 5, kTexDim2D, ""},
        {kTexDim2D, 5, kTexDimCube,
         "Error assigning cubemap texture to 2D texture property '_EnvTex': Dimensions must match"},
        {kTexDim3D, 6, kTexDim2DArray,
         "Error assigning texarray texture to 3D texture property '_EnvTex': Dimensions must match"},
        {kTexDimAny, 7, kTexDim3D, ""},
        {kTexDim2D, 0, kTexDimNone, ""},
    };
    for (const auto& c : cases)
    {
        TextureEnvironment record(name, c.required);
        ConsoleCapture console;
        record.Set(c.textureID, c.dimension);
        // The assignment takes effect even when it is reported: in the second case a 2D record
        // ends up holding texture 5 as a cube, while its required dimension stays 2D.
        EXPECT_EQ(record.value.textureID, c.textureID);
        EXPECT_EQ(record.value.dimension, c.dimension);
        EXPECT_EQ(record.value.requiredDimension, c.required);
        // An empty message demands an empty console, so an unrelated report fails the case too.
        if (*c.message == 0)
            EXPECT_EQ(console.Text(), "") << c.required << " " << c.dimension;
        else
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
    }
}

// Missing textures bind the "default TexEnvs": one record per dimension code, each its own.
TEST_F(ShaderPropertyLookupTest, DefaultTexturesAreTheDefaultTexEnvRecords)
{
    const int32_t name = FastPropertyName("default TexEnvs").index;
    // Relies on the dimension codes being consecutive from kTexDimNone to kTexDimBuffer.
    for (int d = kTexDimNone; d <= kTexDimBuffer; ++d)
    {
        const TextureEnvironment& record = GetDefaultTexEnv(d);
        EXPECT_EQ(record.nameID, name) << d;
        EXPECT_EQ(record.value.dimension, d);
        EXPECT_EQ(&GetDefaultTextureValue(d), &record.value) << "look-ups hand out the record itself";
    }
    // Codes outside the range, below or above, share the kTexDimNone record instead of indexing
    // past the table.
    EXPECT_EQ(&GetDefaultTexEnv(-1), &GetDefaultTexEnv(kTexDimNone));
    EXPECT_EQ(&GetDefaultTexEnv(99), &GetDefaultTexEnv(kTexDimNone));
    {
        // Changing a default edits the record in place: its dimension is kept, and the look-up
        // below returns the address of that same record.
        const ScopedGlobal<int32_t> cube([](int32_t id) { SetDefaultTextureID(kTexDimCube, id); }, 9, 0);
        EXPECT_EQ(GetDefaultTexEnv(kTexDimCube).value.textureID, 9);
        EXPECT_EQ(GetDefaultTexEnv(kTexDimCube).value.dimension, kTexDimCube);
        const PropertyLookup found = LookupTexture(nullptr, nullptr, FastPropertyName("_Unset").index, kTexDimCube);
        EXPECT_EQ(found.value, &GetDefaultTexEnv(kTexDimCube).value);
    }
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCube).value.textureID, 0);
}

TEST_F(ShaderPropertyLookupTest, TimeBuiltins)
{
    // For t = 10, _Time holds t/20, t, 2t and 3t: 0.5, 10, 20 and 30.
    SetTimeBuiltins(10.0f);
    const float* time = static_cast<const float*>(LookupVector(nullptr, nullptr, ID("_Time")).value);
    EXPECT_FLOAT_EQ(0.5f, time[0]);
    EXPECT_FLOAT_EQ(10.0f, time[1]);
    EXPECT_FLOAT_EQ(20.0f, time[2]);
    EXPECT_FLOAT_EQ(30.0f, time[3]);
    const float* sinTime = static_cast<const float*>(LookupVector(nullptr, nullptr, ID("_SinTime")).value);
    // The last component of _SinTime is the sine of the unscaled time.
    EXPECT_FLOAT_EQ(std::sin(10.0f), sinTime[3]);
    const float* piTime = static_cast<const float*>(LookupVector(nullptr, nullptr, ID("_PiTime")).value);
    // Time wrapped at pi: 10 - 3 * 3.1415927 is about 0.5752.
    EXPECT_NEAR(std::fmod(10.0f, 3.1415927f), piTime[0], 1e-5f);
    // Without a time manager the delta times clamp to their lower end.
    const float* delta = static_cast<const float*>(LookupVector(nullptr, nullptr, ID("tarvo_DeltaTime")).value);
    // The second component is the reciprocal of the first: 1 / 0.005 = 200.
    EXPECT_FLOAT_EQ(0.005f, delta[0]);
    EXPECT_FLOAT_EQ(200.0f, delta[1]);
}
} // namespace
