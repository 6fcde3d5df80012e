// Pixel reads and writes on the CPU image of a Texture2D or a cubemap face, their refusals, and Apply.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Textures/TextureScriptNatives.h"
#include "TextureTestSupport.h"

#include <vector>

namespace
{
// Looks for a part of the log, so an expected message can stop before text that varies or does not
// matter.
bool Logged(const ConsoleCapture& log, const char* text)
{
    return log.Text().find(text) != std::string::npos;
}
} // namespace

TEST_F(TextureTest, PixelsWrittenAreReadBackPerImageAndMip)
{
    Texture2D* texture = NewPatterned(8, 8, true);
    // The arguments are the image, x, y and the colour. Blue 0.5 is 127.5 of 255, so the check
    // below accepts rounding either way.
    texture->SetPixel(0, 2, 3, ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
    ColorRGBA32 texel;
    ASSERT_TRUE(texture->GetPixels32(2, 3, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.r, 255);
    EXPECT_EQ(texel.g, 0);
    EXPECT_NEAR(texel.b, 128, 1);

    const std::vector<ColorRGBAf> block(4, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Writes a 2 x 2 block, hence the count of 4, to mip 1, which measures 4 x 4 here. The read
    // below names the same mip.
    texture->SetPixels(0, 0, 2, 2, 4, block.data(), 1, 0);
    ColorRGBAf read[4];
    ASSERT_TRUE(texture->GetPixels(0, 0, 2, 2, 1, read, 0));
    for (const ColorRGBAf& c : read)
        EXPECT_FLOAT_EQ(c.g, 1.0f);

    // Wrapping: with repeat, a write one past the right edge lands in column 0.
    texture->SetPixel(0, 8, 0, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(texture->GetPixels32(0, 0, 1, 1, 0, &texel, 0));
    // The pattern gives each texel alpha 255, so a 0 at column 0 can only come from the wrapped
    // write.
    EXPECT_EQ(texel.a, 0);

    // A zero-sized block succeeds without writing anything.
    ColorRGBA32 untouched = {1, 2, 3, 4};
    EXPECT_TRUE(texture->GetPixels32(0, 0, 0, 5, 0, &untouched, 0));
    EXPECT_EQ(untouched.r, 1);

    std::vector<ColorRGBA32> whole(64, ColorRGBA32{9, 8, 7, 6});
    texture->SetPixels32(0, whole.data(), 63);
    ASSERT_TRUE(texture->GetPixels32(5, 5, 1, 1, 0, &texel, 0));
    // The pattern's red at (5, 5) is 5, so a 9 would mean that the short block of 63 was written
    // after all.
    EXPECT_NE(texel.r, 9) << "a count that is not the mip's size changes nothing";
    texture->SetPixels32(0, whole.data(), 64);
    ASSERT_TRUE(texture->GetPixels32(5, 5, 1, 1, 0, &texel, 0));
    EXPECT_EQ(texel.r, 9);
    // An 8 x 8 texture has levels 0 to 3, so level 9 is refused. The sample below still finds the
    // values of the full write.
    texture->SetPixels32(9, whole.data(), 1);

    // All of level 0 now holds the same colour, so the filtered result is 9 / 255 whatever texels
    // and weights are used.
    const ColorRGBAf sample = texture->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_NEAR(sample.r, 9.0f / 255.0f, 1e-4);
}

TEST_F(TextureTest, CubemapFacesAreImagesOfTheirOwn)
{
    Cubemap* cube = New<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, 0));
    // Every face is written before any is read, so faces that shared storage would all show the
    // last value. face / 5 of 255 is face * 51, from 0 to 255 without rounding.
    for (int face = 0; face < 6; ++face)
        cube->SetPixel(face, 1, 1, ColorRGBAf(face / 5.0f, 0.0f, 0.0f, 1.0f));
    for (int face = 0; face < 6; ++face)
    {
        ColorRGBA32 texel;
        ASSERT_TRUE(cube->GetPixels32(1, 1, 1, 1, 0, &texel, face));
        EXPECT_EQ(texel.r, face * 51) << face;
    }
}

TEST_F(TextureTest, PixelAccessRefusalsLogTheirMessages)
{
    Texture2D* dxt = New();
    ASSERT_TRUE(dxt->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1, 0));
    Texture2D* plain = NewPatterned(4, 4, false);
    // Each case is a call that must be refused and a part of the message it must log. The
    // compressed texture serves for the format refusals. The plain one has one image, one level
    // and 4 x 4 texels, so image 1, mip 1 or a destination column of 4 is already outside.
    struct RefusalCase
    {
        const char* message;
        void (*call)(Texture2D* dxt, Texture2D* plain);
    } cases[] = {
        {"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats",
         [](Texture2D* d, Texture2D*) { d->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1)); }},
        {"SetPixel called on an undefined image (valid values are 0 - 0",
         [](Texture2D*, Texture2D* p) { p->SetPixel(1, 0, 0, ColorRGBAf(1, 1, 1, 1)); }},
        {"Invalid mip level",
         [](Texture2D*, Texture2D* p)
         {
             ColorRGBAf c;
             p->SetPixels(0, 0, 1, 1, 1, &c, 1, 0);
         }},
        {"SetPixels called on an undefined image (valid values are 0 - 0",
         [](Texture2D*, Texture2D* p)
         {
             ColorRGBAf c;
             p->SetPixels(0, 0, 1, 1, 1, &c, 0, 3);
         }},
        {"GetPixels called on an undefined image (valid values are 0 - 0",
         [](Texture2D*, Texture2D* p)
         {
             ColorRGBAf c;
             EXPECT_FALSE(p->GetPixels(0, 0, 1, 1, 0, &c, -1));
         }},
        {"GetPixelBilinear called on an undefined image (valid values are 0 - 0",
         [](Texture2D*, Texture2D* p) { EXPECT_FLOAT_EQ(p->GetPixelBilinear(2, 0, 0).g, 1.0f); }},
        {"Trying to read pixels out of bounds",
         [](Texture2D*, Texture2D* p) { p->ReadPixels(0, 0, 0, 4, 4, 4, 0, 0); }},
        {"Negative read pixels rectangle width|height",
         [](Texture2D*, Texture2D* p) { p->ReadPixels(0, 0, 0, -1, 4, 0, 0, 0); }},
        {"ReadPixels called on undefined image 1 (valid values are 0 - 0",
         [](Texture2D*, Texture2D* p) { p->ReadPixels(1, 0, 0, 4, 4, 0, 0, 0); }},
        {"Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
         [](Texture2D* d, Texture2D*) { d->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0); }},
    };
    for (const RefusalCase& c : cases)
    {
        // A new capture for each case keeps a message logged by an earlier one from satisfying
        // this one.
        ConsoleCapture log;
        c.call(dxt, plain);
        EXPECT_TRUE(Logged(log, c.message)) << c.message << "\n got: " << log.Text();
    }
}

