// Textures on the machine's OpenGL ES driver: a texture from stored bytes and one from a PNG are
// uploaded, drawn point filtered on a quad into a render target, and read back with ReadPixels.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Runtime/Textures/TextureCopy.h"
#include "Tests/Common/ScopedCommandLine.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESReadback.h"
#include "Tests/Runtime/GfxDevice/GLES/TintedTextureProgram.h"
#include "Tests/Runtime/Images/ImageFileTestSupport.h"
#include "TextureTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
// Must divide evenly by the grid size given to ExpectTexels. With 4 texels a side, each covers 32
// / 4 = 8 pixels.
constexpr int kTarget = 32;

// The 4 x 4 texels: each channel distinct per texel, alpha opaque.
ColorRGBA32 Texel(int x, int y)
{
    // The largest values, at (3, 3), are 200, 220 and 168, so the casts lose nothing. Neighbours
    // differ by 60 in red or 70 in green, far more than the tolerance of 2, so a texel taken from
    // the wrong column or row shows up. Texel(2, 1) is (140, 80, 72, 255).
    return ColorRGBA32{static_cast<uint8_t>(20 + x * 60), static_cast<uint8_t>(10 + y * 70),
                       static_cast<uint8_t>(x * 16 + y * 40), 255};
}

// Fixture for drawing on a real device. Textures from New belong to the fixture and stay valid
// until TearDown, so a test keeps plain pointers and destroys nothing itself.
class TextureLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the texture class is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skipped or failed SetUp, and most tests here never
        // create the builtin textures, so this call also happens when there are none.
        DestroyBuiltinTextures();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // The base goes last, so the textures are destroyed before it takes down what it set up.
        EngineGLESDeviceTest::TearDown();
    }

    Texture2D* New()
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        m_Objects.push_back(texture);
        return texture;
    }

    // A readable 4 x 4 RGBA32 texture of Texel(x, y).
    Texture2D* NewTexelTexture()
    {
        Texture2D* texture = New();
        // Flags of 0 mean no mip chain, and the 1 is the image count, which is 6 for a cubemap.
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.push_back(Texel(x, y));
        // The texels were pushed row by row, so (x, y) sits at index y * 4 + x. The count must be
        // the whole level, 4 x 4 = 16, or nothing is written. Only the CPU image changes here; a
        // test that needs the pixels on the device uploads them itself.
        texture->SetPixels32(0, texels.data(), 16);
        return texture;
    }

    // Draws the texture over the whole target with point filtering and reads the target back into
    // a new readable RGBA32 texture through ReadPixels.
    Texture2D* DrawAndReadBack(Texture2D& texture)
    {
        texture.SetFilterMode(0);
        texture.SetWrapMode(1);
        // The lambda holds the texture by reference, which is enough because the other overload
        // calls it before returning.
        return DrawAndReadBack([&](ShaderPropertySheet& sheet)
                               { sheet.SetTexture(PropertyIDFromName("_MainTex"), &texture); });
    }

    // The same with "_MainTex" as the sheet filler leaves it.
    Texture2D* DrawAndReadBack(const std::function<void(ShaderPropertySheet&)>& fillSheet)
    {
        SetColorTarget(kTarget, kTarget);
        GfxDeviceGLES& device = D();

        // Each vertex is a position of three floats and a texture coordinate of two. The corner
        // (-1, -1) has coordinate (0, 0) and (1, 1) has (1, 1), so the quad spans clip space and
        // texel (0, 0) ends up at pixel (0, 0) of the read-back image.
        const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 20);
        GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
        VertexChannelLayout layout;
        // Channels other than the two set below must read as zero, that is as absent, and not as
        // stack garbage.
        memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        // The coordinate follows the 12 bytes of the position, and its 8 bytes bring the vertex to
        // the stride of 20.
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        // A test that draws twice reuses the program. m_Params is filled by the same call, so the
        // two are set together.
        if (m_Program == nullptr)
            m_Program = Program(kTintedTextureGLSL, m_Params, "TextureLive");

        ShaderPropertySheet sheet;
        fillSheet(sheet);
        // A white tint leaves the sampled texel as it is, so the target can be compared with the
        // texture directly.
        sheet.SetVector(PropertyIDFromName("_Color"), Vector4f(1, 1, 1, 1), 0);
        const float black[4] = {0, 0, 0, 1};
        device.BeginFrame();
        device.SetViewport(RectInt{0, 0, kTarget, kTarget});
        // Anything the quad fails to cover stays opaque black, which differs from every value of
        // Texel.
        device.Clear(kGfxClearColor, black, 1.0f, 0);
        SetPlainStates();
        SetPass(m_Program, m_Params, &sheet);
        const int strides[] = {20};
        // Six indices over four vertices: the two triangles share the diagonal from vertex 0 to
        // vertex 2.
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        device.DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);

        Texture2D* readBack = New();
        EXPECT_TRUE(readBack->InitTexture(kTarget, kTarget, kTexFormatRGBA32, 0, 1, -1, 0));
        // ReadPixels reports a refusal through the console, so an empty log is the check that the
        // read was accepted. The read comes before EndFrame, while the frame that drew the quad is
        // still open.
        ConsoleCapture log;
        readBack->ReadPixels(0, 0, 0, kTarget, kTarget, 0, 0, 0);
        EXPECT_EQ(log.Text(), "");
        device.EndFrame();
        return readBack;
    }

    // Each texel covers kTarget / size pixels a side; its centre must hold the texel (within 2).
    void ExpectTexels(Texture2D& readBack, int size, ColorRGBA32 (*expected)(int, int))
    {
        const int cell = kTarget / size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                ColorRGBA32 got;
                // With a cell of 8, texel 2 is sampled at pixel 2 * 8 + 4 = 20, well away from the
                // edges where rounding could pick a neighbour. A failed ASSERT leaves only this
                // helper; the calling test goes on.
                ASSERT_TRUE(readBack.GetPixels32(x * cell + cell / 2, y * cell + cell / 2, 1, 1, 0, &got, 0));
                const ColorRGBA32 want = expected(x, y);
                // The channels are widened to int before the subtraction, so a value below the
                // wanted one gives a small negative difference and does not wrap.
                EXPECT_LE(std::abs(got.r - want.r), 2) << x << ", " << y;
                EXPECT_LE(std::abs(got.g - want.g), 2) << x << ", " << y;
                EXPECT_LE(std::abs(got.b - want.b), 2) << x << ", " << y;
                EXPECT_LE(std::abs(got.a - want.a), 2) << x << ", " << y;
            }
    }

    GpuProgram* m_Program = nullptr; // made at the first draw
    const GpuProgramParameters* m_Params = nullptr;
    // Everything TearDown must destroy: the textures from New and also the objects that the
    // streaming test gets from the persistent manager.
    std::vector<Object*> m_Objects;
};

