// Cubemap rendering on the machine's OpenGL ES driver, read back face by face: a camera under a
// six-sided sky of six colours renders each face into a cube render texture (a device copy giving a
// drawn face's pixels) and into a readable cubemap, with its own state back afterwards; a mask
// without faces draws nothing, the faces render forward unless the camera is deferred; bad textures
// and a face too large for the device are refused once with their message; the blend's clamped
// weight and mip chain, a cube blended with itself copied; the convolution's two calls and a
// missing blur shader; a realtime reflection probe refreshed at once and over frames.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/CubemapFilters.h"
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Shaders/ShaderLiveGLESSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Channels are plain ints, so the subtractions in NearRgb can go negative without wrapping; alpha
// is left out of the comparisons.
struct CubeRgb
{
    int r, g, b;
};

// The sky's faces in its pass order (+Z, -Z, +X, -X, +Y, -Y).
const CubeRgb kCubeSkyColors[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
// What cube face f (+X, -X, +Y, -Y, +Z, -Z) sees of that sky.
const CubeRgb kCubeFaceColors[6] = {kCubeSkyColors[2], kCubeSkyColors[3], kCubeSkyColors[4],
                                    kCubeSkyColors[5], kCubeSkyColors[0], kCubeSkyColors[1]};

// The tolerance is per channel and inclusive: at 2, a channel of 198 matches 200 and 197 does not.
// A tolerance of 0 asks for equal colours.
bool NearRgb(const CubeRgb& a, const CubeRgb& b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// SetUp builds the shaders, the sky and a camera, and opens one device frame that stays open for
// the whole test. The helpers that make textures hand them to m_Objects for TearDown to destroy,
// so a test must not destroy or add those again.
class CubemapLiveTest : public ShaderLiveGLESTest
{
  protected:
    void SetUp() override
    {
        ShaderLiveGLESTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A context that already exists is left alone; m_MadeContext makes TearDown destroy only
        // one that was created here.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        Texture::InitializeClass();
        RenderTexture::InitializeClass();
        InitRenderBufferManager();
        // The mapper takes the kScriptMapper slot before the materials below are asked for,
        // because their shaders are registered in it by name.
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_MapperSlot = std::make_unique<ScopedManagerSlot>(kScriptMapper, m_Mapper);
        // Cached filter materials are dropped so that the ones used in this test come from the
        // shaders registered below.
        ImageFilters::ForgetCopyMaterials();
        DestroyCubemapFilterMaterials();
        // Each writer appends: one vector per shader.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteBlitCopyShaderForTools(bytes));
        AddNamedShader("Hidden/BlitCopy", bytes);
        Material* copy = ImageFilters::GetCopyMaterial(ImageFilters::kCopyPlain);
        ASSERT_NE(nullptr, copy);
        // The copy material joins the objects destroyed in TearDown, which is why the cache has to
        // forget it first there.
        m_Objects.push_back(copy);
        for (int kind = 0; kind < 3; ++kind)
        {
            bytes.clear();
            ASSERT_TRUE(WriteCubeFilterShaderForTools(kind, bytes));
            AddNamedShader(CubeFilterShaderNameForTools(kind), bytes);
        }
        bytes.clear();
        ASSERT_TRUE(WriteSixSidedSkyShaderForTools("Test/Skybox6", bytes));
        m_Shaders.push_back(LoadShaderFromBytes(bytes));
        m_Sky = Material::CreateMaterial(m_Shaders.back(), 0);
        m_Objects.push_back(m_Sky);
        // Texture i of the sky takes colour i, so the order of kSixSidedSkyFaceTextures and that
        // of kCubeSkyColors must agree; kCubeFaceColors rests on the same order.
        for (int face = 0; face < 6; ++face)
        {
            Texture2D* texture = SolidTexture(kCubeSkyColors[face]);
            TextureReferenceRecord record;
            ASSERT_TRUE(ResolveSavedTexture(texture->GetInstanceID(), record));
            m_Sky->SetTexture(PropertyIDFromName(kSixSidedSkyFaceTextures[face]), texture->GetInstanceID(), &record);
        }
        m_CameraObject = MakeGameObject("Cube camera", true);
        m_Camera = AddComponent<Camera>(m_CameraObject);
        m_Camera->ResetDefaults();
        m_Camera->SetClearFlags(kCameraClearSkybox);
        m_Camera->SetFieldOfView(60.0f);
        AddComponent<Skybox>(m_CameraObject)->SetMaterial(m_Sky);
        // The frame ends only in TearDown, so draw counts add up over the whole test.
        D().BeginFrame();
    }
    void TearDown() override
    {
        // Without a device SetUp went no further than the base class, and there is nothing here to
        // release.
        if (m_Device != nullptr)
        {
            ConsoleCapture quiet;
            D().EndFrame();
            // Both caches let go of their materials before the loop below destroys the objects,
            // among them the copy material.
            ImageFilters::ForgetCopyMaterials();
            DestroyCubemapFilterMaterials();
            DestroyGameObjectTree(m_CameraObject);
            for (Object* object : m_Objects)
                DestroySingleObject(object);
            ReleaseSkyboxGeometry();
            CleanupRenderBufferManager();
            RenderTexture::CleanupClass();
            // The slot is given up before the mapper it holds is destroyed.
            m_MapperSlot.reset();
            DestroySingleObject(m_Mapper);
            if (m_MadeContext)
                DestroyGlobalPassContext();
        }
        // The base goes last, since the steps above still use the device through D().
        ShaderLiveGLESTest::TearDown();
    }

    // The ASSERT returns from this helper alone: an unsupported shader fails the test, but SetUp
    // carries on with the name unregistered.
    void AddNamedShader(const char* name, const std::vector<uint8_t>& bytes)
    {
        m_Shaders.push_back(LoadShaderFromBytes(bytes));
        ASSERT_TRUE(m_Shaders.back()->IsSupported()) << name;
        m_Mapper->AddShader(m_Shaders.back()->GetInstanceID(), name);
    }
    // Makes a 4x4 opaque texture by writing its CPU image and then calling UpdateImageData, which
    // has to follow the writes. The check is an EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    Texture2D* SolidTexture(const CubeRgb& color)
    {
        auto* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
        uint8_t* pixels = texture->GetCPUImage()->GetData();
        for (int i = 0; i < 16; ++i)
        {
            pixels[i * 4 + 0] = static_cast<uint8_t>(color.r);
            pixels[i * 4 + 1] = static_cast<uint8_t>(color.g);
            pixels[i * 4 + 2] = static_cast<uint8_t>(color.b);
            pixels[i * 4 + 3] = 255;
        }
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }
    // With mips the cube gets a chain but not kRTFlagGenerateMips, so its levels hold what a test
    // or the tested code writes to them.
    RenderTexture* NewCube(int size, bool mips) { return NewTarget(size, kTexDimCube, mips ? kRTFlagMipMap : 0u); }
    // The description is set before OnAfterLoad and Create, which work from it. The target has no
    // depth buffer of its own, and m_Objects owns it.
    RenderTexture* NewTarget(int size, int dimension, uint32_t flags)
    {
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        RenderTextureDesc desc;
        desc.width = desc.height = size;
        desc.dimension = dimension;
        desc.depthFormat = kDepthFormatNone;
        desc.flags = flags;
        texture->SetRenderTextureDesc(desc);
        texture->OnAfterLoad(4);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        return texture;
    }
    // Face `face` at `mip` filled with one colour.
    void FillFace(RenderTexture* cube, int mip, int face, const CubeRgb& c)
    {
        // Making one mip and face active confines the clear to that image. The target stays active
        // afterwards, unlike in FacePixels.
        RenderTexture::SetActive(cube, mip, face);
        // Bytes become fractions for the clear: 200 gives 200 / 255 = 0.784, which an 8-bit target
        // stores as 200 again.
        const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
        D().Clear(kGfxClearColor, color, 1.0f, 0);
    }
    void FillCube(RenderTexture* cube, const CubeRgb& c)
    {
        int mip = 0;
        // Halving stops at zero, so a width of 16 fills 16, 8, 4, 2 and 1, mips 0 to 4. A cube
        // without mips leaves the loop after mip 0.
        for (int size = cube->GetWidth(); size > 0; size /= 2, ++mip)
        {
            for (int face = 0; face < 6; ++face)
                FillFace(cube, mip, face, c);
            if (!cube->GetMipMap())
                break;
        }
    }
    std::vector<CubeRgb> FacePixels(RenderTexture* cube, int face, int mip = 0)
    {
        // The shift gives the level's edge, held to at least one texel: 128 at mip 1 reads 64 x
        // 64, at mip 7 a single texel.
        const int size = std::max(cube->GetWidth() >> mip, 1);
        RenderTexture::SetActive(cube, mip, face);
        std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4));
        EXPECT_TRUE(D().ReadbackScreenPixels(0, 0, size, size, rgba.data()));
        // The cube is unbound after the read, so later drawing does not land in the face just
        // read.
        RenderTexture::SetActive(nullptr);
        std::vector<CubeRgb> out;
        for (size_t p = 0; p < rgba.size(); p += 4)
            out.push_back(CubeRgb{rgba[p], rgba[p + 1], rgba[p + 2]});
        return out;
    }
    // Returns how many pixels are off but prints only the first: bad++ runs just for a mismatch,
    // and equals 0 only once. That print already fails the test; the caller's EXPECT adds the
    // total and its context.
    int Mismatches(const std::vector<CubeRgb>& got, const CubeRgb& want, int tolerance = 2)
    {
        int bad = 0;
        for (const CubeRgb& p : got)
            if (!NearRgb(p, want, tolerance) && bad++ == 0)
                ADD_FAILURE() << "reads " << p.r << "," << p.g << "," << p.b << " want " << want.r << "," << want.g
                              << "," << want.b;
        return bad;
    }
    // A running total for the frame opened in SetUp, so tests compare differences between two
    // readings and not the value itself.
    uint32_t Draws() { return D().GetFrameStats().renderThread.drawCalls; }

    ScriptMapper* m_Mapper = nullptr;
    std::unique_ptr<ScopedManagerSlot> m_MapperSlot;
    bool m_MadeContext = false;
    // Destroyed in the order added, so the sky material goes before the textures it refers to. The
    // mapper and the camera object are not in here and are destroyed on their own.
    std::vector<Object*> m_Objects;
    Material* m_Sky = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};

