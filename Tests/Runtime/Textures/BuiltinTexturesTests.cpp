// The engine's built-in textures: made once, their pixel rules, the per-dimension defaults and the
// device's built-in texture bindings.
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/PixelBlockTextures.h"
#include "TextureTestSupport.h"

namespace
{
// Checks the built-in textures against a recording device: each test creates the set, finds
// textures by name, and compares their CPU pixels, IDs and bindings with fixed expectations.
// Device capabilities steer which textures and formats are made, so a test changes them before it
// calls CreateBuiltinTextures. The set is shared global state, and creating it again while it
// exists makes nothing. The fixture therefore destroys it after each test, so that the next one
// starts from its own capabilities.
class BuiltinTexturesTest : public TextureTest
{
  protected:
    // A derived destructor runs before its base's, so the textures go while the device held by the
    // base fixture still exists.
    ~BuiltinTexturesTest() override { DestroyBuiltinTextures(); }

    // Returns the CPU bytes of a named built-in. Whatever is not a Texture2D is cast unchecked to
    // PixelBlockTexture, so pass only names of those two kinds. A missing name is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value; callers get null.
    const uint8_t* Pixels(const char* name)
    {
        Texture* texture = FindBuiltinTexture(name);
        EXPECT_NE(texture, nullptr) << name;
        if (texture == nullptr)
            return nullptr;
        if (texture->IsDerivedFrom<Texture2D>())
            return static_cast<Texture2D*>(texture)->GetCPUImage()->GetData();
        return static_cast<PixelBlockTexture*>(texture)->GetPixelData();
    }
};
} // namespace

TEST_F(BuiltinTexturesTest, MadeOnceWithTheirPixelRules)
{
    // Counted as a difference, so uploads recorded earlier do not matter.
    const size_t before = m_Device.uploads.size();
    CreateBuiltinTextures();
    const size_t made = m_Device.uploads.size() - before;
    EXPECT_EQ(made, 18u) << "12 2D, 2 cubes, 3 one-texel defaults and the 3D dither mask";
    CreateBuiltinTextures();
    EXPECT_EQ(m_Device.uploads.size() - before, made) << "a second call makes nothing";

    struct Solid
    {
        const char* name;
        uint8_t bytes[4];
    } solids[] = {{"TarvoNormalMap", {0x7F, 0x7F, 0xFF, 0x7F}},
                  {"TarvoWhite", {0xFF, 0xFF, 0xFF, 0xFF}},
                  {"TarvoBlack", {0, 0, 0, 0}},
                  {"TarvoRed", {0xFF, 0, 0, 0}},
                  {"TarvoGrey", {0x7F, 0x7F, 0x7F, 0x7F}},
                  {"TarvoDefault2D", {0x80, 0x80, 0x80, 0x80}}};
    for (const Solid& s : solids)
    {
        const uint8_t* p = Pixels(s.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(s.bytes, s.bytes + 4)) << s.name;
        // Bytes 60 to 63 are the sixteenth texel at 4 bytes each, which shows that the fill goes
        // beyond the first texel.
        EXPECT_EQ(std::vector<uint8_t>(p + 60, p + 64), std::vector<uint8_t>(s.bytes, s.bytes + 4)) << s.name;
    }

    // Attenuation: 16-bit where the device has the format; first texel the maximum, last 0.
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    ASSERT_EQ(attenuation->GetTextureFormat(), 9);
    const uint16_t* words = reinterpret_cast<const uint16_t*>(attenuation->GetCPUImage()->GetData());
    EXPECT_EQ(words[0], 65535);
    EXPECT_EQ(words[1023], 0);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);

    // Halo: centre near 255, corners 0.
    const uint8_t* halo = Pixels("TarvoHalo");
    // One byte per texel, 64 to a row: 32 * 64 + 32 = 2080 is row 32, column 32. An even side has
    // no exact middle texel, hence a bound of 250 and not 255.
    EXPECT_GE(halo[32 * 64 + 32], 250);
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[64 * 64 - 1], 0);

    const uint8_t* ramp = Pixels("TarvoGrayscaleRamp");
    // Byte 802 is the third byte of texel 200, and the ramp's value equals the texel's index.
    EXPECT_EQ(ramp[200 * 4 + 2], 200);

    // Dither layers of 16 bytes: layer 0 all 00, layer 15 all FF, layer 8 nine FF; 2D and 3D alike.
    for (const char* name : {"TarvoDitherMask2D", "TarvoDitherMask3D"})
    {
        const uint8_t* mask = Pixels(name);
        ASSERT_NE(mask, nullptr);
        int layer8 = 0;
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_EQ(mask[j], 0x00) << name;
            EXPECT_EQ(mask[15 * 16 + j], 0xFF) << name;
            // Only the number of FF bytes in layer 8 (bytes 128 to 143) is checked, not where they
            // lie.
            layer8 += mask[8 * 16 + j] == 0xFF;
        }
        EXPECT_EQ(layer8, 9) << name;
    }

    // Without the 16-bit format the tables are bytes.
    DestroyBuiltinTextures();
    // Takes effect only between the destroy and the next create, since creating over an existing
    // set would keep the 16-bit table.
    GetGraphicsCaps().supportsTextureFormat[9] = false;
    CreateBuiltinTextures();
    ASSERT_EQ(GetAttenuationTexture()->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(GetAttenuationTexture()->GetCPUImage()->GetData()[0], 255);
}