// An OpenGL ES 2 context clamped to its core features: non-power-of-two textures without mips only.
class TextureLiveClampedES2Test : public TextureLiveGLESTest
{
  protected:
    int Renderer() const override { return kGfxRendererOpenGLES2; }
    // As a member it is constructed before SetUp runs, so the switch is already on the command
    // line when the device is made, and it stays there until after TearDown.
    ScopedCommandLine m_Clamped{{"-force-clamped"}};
};

// The GL sizes of the texture under its ID and its unscaled ID (0 x 0 for none).
std::pair<std::pair<int, int>, std::pair<int, int>> UploadedSizes(const Texture2D& texture)
{
    // The lookup gives null for an ID without a record, which becomes 0 x 0 here, so a test can
    // compare both sizes in one expectation.
    const TextureRecordGLES* main = FindTextureRecordGLES(texture.GetTextureID());
    const TextureRecordGLES* padded =
        texture.HasUnscaledTexture() ? FindTextureRecordGLES(texture.GetUnscaledTextureID()) : nullptr;
    return {main != nullptr ? std::make_pair(main->width, main->height) : std::make_pair(0, 0),
            padded != nullptr ? std::make_pair(padded->width, padded->height) : std::make_pair(0, 0)};
}
} // namespace

TEST_F(TextureLiveClampedES2Test, TexturesOfOtherSizesUploadScaledAndPadded)
{
    ASSERT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES2);
    EXPECT_EQ(GetGraphicsCaps().npotTextures, 1);
    Texture2D* texture = New();
    // The mip chain matters: at support level 1 a 100 x 60 texture without mips could be uploaded
    // as it is. With mips both sides go up to the next power of two, 100 to 128 and 60 to 64.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMaps, 1, -1, 0));
    ConsoleCapture log;
    texture->UploadTexture();
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(UploadedSizes(*texture), std::make_pair(std::make_pair(128, 64), std::make_pair(128, 64)));
    // Both uploads measure 128 x 64, so only the differing IDs prove that there are two textures.
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    float x = 0, y = 0;
    // The texel size still follows the 100 x 60 the texture was made with, not the uploaded size.
    texture->GetTexelSize(x, y);
    EXPECT_FLOAT_EQ(x, 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(y, 1.0f / 60.0f);
}