// What RenderToCubemap must leave as it found it.
struct CameraState
{
    float fieldOfView, aspect;
    int path;
    // Kept beside the aspect because the same number could come back as an explicit setting, which
    // the value alone would not show.
    bool implicitAspect;
    RenderTexture* target;
    Matrix4x4f view;
    // This one belongs to the device and not the camera; left flipped, it would affect whatever is
    // drawn next.
    bool invertWinding;
};
CameraState StateOf(Camera& camera, GfxDevice& device)
{
    return CameraState{camera.GetFieldOfView(),   camera.GetAspect(),        camera.GetRenderingPath(),
                       camera.IsAspectImplicit(), camera.GetTargetTexture(), camera.GetWorldToCameraMatrix(),
                       device.GetInvertWinding()};
}
// Settings must come back exactly, while the view matrix is compared with gtest's float tolerance
// of 4 ULPs, which allows for it being computed again. EXPECT lets one run report each field that
// differs.
void ExpectSameState(const CameraState& a, const CameraState& b)
{
    EXPECT_EQ(a.fieldOfView, b.fieldOfView);
    EXPECT_EQ(a.aspect, b.aspect);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.implicitAspect, b.implicitAspect);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.invertWinding, b.invertWinding);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(a.view.GetPtr()[i], b.view.GetPtr()[i]);
}
} // namespace