TEST_F(TextureTest, ReadPixelsCopiesTheTargetClippedToTheTexture)
{
    // The null device reads nothing back: what matters here is the clipped rectangle it is asked for.
    struct ReadbackDevice : TextureCaptureDevice
    {
        bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int dx, int dy) override
        {
            // Keeps the rectangle as source x and y, width, height, then destination x and y, the
            // order the expectation below uses.
            rects.push_back({x, y, width, height, dx, dy});
            // Marks each row by its place in the read: red is 200 for the first row and 201 for
            // the second, so their order can be checked afterwards.
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    image.GetRowPtr(dy + row)[(dx + column) * 4] = static_cast<uint8_t>(200 + row);
            return true;
        }
        std::vector<std::vector<int>> rects;
    } device;
    // For the rest of this test the local device takes the place of the fixture's. The scope is
    // declared after the device, so it ends while the device still exists.
    ScopedGlobal<GfxDevice*> scope(&SetGfxDevice, &device, &m_Device);
    // No BeginFrame is called in this test, so the inside-frame state is set by hand.
    device.SetInsideFrame(true);
    Texture2D* texture = NewPatterned(8, 8, false);
    texture->ReadPixels(0, -2, 0, 10, 2, 4, 6, 1);
    ASSERT_EQ(device.rects.size(), 1u);
    // The request was 10 x 2 from (-2, 0) to (4, 6). Just columns 4 to 7 of the 8 are left, so the
    // width becomes 4, and the source x is raised to 0. Both rows fit in rows 6 and 7.
    EXPECT_EQ(device.rects[0], (std::vector<int>{0, 0, 4, 2, 4, 6}));
    ColorRGBA32 top, bottom;
    // The device wrote 200 to row 6 and 201 to row 7. Finding them the other way round shows that
    // ReadPixels turned the rows over after the device call.
    ASSERT_TRUE(texture->GetPixels32(4, 7, 1, 1, 0, &top, 0));
    ASSERT_TRUE(texture->GetPixels32(4, 6, 1, 1, 0, &bottom, 0));
    EXPECT_EQ(top.r, 200) << "flipped";
    EXPECT_EQ(bottom.r, 201);
}