TEST_F(TextureLiveGLESTest, ES3UploadsOtherSizesOnce)
{
    Texture2D* texture = New();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMaps, 1, -1, 0));
    texture->UploadTexture();
    // The same texture as in the clamped test keeps its size here, and the 0 x 0 says that no
    // second, unscaled texture was made.
    EXPECT_EQ(UploadedSizes(*texture), std::make_pair(std::make_pair(100, 60), std::make_pair(0, 0)));
    EXPECT_FALSE(texture->HasUnscaledTexture());
}

TEST_F(TextureLiveGLESTest, StoredTextureDrawsEachTexel)
{
    // The stored form of a 4 x 4 RGBA32 texture, as a data file holds it, read and uploaded on load.
    Texture2D* source = NewTexelTexture();
    const LabelVector<uint8_t> bytes = WriteObject(*source);

    Texture2D* loaded = New();
    ReadObject<BinaryStreamReader>(*loaded, bytes);
    // Reading only fills the fields; this step creates the device texture, so it has to come
    // before the draw.
    loaded->OnAfterLoad(0);
    ASSERT_TRUE(loaded->IsUploaded());
    Texture2D* readBack = DrawAndReadBack(*loaded);
    ExpectTexels(*readBack, 4, &Texel);
}

TEST_F(TextureLiveGLESTest, PngLoadedAtRunTimeDrawsEachTexel)
{
    // File rows run top first: file row r is texture row 3 - r.
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 4; ++r)
    {
        std::vector<uint8_t> row;
        for (int x = 0; x < 4; ++x)
        {
            const ColorRGBA32 c = Texel(x, 3 - r);
            // Three bytes a pixel and no alpha: the opaque alpha that Texel expects has to come
            // from the loader.
            row.insert(row.end(), {c.r, c.g, c.b});
        }
        rows.push_back(row);
    }
    const std::vector<uint8_t> png = MakeTestPng(4, 4, rows);
    Texture2D* texture = New();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false));
    // The loader picks a format with another channel order than the RGBA32 of the other tests, so
    // the draw also checks that the channels arrive in the right places.
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    Texture2D* readBack = DrawAndReadBack(*texture);
    ExpectTexels(*readBack, 4, &Texel);
}

