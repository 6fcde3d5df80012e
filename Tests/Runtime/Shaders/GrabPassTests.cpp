// Grab passes on the recording device: named grabs once per frame, default grabs every time,
// rectangles clamped to the texture, immediate grabs only with a camera.
#include "MaterialTestSupport.h"
#include "Runtime/Shaders/GrabPass.h"

namespace
{
// The camera source is installed as a plain function without a context argument, so the tests
// steer it through these two globals.
GrabCameraInfo g_Camera;
bool g_HasCamera = false;

// Fills the camera even when it answers false; callers have to go by the result.
bool TestCamera(GrabCameraInfo& out)
{
    out = g_Camera;
    return g_HasCamera;
}

class GrabPassTest : public MaterialTest
{
  protected:
    GrabPassTest() : m_Source(&SetGrabCameraSource, &TestCamera, GetGrabCameraSource())
    {
        // The default camera is 64 by 32 pixels at the origin. Both globals are set anew for every
        // test, as tests change them freely.
        g_Camera = GrabCameraInfo{RectInt{0, 0, 64, 32}, false, 0, 0, false, false};
        g_HasCamera = true;
        m_Recording.ClearCalls();
    }
    ~GrabPassTest() override
    {
        // Grab textures and the global properties outlive a test. Left in place, a named grab made
        // here would count as already made in the next one.
        ReleaseGrabTextures();
        GetGlobalPassContextPtr()->properties.Clear(false);
    }

    Pallastre::Pass* GrabPassNamed(const char* name)
    {
        // Passes are reference counted: the list keeps each one and releases it at the end, so
        // tests never release the result themselves.
        Pallastre::Pass* pass = TARVO_NEW(Pallastre::Pass, kMemShader)(Pallastre::kPassKindGrab);
        // -1 marks a grab without a name, which goes to the default texture.
        pass->grabTextureName = name != nullptr ? PropID(name) : -1;
        m_PassList.passes.push_back(pass);
        return pass;
    }
    // A render loop: prepares every pass, then applies each.
    void RunLoop(const std::vector<Pallastre::Pass*>& passes, int applications = 1)
    {
        // The records live for one loop only, so whatever carries over between two RunLoop calls
        // is kept elsewhere.
        Pallastre::GrabRecords records;
        for (Pallastre::Pass* pass : passes)
            ASSERT_TRUE(PrepareGrab(records, *pass, g_Camera, *GetGlobalPassContextPtr()));
        // Further applications reuse the same records without preparing them again. A grab pass
        // answers -1 from Apply.
        for (int i = 0; i < applications; ++i)
            for (Pallastre::Pass* pass : passes)
                EXPECT_EQ(-1, pass->Apply(0, nullptr, *GetGlobalPassContextPtr(), nullptr, &records, nullptr));
    }
    size_t Textures() const { return m_Recording.CountCalls(kGfxOp_CreateRenderColorSurface); }
    size_t Copies() const { return m_Recording.CountCalls(kGfxOp_GrabIntoRenderTexture); }

    ScopedGlobal<GrabCameraSource> m_Source;
    struct PassList
    {
        ~PassList()
        {
            for (Pallastre::Pass* pass : passes)
                pass->Release();
        }
        std::vector<Pallastre::Pass*> passes;
    };
    // Declared last, so the passes are released before the camera source and the base fixture go
    // away.
    PassList m_PassList;
};

TEST_F(GrabPassTest, NamedGrabIsMadeOncePerFrame)
{
    Pallastre::Pass* first = GrabPassNamed("_Refraction");
    Pallastre::Pass* second = GrabPassNamed("_Refraction");
    // Two passes share one name: both are prepared and applied, yet one texture and one copy serve
    // them.
    RunLoop({first, second});
    EXPECT_EQ(1u, Textures());
    EXPECT_EQ(1u, Copies());
    // A second camera in the same frame samples the same copy.
    RunLoop({first});
    EXPECT_EQ(1u, Textures());
    EXPECT_EQ(1u, Copies());
    EXPECT_TRUE(GetGlobalPassContextPtr()->properties.HasProperty(PropID("_Refraction")));
    // The next frame grabs again.
    ReleaseGrabTextures();
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_DestroyRenderSurface));
    RunLoop({first});
    EXPECT_EQ(2u, Textures());
    EXPECT_EQ(2u, Copies());
}