TEST_F(TextureTest, ApplyUploadsAndCanEndScriptAccess)
{
    Texture2D* texture = NewPatterned(8, 8, true);
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    texture->Apply(true, false);
    // One entry in all: making the pattern and setting a pixel upload nothing, and the mip chain
    // goes up in a single call with its 4 levels of 8, 4, 2 and 1.
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 4);
    EXPECT_TRUE(texture->CheckScriptAccess());

    // The second argument gives up the CPU image after the upload, which ends reading and writing
    // for good.
    texture->Apply(true, true);
    EXPECT_EQ(texture->GetCPUImage(), nullptr);
    EXPECT_FALSE(texture->IsReadable());
    ConsoleCapture log;
    ColorRGBAf c;
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &c, 0));
    // Repeated on purpose. The first and last position of the message are compared below, and they
    // are equal only if it was logged once.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &c, 0));
    const std::string text = log.Text();
    const char* message = "is not readable, the texture memory can not be accessed from scripts.";
    EXPECT_NE(text.find(message), std::string::npos) << text;
    EXPECT_EQ(text.find(message), text.rfind(message)) << "logged once per texture";
}

TEST_F(TextureTest, WritesMakeTheImagePrivateSoUploadsInFlightKeepTheirPixels)
{
    Texture2D* texture = NewPatterned(4, 4, false);
    SharedTextureData* inFlight = texture->GetCPUImage();
    // Plays the part of an upload that still holds the image. With a second owner, a write has to
    // copy the pixels first and leave the shared ones alone.
    inFlight->Retain();
    // Red at (0, 0) is 0 in the pattern and the write sets 255, so a write into the shared image
    // would be noticed.
    const uint8_t before = inFlight->GetData()[0];
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_NE(texture->GetCPUImage(), inFlight);
    EXPECT_EQ(inFlight->GetData()[0], before);
    // Balances the Retain. The texture has moved on to its own copy, so this drops the old image.
    inFlight->Release(kMemTexture);
}

TEST_F(TextureTest, ScriptCreationAndTheReadableCheckGiveTheTextsToRaise)
{
    {
        ConsoleCapture log;
        // One more than the maximum size of 16384 that the fixture sets. A refused creation
        // returns null and logs the reason.
        EXPECT_EQ(CreateTexture2DFromScript(16385, 1, kTexFormatRGBA32, false, false, 0), nullptr);
        EXPECT_TRUE(Logged(log, "Texture has out of range width / height"));
        EXPECT_EQ(CreateTexture2DFromScript(4, 4, 28, false, false, 0), nullptr);
        EXPECT_TRUE(Logged(log, "TextureFormat is invalid!"));
    }
    EXPECT_STREQ(kInvalidTextureParametersMessage, "Failed to create texture because of invalid parameters.");

    Texture2D* texture = CreateTexture2DFromScript(8, 8, kTexFormatRGBA32, true, false, 0);
    ASSERT_NE(texture, nullptr);
    // Script creation bypasses the fixture's New, so the texture has to be handed over for
    // destruction.
    m_Objects.push_back(texture);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    EXPECT_EQ(texture->GetMipCount(), 4);
    EXPECT_TRUE(texture->IsUploaded());
    texture->SetName("Painted");
    // An empty text means that there is nothing to raise.
    EXPECT_EQ(GetScriptReadableError(*texture), "");
    texture->Apply(true, true);
    EXPECT_EQ(GetScriptReadableError(*texture),
              "Texture 'Painted' is not readable, the texture memory can not be accessed from scripts. You can make "
              "the texture readable in the Texture Import Settings.");

    Cubemap* cube = CreateCubemapFromScript(16, kTexFormatRGBA32, false, 0);
    ASSERT_NE(cube, nullptr);
    m_Objects.push_back(cube);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1) << "uploaded on creation";
}