TEST_F(TextureLiveGLESTest, CopiesMoveTheDevicePixels)
{
    // Whole texture: the destination (never given pixels of its own) draws the source's texels.
    Texture2D* source = NewTexelTexture();
    // The copy below takes its pixels from the device, and so far they exist only in the source's
    // CPU image. The second argument keeps that image, which the region copy further down relies
    // on.
    source->Apply(false, false);
    Texture2D* destination = New();
    ASSERT_TRUE(destination->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    destination->Apply(false, true); // the device holds the only copy
    ConsoleCapture log;
    ASSERT_TRUE(CopyTextureChecked(source, destination));
    EXPECT_EQ(log.Text(), "");
    ExpectTexels(*DrawAndReadBack(*destination), 4, &Texel);

    // A region: the top-right 2 x 2 of the source into the bottom-left of a black texture.
    Texture2D* black = New();
    ASSERT_TRUE(black->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    std::vector<ColorRGBA32> zeros(16, ColorRGBA32{0, 0, 0, 255});
    black->SetPixels32(0, zeros.data(), 16);
    black->Apply(false, false);
    // Takes the 2 x 2 block at (2, 2) of the source to (0, 0). Texel (1, 1) of the black texture
    // becomes Texel(3, 3), which is (200, 220, 168, 255).
    ASSERT_TRUE(CopyTextureRegionChecked(source, 0, 0, 2, 2, 2, 2, black, 0, 0, 0, 0));
    // A lambda without captures converts to the plain function pointer that ExpectTexels takes.
    static ColorRGBA32 (*const regionTexel)(int, int) = [](int x, int y) {
        return x < 2 && y < 2 ? Texel(x + 2, y + 2) : ColorRGBA32{0, 0, 0, 255};
    };
    ExpectTexels(*DrawAndReadBack(*black), 4, regionTexel);
    // The readable copy followed the device.
    ColorRGBA32 cpu;
    ASSERT_TRUE(black->GetPixels32(1, 1, 1, 1, 0, &cpu, 0));
    // Red was 0 before the copy and must be 200 now. GetPixels32 reads the CPU image, so this
    // fails if only the device was updated.
    EXPECT_EQ(cpu.r, Texel(3, 3).r);
}

TEST_F(TextureLiveGLESTest, UnsetTexturePropertiesSampleTheBuiltinTextures)
{
    // The builtin textures have to exist before a sheet can fall back to them; TearDown removes
    // them.
    CreateBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    const int32_t mainTex = PropertyIDFromName("_MainTex");
    const TexturePropertyDefault white = {"white", kTexDim2D};
    const TexturePropertyDefault none = {"", kTexDim2D};
    static ColorRGBA32 (*const whiteTexel)(int, int) = [](int, int) { return ColorRGBA32{255, 255, 255, 255}; };
    static ColorRGBA32 (*const greyTexel)(int, int) = [](int, int) { return ColorRGBA32{128, 128, 128, 128}; };
    // The filler declares the property with a default and sets no texture. The expected colour is
    // uniform, so the grid of 4 just gives 16 sample points.
    ExpectTexels(*DrawAndReadBack([&](ShaderPropertySheet& sheet) { sheet.AddTextureProperty(mainTex, &white); }), 4,
                 whiteTexel);
    ExpectTexels(*DrawAndReadBack([&](ShaderPropertySheet& sheet) { sheet.AddTextureProperty(mainTex, &none); }), 4,
                 greyTexel);
}

TEST_F(TextureLiveGLESTest, StreamedTexturesUploadTheTexelsOfTheirInlineTwins)
{
    // The data generator's stream-file variant: 40 textures read from sharedassets0.assets.resS
    // (path IDs 2..41) and the same pixels stored inline (42..81).
    TemporaryFolder folder;
    const std::string generate =
        std::string(kTarvoDatagenPath) + " --variant streamed-textures --out '" + folder.Path() + "' > /dev/null 2>&1";
    // The generator's output is discarded, so its exit status is the only sign of failure.
    ASSERT_EQ(std::system(generate.c_str()), 0);
    const core::string path = (folder.Path() + "/Data/sharedassets0.assets").c_str();
    PathNamePersistentManager manager;
    // Declared after the manager, so it is undone before the manager is destroyed.
    ScopedPersistentManager installed(manager);
    {
        ConsoleCapture log;
        ASSERT_TRUE(manager.LoadFileCompletely(path.c_str()));
        // A streamed texture that fails to load is reported in the log and does not make
        // LoadFileCompletely fail, so the text is searched for as well.
        EXPECT_EQ(log.Text().find("async texture load"), std::string::npos) << log.Text();
    }
    std::map<std::string, Texture2D*> byName;
    // The lookup never triggers a load, so it finds just what LoadFileCompletely has already
    // brought in.
    for (int64_t pathID = 2; pathID < 82; ++pathID)
        if (Object* object = InstanceIDToObjectNoLoad(manager.GetInstanceIDFromPath(path.c_str(), pathID)))
        {
            m_Objects.push_back(object);
            if (object->IsDerivedFrom<Texture2D>())
                byName[static_cast<Texture2D*>(object)->GetName()] = static_cast<Texture2D*>(object);
        }
    // Names are the keys, so a missing texture or a duplicate name both lower the count below 80.
    ASSERT_EQ(byName.size(), 80u);
    GLWrapperGLES& gl = D().GetApi();
    for (int i = 0; i < 40; ++i)
    {
        // operator[] inserts a null pointer for an unknown name, which the ASSERT below catches
        // before either pointer is used.
        Texture2D* streamed = byName["streamed" + std::to_string(i)];
        Texture2D* twin = byName["inline" + std::to_string(i)];
        ASSERT_TRUE(streamed != nullptr && twin != nullptr) << i;
        EXPECT_FALSE(streamed->GetStreamData().path.empty());
        EXPECT_EQ(streamed->GetCPUImage(), nullptr) << "streamed pixels never reach the CPU image";
        const TextureRecordGLES* a = FindTextureRecordGLES(streamed->GetTextureID());
        const TextureRecordGLES* b = FindTextureRecordGLES(twin->GetTextureID());
        ASSERT_TRUE(a != nullptr && b != nullptr) << i;
        EXPECT_EQ(std::make_pair(a->width, a->height), std::make_pair(b->width, b->height)) << i;
        const std::vector<uint8_t> texels = ReadGLTextureTexels(gl, a->name, a->width, a->height);
        // Two failed uploads could both read back as zeros and compare equal, so the texels must
        // first be shown to hold something.
        EXPECT_NE(texels, std::vector<uint8_t>(texels.size(), 0)) << i;
        EXPECT_EQ(texels, ReadGLTextureTexels(gl, b->name, b->width, b->height)) << i;
    }
    // Once the uploads are finished the manager must have given its staging memory back.
    EXPECT_FALSE(GetAsyncUploadManagerPtr()->HasStagingBuffer());
}