TEST_F(GrabPassTest, DefaultGrabCopiesAtEveryApplication)
{
    RunLoop({GrabPassNamed(nullptr)}, 3);
    // The texture is made once and reused; only the copy is repeated.
    EXPECT_EQ(1u, Textures());
    EXPECT_EQ(3u, Copies());
    const ShaderPropertySheet& global = GetGlobalPassContextPtr()->properties;
    const int position = global.FindProperty(GetDefaultGrabTextureName(), kShaderPropTexture);
    // A negative position means the property is missing, and it must not be used as an index
    // below.
    ASSERT_GE(position, 0);
    EXPECT_NE(0, global.GetTextureValue(position).textureID);
}

TEST_F(GrabPassTest, RectangleIsClampedToTheTexture)
{
    // In the first case 10 columns and 5 rows lie outside: 64 - 10 = 54 and 32 - 5 = 27, with the
    // origin moved to 0. The next two limit the size to a 16 by 8 target, then show that a larger
    // target does not enlarge it. The last gives an empty rectangle, yet preparing still succeeds.
    const struct
    {
        GrabCameraInfo camera;
        RectInt expected;
    } cases[] = {
        {{RectInt{-10, -5, 64, 32}, false, 0, 0, false, false}, RectInt{0, 0, 54, 27}},
        {{RectInt{0, 0, 64, 32}, true, 16, 8, false, false}, RectInt{0, 0, 16, 8}},
        {{RectInt{0, 0, 64, 32}, true, 128, 128, false, false}, RectInt{0, 0, 64, 32}},
        {{RectInt{4, 4, 64, 32}, false, 0, 0, true, false}, RectInt{0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        g_Camera = c.camera;
        Pallastre::GrabRecords records;
        ASSERT_TRUE(PrepareGrab(records, *GrabPassNamed(nullptr), g_Camera, *GetGlobalPassContextPtr()));
        // One pass was prepared into fresh records, so the first record is the only one.
        const Pallastre::GrabRecord& record = *records.records.begin()->second;
        EXPECT_EQ(c.expected, record.rect) << c.expected.width;
        EXPECT_EQ(kGrabRecordDefaultName, record.flags);
    }
}

TEST_F(GrabPassTest, ImmediateGrabNeedsACamera)
{
    g_HasCamera = false;
    Pallastre::Pass* pass = GrabPassNamed(nullptr);
    // Without records the pass asks the camera source itself. If that has no camera, the pass
    // still answers -1 but creates and copies nothing.
    EXPECT_EQ(-1, pass->Apply(0, nullptr, *GetGlobalPassContextPtr(), nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, Textures());
    EXPECT_EQ(0u, Copies());

    g_HasCamera = true;
    // Changes the sign of the stored texel height, not its size: 1/64 and -1/32 for a 64 by 32
    // grab.
    GetGraphicsCaps().usesOpenGLConventions = false;
    EXPECT_EQ(-1, pass->Apply(0, nullptr, *GetGlobalPassContextPtr(), nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, Textures());
    EXPECT_EQ(1u, Copies());
    // Stored upside down: the texel height is negative.
    Vector4f texel;
    ASSERT_TRUE(GetGlobalPassContextPtr()->properties.LookupVector(PropID("_GrabTexture_TexelSize"), texel));
    EXPECT_FLOAT_EQ(1.0f / 64.0f, texel.x);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texel.y);
}

TEST_F(GrabPassTest, NothingToGrabWithoutASize)
{
    g_Camera.pixelRect = RectInt{0, 0, 0, 0};
    Pallastre::GrabRecords records;
    // An empty camera rectangle is answered with false before any texture is made, even for a
    // named grab.
    EXPECT_FALSE(PrepareGrab(records, *GrabPassNamed("_Empty"), g_Camera, *GetGlobalPassContextPtr()));
    EXPECT_EQ(0u, Textures());
}
} // namespace