TEST_F(CubemapLiveTest, MaskZeroDrawsNothingAndThePathsOfTheFacesAreForwardUnlessDeferred)
{
    RenderTexture* cube = NewCube(16, false);
    // The fill is none of the sky's colours, so a face drawn despite the empty mask would show up
    // in the read below.
    FillCube(cube, CubeRgb{10, 20, 30});
    const uint32_t drawsBefore = Draws();
    EXPECT_TRUE(m_Camera->RenderToCubemap(cube, 0));
    EXPECT_EQ(drawsBefore, Draws());
    EXPECT_EQ(0, Mismatches(FacePixels(cube, 3), CubeRgb{10, 20, 30}));

    // The path each face renders with, seen from the pre-render hook.
    static std::vector<int> seen;
    CameraScriptHooks hooks;
    // The list is static so that the lambda can reach it without a capture.
    hooks.preRender = [](Camera& camera) { seen.push_back(camera.GetRenderingPath()); };
    const ScopedGlobal<CameraScriptHooks> installed(&SetCameraScriptHooks, hooks, GetCameraScriptHooks());
    const struct
    {
        // The path set on the camera and the one the hook should see: 0 and 2 turn into 1, 1
        // stays, and 3 (deferred) is kept.
        int path, during;
    } cases[] = {{0, 1}, {2, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases)
    {
        seen.clear();
        m_Camera->SetRenderingPath(c.path);
        // Mask 0x3 selects faces 0 and 1, so the hook runs twice and the list must hold the path
        // two times. Afterwards the camera has its own path back.
        EXPECT_TRUE(m_Camera->RenderToCubemap(cube, 0x3));
        EXPECT_EQ((std::vector<int>{c.during, c.during}), seen) << "path " << c.path;
        EXPECT_EQ(c.path, m_Camera->GetRenderingPath());
    }
}

TEST_F(CubemapLiveTest, ACameraRendersEachFaceOfACubeRenderTextureAndACubemapAndKeepsItsState)
{
    // Away from the origin the view matrix has a translation, so the state check would notice a
    // camera left with a matrix made for a face. The sky colours do not depend on the position.
    m_CameraObject->QueryTransform()->SetPosition(Vector3f(3.0f, -1.0f, 2.0f));
    RenderTexture* cube = NewCube(32, false);
    const CameraState before = StateOf(*m_Camera, D());
    // 63 is binary 111111, one bit for each of the six faces.
    ASSERT_TRUE(m_Camera->RenderToCubemap(cube, 63));
    ExpectSameState(before, StateOf(*m_Camera, D()));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(0, Mismatches(FacePixels(cube, face), kCubeFaceColors[face]));
    }

    // A readable cubemap gets the same faces in its image; only the faces of the mask change.
    auto* cubemap = static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    cubemap->ResetDefaults();
    m_Objects.push_back(cubemap);
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1, 0));
    for (int face = 0; face < 6; ++face)
    {
        std::vector<ColorRGBAf> colors(16 * 16, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        // 256 is the 16 x 16 colours of the face; the grey fill lets the faces outside the mask be
        // told from rendered ones.
        cubemap->SetPixels(0, 0, 16, 16, 256, colors.data(), 0, face);
    }
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 0x15)); // faces 0, 2, 4
    ExpectSameState(before, StateOf(*m_Camera, D()));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        std::vector<ColorRGBA32> pixels(256);
        ASSERT_TRUE(cubemap->GetPixels32(0, 0, 16, 16, 0, pixels.data(), face));
        // 0x15 is binary 010101, so the even faces were rendered and the odd ones keep their grey:
        // 0.5 * 255 = 127.5, stored as 127 or 128, both within the tolerance of 3.
        const CubeRgb want = (face % 2) == 0 ? kCubeFaceColors[face] : CubeRgb{128, 128, 128};
        int bad = 0;
        for (const ColorRGBA32& p : pixels)
            bad += NearRgb(CubeRgb{p.r, p.g, p.b}, want, 3) ? 0 : 1;
        EXPECT_EQ(0, bad);
    }
}