TEST_F(BuiltinTexturesTest, DefaultsAndBindings)
{
    CreateBuiltinTextures();
    struct Default
    {
        int dimension;
        const char* name;
    } defaults[] = {{1, "TarvoDefault2D"},   {2, "TarvoDefault2D"},      {3, "TarvoDefault3D"},
                    {4, "TarvoDefaultCube"}, {5, "TarvoDefault2DArray"}, {6, "TarvoDefaultCubeArray"}};
    for (const Default& d : defaults)
    {
        ASSERT_NE(FindBuiltinTexture(d.name), nullptr) << d.name;
        EXPECT_EQ(GetDefaultTextureID(d.dimension), FindBuiltinTexture(d.name)->GetTextureID()) << d.name;
        EXPECT_EQ(GetDefaultTextureValue(d.dimension).textureID, GetDefaultTextureID(d.dimension).m_ID) << d.name;
    }
    EXPECT_EQ(GetBlackCubeTextureID(), GetBlackCubeTexture()->GetTextureID());

    // The 21 bindings sit at the built-in texture IDs 0xC0000000 + index.
    const char* names[] = {"white", "black", "bump", "blackCube", "_DitherMaskLOD", "tarvo_SpecCube0"};
    const char* textures[] = {"TarvoWhite",     "TarvoBlack",        "TarvoNormalMap",
                              "TarvoBlackCube", "TarvoDitherMask3D", "TarvoBlackCube"};
    // Matched by position with names and textures above.
    const int indices[] = {0, 1, 7, 8, 16, 20};
    for (int i = 0; i < 6; ++i)
    {
        const int32_t id = PropertyIDFromName(names[i]);
        // Compared as unsigned because the top bit makes the int32_t negative; index 16 gives
        // 0xC0000010.
        EXPECT_EQ(static_cast<uint32_t>(id), 0xC0000000u + indices[i]) << names[i];
        const int32_t* slot = GetBuiltinTexture(id, 1);
        ASSERT_NE(slot, nullptr) << names[i];
        // A slot is two ints, the texture ID and then its dimension.
        EXPECT_EQ(slot[0], FindBuiltinTexture(textures[i])->GetTextureID().m_ID) << names[i];
        EXPECT_EQ(slot[1], static_cast<int32_t>(FindBuiltinTexture(textures[i])->GetDimension())) << names[i];
    }
}

TEST_F(BuiltinTexturesTest, KindsTheDeviceLacksAreLeftOut)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = false;
    ConsoleCapture log;
    CreateBuiltinTextures();
    // Leaving out an unsupported kind logs nothing.
    EXPECT_EQ(log.Text(), "");
    for (const char* name : {"TarvoDefault3D", "TarvoDitherMask3D", "TarvoDefault2DArray", "TarvoDefaultCubeArray"})
        EXPECT_EQ(FindBuiltinTexture(name), nullptr) << name;
    EXPECT_NE(FindBuiltinTexture("TarvoDitherMask2D"), nullptr);
    // "_DitherMaskLOD" binds ID 0 with dimension 0.
    const int32_t* slot = GetGfxDevice().GetBuiltinParamValues().textures[16];
    EXPECT_EQ(slot[0], 0);
    EXPECT_EQ(slot[1], 0);
    EXPECT_EQ(GetDefaultTextureID(3).m_ID, 0);
}

TEST_F(BuiltinTexturesTest, PixelWalksCoverTheDataSizeOfScaledTextures)
{
    GetGraphicsCaps().npotTextures = 0;
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(10, 6, kTexFormatRGBA32, 0, 1, -1, 0));
    ASSERT_EQ(texture->GetGPUWidth(), 16);
    // Static, so the lambda can count without a capture; reset below because a repeated run in the
    // same process would keep the old count.
    static int visited;
    visited = 0;
    ForEachTexturePixel(*texture,
                        [](Texture2D&, uint8_t* pixel, int, int, int width, int height)
                        {
                            EXPECT_EQ(width, 10);
                            EXPECT_EQ(height, 6);
                            pixel[0] = 1;
                            ++visited;
                        });
    // 10 * 6 = 60 texels of data; a walk over the GPU width of 16 would visit at least 96.
    EXPECT_EQ(visited, 60);
}