// A face copied from the square temporary by the device has the pixels of one blitted into a cube
// that makes its own mips (which is drawn into), the right way round: the +x sky face is patterned.
TEST_F(CubemapLiveTest, AFaceCopyIntoAnythingButAFaceOfACubeIsRefused)
{
    RenderTexture* square = NewTarget(16, kTexDim2D, 0u);
    // The same source is accepted here first, so the refusals below come from the target or the
    // face index and not from the source.
    EXPECT_TRUE(ImageFilters::CopyIntoCubeFace(*square, *NewCube(16, false), 0));
    EXPECT_FALSE(ImageFilters::CopyIntoCubeFace(*square, *NewTarget(16, kTexDim2D, 0u), 0)) << "a 2D target";
    // The indices just outside the valid 0 to 5, one on each side.
    for (int face : {-1, 6})
        EXPECT_FALSE(ImageFilters::CopyIntoCubeFace(*square, *NewCube(16, false), face)) << face;
}

TEST_F(CubemapLiveTest, AFaceCopiedByTheDeviceHasThePixelsOfADrawnOne)
{
    auto* pattern =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    pattern->ResetDefaults();
    m_Objects.push_back(pattern);
    ASSERT_TRUE(pattern->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    uint8_t* pixels = pattern->GetCPUImage()->GetData();
    for (int i = 0; i < 16; ++i)
    {
        // The factors keep all channels within a byte: at i = 15 red is 240 and green 255 - 180 =
        // 75, and blue is at most 240. Red alone makes the 16 texels distinct, so a flipped or
        // turned face cannot match.
        pixels[i * 4 + 0] = static_cast<uint8_t>(16 * i);
        pixels[i * 4 + 1] = static_cast<uint8_t>(255 - 12 * i);
        pixels[i * 4 + 2] = static_cast<uint8_t>((i % 4) * 80);
        pixels[i * 4 + 3] = 255;
    }
    pattern->UpdateImageData();
    // Point filtering keeps the texel edges hard, which suits the comparison with tolerance 0
    // below.
    pattern->SetFilterMode(0);
    TextureReferenceRecord record;
    ASSERT_TRUE(ResolveSavedTexture(pattern->GetInstanceID(), record));
    // Sky texture 2 is the +X one, which cube face 0 sees, the single face that mask 1 renders.
    m_Sky->SetTexture(PropertyIDFromName(kSixSidedSkyFaceTextures[2]), pattern->GetInstanceID(), &record);

    RenderTexture* copied = NewCube(32, false);
    auto* drawn =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    drawn->ResetDefaults();
    m_Objects.push_back(drawn);
    RenderTextureDesc desc;
    desc.width = desc.height = 32;
    desc.dimension = kTexDimCube;
    desc.depthFormat = kDepthFormatNone;
    // Generating its own mips is what sends this cube down the drawn route, while the other one
    // gets its face by a device copy.
    desc.flags = kRTFlagMipMap | kRTFlagGenerateMips;
    drawn->SetRenderTextureDesc(desc);
    drawn->OnAfterLoad(4);
    ASSERT_TRUE(drawn->Create());
    const uint32_t before = Draws();
    ASSERT_TRUE(m_Camera->RenderToCubemap(copied, 1));
    const uint32_t copiedDraws = Draws() - before;
    ASSERT_TRUE(m_Camera->RenderToCubemap(drawn, 1));
    // The subtraction leaves the second render's draws alone. If the copied face took n draws,
    // this one must take n + 1, which also proves that the two cubes went different ways.
    EXPECT_EQ(copiedDraws + 1, Draws() - before - copiedDraws) << "the drawn face adds its blit";
    const std::vector<CubeRgb> got = FacePixels(copied, 0);
    const std::vector<CubeRgb> want = FacePixels(drawn, 0);
    ASSERT_EQ(want.size(), got.size());
    int bad = 0, distinct = 0;
    for (size_t p = 0; p < got.size(); ++p)
    {
        bad += NearRgb(got[p], want[p], 0) ? 0 : 1;
        // Counts pixels that differ from the first one. A plain face would make the comparison
        // pass without testing orientation; with 16 equal blocks on a 32 x 32 face, 960 of its
        // 1024 pixels would count.
        distinct += NearRgb(want[p], want[0], 0) ? 0 : 1;
    }
    EXPECT_EQ(0, bad);
    EXPECT_GT(distinct, 500) << "the face holds the pattern";
}

TEST_F(CubemapLiveTest, BadTexturesAndFacesTheDeviceCannotHoldAreRefusedOnceWithTheirMessage)
{
    auto* notReadable =
        static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    notReadable->ResetDefaults();
    ASSERT_TRUE(notReadable->InitTexture(8, 8, kTexFormatRGBA32, 0, 6, 1, 0));
    notReadable->SetIsReadable(false);
    auto* alpha = static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    alpha->ResetDefaults();
    ASSERT_TRUE(alpha->InitTexture(8, 8, kTexFormatAlpha8, 0, 6, 1, 0));
    auto* flat =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    flat->ResetDefaults();
    flat->OnAfterLoad(4);
    Texture2D* texture = SolidTexture(CubeRgb{1, 2, 3});
    // The 2D texture is not in this list because SolidTexture has already added it; a second entry
    // would destroy it twice.
    m_Objects.insert(m_Objects.end(), {notReadable, alpha, flat});
    // Larger than any cube the device holds: the pool gives no face.
    RenderTexture* huge =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    huge->ResetDefaults();
    RenderTextureDesc desc;
    // Twice the device's limit, so Create is not called on it here; only its description matters
    // for the refusal.
    desc.width = desc.height = GetGraphicsCaps().maxCubeMapSize * 2;
    desc.dimension = kTexDimCube;
    huge->SetRenderTextureDesc(desc);
    m_Objects.push_back(huge);
    const struct
    {
        Texture* texture;
        const char* message;
    } cases[] = {
        {notReadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {alpha, "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or "
                "RGBAHalf"},
        {flat, "Render texture must be a cubemap"},
        {texture, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {huge, "Error while rendering to cubemap - failed to get temporary render texture"},
    };
    // Taken once before the loop, so a change left behind by one refusal also shows in the cases
    // after it.
    const CameraState before = StateOf(*m_Camera, D());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case keeps the count to one call's output; two cases share the
        // same message.
        ConsoleCapture console;
        const uint32_t draws = Draws();
        EXPECT_FALSE(m_Camera->RenderToCubemap(c.texture, 63));
        EXPECT_EQ(1, console.Count(c.message));
        // The refusal must come before anything is drawn, even for the oversized cube that fails
        // at the temporary texture.
        EXPECT_EQ(draws, Draws());
        ExpectSameState(before, StateOf(*m_Camera, D()));
    }
}

TEST_F(CubemapLiveTest, ABlendClampsItsWeightAndCoversTheMipsOnlyOfATargetWithMips)
{
    RenderTexture* a = NewCube(16, true);
    RenderTexture* b = NewCube(16, true);
    FillCube(a, CubeRgb{200, 0, 0});
    FillCube(b, CubeRgb{0, 0, 200});
    const struct
    {
        float t;
        // 1.7 is clamped to 1 and gives b, -0.2 to 0 and gives a, and 0.5 gives half of each: 200
        // / 2 = 100 in red and blue.
        CubeRgb want;
    } cases[] = {{1.7f, {0, 0, 200}}, {-0.2f, {200, 0, 0}}, {0.5f, {100, 0, 100}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        RenderTexture* target = NewCube(16, true);
        // Black matches none of the expected colours, so a level the blend left out would be
        // caught.
        FillCube(target, CubeRgb{0, 0, 0});
        ASSERT_TRUE(BlendCubemaps(a, b, *target, c.t));
        // For a width of 16 these are the levels of 16, 4 and 1 texels: the first, a middle one
        // and the last.
        for (int mip : {0, 2, 4})
            for (int face : {0, 5})
                EXPECT_EQ(0, Mismatches(FacePixels(target, face, mip), c.want, 3)) << "mip " << mip;
    }
    // Without mips: six draws, one per face of mip 0.
    RenderTexture* flat = NewCube(16, false);
    const uint32_t before = Draws();
    ASSERT_TRUE(BlendCubemaps(a, b, *flat, 0.0f));
    EXPECT_EQ(6u, Draws() - before);
    EXPECT_EQ(0, Mismatches(FacePixels(flat, 2), CubeRgb{200, 0, 0}, 3));
}

TEST_F(CubemapLiveTest, AConvolutionBlursLevelOneIntoThePartnerThenTheFinishingCallCompletesTheChain)
{
    // A width of 128 gives levels 0 to 7, the last a single texel.
    RenderTexture* a = NewCube(128, true);
    RenderTexture* b = NewCube(128, true);
    FillCube(a, CubeRgb{0, 0, 0});
    FillCube(b, CubeRgb{0, 0, 0});
    for (int face = 0; face < 6; ++face)
        FillFace(a, 0, face, kCubeFaceColors[face]);
    // This call stops at level 1 and returns 0; the finishing call below returns 1, and a call
    // that cannot run returns -1.
    EXPECT_EQ(0, ConvolveCubemap(a, b, 0, 63, 1, 1, false));
    // Level 1 of B: each face's middle keeps its colour (the blur stays inside the face there).
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<CubeRgb> level = FacePixels(b, face, 1);
        // Level 1 is 64 wide, so 32 * 64 + 32 is column 32 of row 32, the middle of the face.
        EXPECT_TRUE(NearRgb(level[32 * 64 + 32], kCubeFaceColors[face], 3)) << "face " << face;
    }
    const CubeRgb untouched = FacePixels(b, 0, 2)[0];
    EXPECT_TRUE(NearRgb(untouched, CubeRgb{0, 0, 0})) << "levels past the last stay as they were";

    EXPECT_EQ(1, ConvolveCubemap(a, b, 0, 63, 2, -1, true));
    // Finishing sets the filter mode of both cubes, not just the one that ends up holding the
    // chain.
    EXPECT_EQ(2, a->GetFilterMode());
    EXPECT_EQ(2, b->GetFilterMode());
    // The smallest level mixes the faces: no black is left.
    for (int face = 0; face < 6; ++face)
    {
        const CubeRgb last = FacePixels(a, face, 7)[0];
        // Black would sum to 0, so a level never written fails here. The exact mix is not pinned
        // down.
        EXPECT_GT(last.r + last.g + last.b, 150) << "face " << face;
    }
    EXPECT_EQ(0, Mismatches(FacePixels(a, 4, 0), kCubeFaceColors[4])) << "mip 0 is what was rendered";

    // Without the blur shader nothing is drawn.
    DestroyCubemapFilterMaterials();
    auto* withoutBlur =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(withoutBlur);
    for (const auto& [shader, name] : m_Mapper->GetShaders())
        if (name != "Hidden/CubeBlur")
            withoutBlur->AddShader(shader.GetInstanceID(), name.c_str());
    // Replaces the fixture's mapper until the test's end. As a local it goes out of scope before
    // TearDown gives up the fixture's own slot.
    ScopedManagerSlot slot(kScriptMapper, withoutBlur);
    const uint32_t before = Draws();
    EXPECT_EQ(-1, ConvolveCubemap(a, b, 0, 63, 1, 1, false));
    EXPECT_EQ(-1, ConvolveCubemap(a, b, 0, 63, 2, -1, true));
    EXPECT_EQ(-1, ConvolveCubemap(nullptr, b, 0, 63, 1, 1, false));
    // One reading covers the three refused calls, the null source among them.
    EXPECT_EQ(before, Draws());
    DestroyCubemapFilterMaterials();
}

// A whole-weight blend of a point-filtered cube with itself is copied without drawing, texel for
// texel what the drawn blend gives, at every level of a convolved (so not uniform) chain.
TEST_F(CubemapLiveTest, AWholeWeightBlendOfACubeWithItselfCopiesTheTexelsTheDrawnBlendWrites)
{
    RenderTexture* a = NewCube(32, true);
    RenderTexture* b = NewCube(32, true);
    FillCube(a, CubeRgb{0, 0, 0});
    FillCube(b, CubeRgb{0, 0, 0});
    for (int face = 0; face < 6; ++face)
        FillFace(a, 0, face, kCubeFaceColors[face]);
    ASSERT_EQ(0, ConvolveCubemap(a, b, 0, 63, 1, 1, false));
    ASSERT_EQ(1, ConvolveCubemap(a, b, 0, 63, 2, -1, true));
    // b's mip 0 was filled with black, so these colours can only have come from the convolution;
    // tolerance 0 asks for an unchanged copy.
    EXPECT_EQ(0, Mismatches(FacePixels(b, 1, 0), kCubeFaceColors[1], 0)) << "the chain's copy of mip 0";
    // Set after the convolution, whose finishing call sets the filter mode to 2 and would undo it.
    a->SetFilterMode(0);
    RenderTexture* copied = NewCube(32, true);
    RenderTexture* drawn = NewCube(32, true);
    const uint32_t before = Draws();
    // 1.7 clamps to 1, the whole weight that allows the copy, so the draw count must not move.
    ASSERT_TRUE(BlendCubemaps(a, a, *copied, 1.7f));
    EXPECT_EQ(before, Draws());
    // Half of a plus half of a is a again, but at this weight the blend is drawn, which gives the
    // reference to compare with.
    ASSERT_TRUE(BlendCubemaps(a, a, *drawn, 0.5f));
    // A width of 32 has six levels (32, 16, 8, 4, 2, 1), and 6 levels times 6 faces is 36 draws.
    EXPECT_EQ(36u, Draws() - before);
    int patterned = 0;
    for (int mip = 0; mip < 6; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            const std::vector<CubeRgb> got = FacePixels(copied, face, mip);
            const std::vector<CubeRgb> want = FacePixels(drawn, face, mip);
            // A fatal check, because the loop below indexes both lists by the size of one.
            ASSERT_EQ(want.size(), got.size());
            int bad = 0;
            for (size_t p = 0; p < got.size(); ++p)
            {
                bad += NearRgb(got[p], want[p], 0) ? 0 : 1;
                // Summed over all levels and faces, 6 * 1365 = 8190 texels, to show that the match
                // does not rest on plain faces.
                patterned += NearRgb(want[p], want[0], 0) ? 0 : 1;
            }
            EXPECT_EQ(0, bad) << "mip " << mip << " face " << face;
        }
    EXPECT_GT(patterned, 1000) << "the levels compared hold more than one colour a face";
}

TEST_F(CubemapLiveTest, ARealtimeProbeRendersItsFacesIntoItsOwnTextureAtOnceOrOverFrames)
{
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetDefaults();
    m_Objects.push_back(quality);
    // Realtime probes are switched on in the current quality level before the manager is made and
    // asked to refresh one.
    quality->GetLevelsForEdit()[static_cast<size_t>(quality->GetCurrentIndex())].realtimeReflectionProbes = true;
    ScopedManagerSlot slot(kQualitySettings, quality);
    // Declared after the quality slot, so it is destroyed while those settings are still
    // installed. Both passes of the loop share it, which the pool check below depends on.
    ReflectionProbeManager manager;
    // The probes camera sees the same sky as the test's camera.
    AddComponent<Skybox>(&manager.GetProbesCamera()->GetGameObject())->SetMaterial(m_Sky);
    // Slicing 2 finishes in a single ProcessRequests call and 1 spreads the work over eight.
    for (int slicing : {2, 1})
    {
        SCOPED_TRACE(slicing);
        ReflectionProbe probe;
        probe.name = "Probe";
        probe.mode = 1;
        probe.resolution = 32;
        probe.hdr = false;
        manager.AddProbe(probe);
        // The probe is added and the manager rebuilt before a refresh is scheduled for it.
        manager.Rebuild();
        manager.ScheduleProbeRefresh(probe, slicing, 0, false);
        // Sliced: six faces, the convolution and the finish, one request a frame.
        const int frames = slicing == 2 ? 1 : 8;
        for (int frame = 0; frame < frames; ++frame)
        {
            // Checked before each call, so in the sliced pass the probe must still be unfinished
            // after seven of the eight requests.
            EXPECT_FALSE(probe.rendered) << "frame " << frame;
            manager.ProcessRequests();
        }
        ASSERT_TRUE(probe.rendered);
        EXPECT_EQ(1u, manager.GetRenderDataPoolSize()) << "a later refresh reuses the first's textures";
        Object* object = InstanceIDToObjectNoLoad(GetProbeTexture(probe));
        // The type is checked before the static_cast, and fatally, since the reads below use the
        // result as a render texture.
        ASSERT_TRUE(object != nullptr && object->IsDerivedFrom<RenderTexture>());
        auto* texture = static_cast<RenderTexture*>(object);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(0, Mismatches(FacePixels(texture, face), kCubeFaceColors[face])) << "face " << face;
        // The probe is local to this pass, so it leaves the manager before it goes out of scope;
        // from then on its texture ID reads 0.
        manager.RemoveProbe(probe);
        EXPECT_EQ(0, GetProbeTexture(probe));
    }
}
