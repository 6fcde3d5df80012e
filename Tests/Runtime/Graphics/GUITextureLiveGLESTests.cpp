// Textures drawn as screen rectangles on the machine's OpenGL ES driver (64 x 64, read back):
// orientation and source rectangles, nine-slice borders that keep their pixel size, the
// refusals (no texture, a pass the material lacks), the GUI's clipped shader cutting a quad
// at the clip rectangle through the 16 x 16 mask, and the screen fader's colour-only shader drawing
// what the clipped shader draws with a white texture.
#include "ImmediateDrawingLiveSupport.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
// The texture times the vertex colour, doubled (the default colour 128 draws the texture as it is).
const char* const kGUITextureGLSL = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\n"
                                    "in highp vec4 _glesVertex;\n"
                                    "in lowp vec4 _glesColor;\n"
                                    "in highp vec4 _glesMultiTexCoord0;\n"
                                    "out lowp vec4 tint;\n"
                                    "out highp vec2 uv;\n"
                                    "void main() {\n"
                                    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                    "  tint = _glesColor;\n"
                                    "  uv = _glesMultiTexCoord0.xy;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform lowp sampler2D _MainTex;\n"
                                    "in lowp vec4 tint;\n"
                                    "in highp vec2 uv;\n"
                                    "out mediump vec4 color;\n"
                                    "void main() { color = texture(_MainTex, uv) * tint * 2.0; }\n"
                                    "#endif\n";

// The texture times "_Tint", a uniform the shader's property list does not declare.
const char* const kTintedGUITextureGLSL = "#ifdef VERTEX\n"
                                          "#version 300 es\n"
                                          "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                          "uniform highp mat4 tarvo_MatrixVP;\n"
                                          "in highp vec4 _glesVertex;\n"
                                          "in highp vec4 _glesMultiTexCoord0;\n"
                                          "out highp vec2 uv;\n"
                                          "void main() {\n"
                                          "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                          "  uv = _glesMultiTexCoord0.xy;\n"
                                          "}\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "#version 300 es\n"
                                          "uniform lowp sampler2D _MainTex;\n"
                                          "uniform lowp vec4 _Tint;\n"
                                          "in highp vec2 uv;\n"
                                          "out mediump vec4 color;\n"
                                          "void main() { color = texture(_MainTex, uv) * _Tint; }\n"
                                          "#endif\n";

const ColorRGBA32 kGrey(128, 128, 128, 128);
const Rectf kWhole{0.0f, 0.0f, 1.0f, 1.0f};

class GUITextureLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void SetUp() override
    {
        ImmediateDrawingLiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // GUI pixels: y grows downwards from the top left corner.
        Matrix4x4f identity, pixels;
        identity.SetIdentity();
        pixels.SetOrtho(0.0f, 64.0f, 64.0f, 0.0f, -1.0f, 1.0f);
        D().SetWorldMatrix(identity);
        D().SetViewMatrix(identity);
        D().SetProjectionMatrix(pixels);
        D().UpdateViewProjectionMatrix();
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        if (m_Device != nullptr)
            DestroySingleObject(GetGUITextureMaterial()); // made by any draw
        ForgetGUITextureMaterial();
        ImmediateDrawingLiveTest::TearDown();
    }

    Material* GUIMaterial(const char* glsl = kGUITextureGLSL)
    {
        TestShaderBuilder builder("Test/GUITexture");
        SerializedProperty main;
        main.m_Name = "_MainTex";
        main.m_Type = kSerializedPropTexture;
        main.m_DefTexture.m_DefaultName = "white";
        main.m_DefTexture.m_TexDim = 2;
        builder.Parsed().m_PropInfo.m_Props.push_back(main);
        SerializedPass pass = MakeTestPass("P", nullptr);
        pass.m_State.culling.val = 0;
        pass.m_State.zTest.val = 8;
        for (SerializedStencilOp* op :
             {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
            op->comp.val = 8;
        builder.AddProgramPair(pass, glsl);
        builder.AddSubShader({pass});
        m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
        EXPECT_TRUE(m_Shaders.back()->IsSupported());
        return NewMaterial(m_Shaders.back());
    }
    // Point filtered; texels row by row from the bottom row.
    Texture2D* NewTexture(int width, int height, const std::vector<ColorRGBA32>& texels)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->SetFilterMode(0);
        texture->UploadTexture();
        return texture;
    }

    // A data folder to generate into, its persistent manager installed and a script mapper in its slot.
    struct GeneratedData
    {
        TemporaryFolder folder;
        PathNamePersistentManager manager;
        ScopedPersistentManager installed{manager};
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        ScopedManagerSlot slot{kScriptMapper, mapper};
    };
    // The shaders at these path IDs of the data's generated "globalgamemanagers.assets", each
    // supported and known to the script mapper by its name.
    std::vector<Shader*> LoadGeneratedShaders(GeneratedData& data, std::initializer_list<int64_t> pathIDs)
    {
        const TemporaryFolder& folder = data.folder;
        PathNamePersistentManager& manager = data.manager;
        const std::string generate = std::string(kTarvoDatagenPath) + " --out '" + folder.Path() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(generate.c_str()), 0);
        const std::string path = folder.Path() + "/Data/globalgamemanagers.assets";
        std::vector<Shader*> loaded;
        for (int64_t pathID : pathIDs)
        {
            ConsoleCapture log;
            Object* object = manager.LoadObject(manager.GetInstanceIDFromPath(path.c_str(), pathID));
            if (object == nullptr || !object->IsDerivedFrom<Shader>())
            {
                ADD_FAILURE() << "no shader at path ID " << pathID << log.Text();
                return {};
            }
            Shader* shader = static_cast<Shader*>(object);
            m_Shaders.push_back(shader);
            EXPECT_TRUE(shader->IsSupported()) << shader->GetName() << log.Text();
            data.mapper->AddShader(shader->GetInstanceID(), shader->GetName());
            loaded.push_back(shader);
        }
        return loaded;
    }
    std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> rgba(64 * 64 * 4);
        EXPECT_TRUE(D().ReadbackScreenPixels(0, 0, 64, 64, rgba.data()));
        return rgba;
    }

    std::vector<Texture2D*> m_Textures;
};

const ColorRGBA32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);

TEST_F(GUITextureLiveTest, TheTextureLandsUprightAndItsSourceRectangleIsHonoured)
{
    Material* material = GUIMaterial();
    Texture2D* texture = NewTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    ClearAll(0, 0, 0);
    ConsoleCapture console;
    DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, -1);
    const struct
    {
        int x, y;
        LivePixel want;
        const char* where;
    } whole[] = {{16, 16, {255, 0, 0}, "texel (0, 0) bottom left"},
                 {48, 16, {0, 255, 0}, "texel (1, 0) bottom right"},
                 {16, 48, {0, 0, 255}, "texel (0, 1) top left"},
                 {48, 48, {255, 255, 255}, "texel (1, 1) top right"}};
    for (const auto& c : whole)
        ExpectNear(Pixel(c.x, c.y), c.want, c.where);

    // The right column only, over the left half of the screen; half the colour halves the texels.
    ClearAll(0, 0, 0);
    DrawGUITexture(Rectf{0, 0, 32, 64}, texture, Rectf{0.5f, 0.0f, 0.5f, 1.0f}, 0, 0, 0, 0, ColorRGBA32(64, 64, 64, 64),
                   1.0f, material, 0);
    ExpectNear(Pixel(16, 16), LivePixel{0, 128, 0}, "source column 1, bottom");
    ExpectNear(Pixel(16, 48), LivePixel{128, 128, 128}, "source column 1, top");
    ExpectNear(Pixel(48, 32), LivePixel{0, 0, 0}, "outside the rectangle");
    EXPECT_EQ(console.Text(), "");
}

TEST_F(GUITextureLiveTest, BordersKeepTheirPixelSize)
{
    Material* material = GUIMaterial();
    std::vector<ColorRGBA32> texels;
    for (int row = 0; row < 4; ++row)
        for (const ColorRGBA32& c : {kRed, kGreen, kGreen, kBlue})
            texels.push_back(c);
    Texture2D* texture = NewTexture(4, 4, texels);
    const struct
    {
        int border;
        LivePixel at0, at5, at63;
    } cases[] = {
        {0, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}}, // stretched: texel column 0 covers 16 pixels
        {1, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, // sliced: one pixel per border texel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.border);
        ClearAll(0, 0, 0);
        DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, c.border, c.border, c.border, c.border, kGrey, 1.0f,
                       material, -1);
        ExpectNear(Pixel(0, 32), c.at0, "first column");
        ExpectNear(Pixel(5, 32), c.at5, "sixth column");
        ExpectNear(Pixel(63, 32), c.at63, "last column");
    }
}

// A draw sets the main texture only: what else the material was given at run time (a value its
// shader reads but does not list) stays for this draw and the next.
TEST_F(GUITextureLiveTest, ValuesGivenToTheMaterialSurviveItsDraws)
{
    Material* material = GUIMaterial(kTintedGUITextureGLSL);
    Texture2D* texture = NewTexture(1, 1, {kWhite});
    material->SetVector(FastPropertyName("_Tint").index, Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    ConsoleCapture console;
    for (int draw = 0; draw < 2; ++draw)
    {
        SCOPED_TRACE(draw);
        ClearAll(0, 0, 1);
        DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, -1);
        ExpectNear(Pixel(32, 32), LivePixel{0, 255, 0}, "tinted green");
    }
    EXPECT_EQ(console.Text(), "");
}

// Draws in a row with one material: each lands with its own texture, and a scale or offset the
// material was given since the last draw is put back for the next.
TEST_F(GUITextureLiveTest, EachDrawSetsItsTextureOnAMaterialUsedBefore)
{
    Material* material = GUIMaterial();
    Texture2D* red = NewTexture(1, 1, {kRed});
    Texture2D* green = NewTexture(2, 1, {kBlue, kGreen});
    const int32_t mainTex = FastPropertyName("_MainTex").index;
    const struct
    {
        Texture2D* texture;
        bool moveOffset;
        LivePixel left, right;
    } draws[] = {
        {red, false, {255, 0, 0}, {255, 0, 0}},
        {green, false, {0, 0, 255}, {0, 255, 0}},
        {green, true, {0, 0, 255}, {0, 255, 0}},
        {red, false, {255, 0, 0}, {255, 0, 0}},
    };
    ConsoleCapture console;
    for (const auto& d : draws)
    {
        SCOPED_TRACE(d.texture->GetDataWidth() + (d.moveOffset ? 10 : 0));
        if (d.moveOffset)
            material->SetTextureScaleAndOffset(mainTex, Vector2f(0.5f, 1.0f), Vector2f(0.5f, 0.0f));
        ClearAll(0, 0, 0);
        DrawGUITexture(Rectf{0, 0, 64, 64}, d.texture, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, -1);
        ExpectNear(Pixel(16, 32), d.left, "left half");
        ExpectNear(Pixel(48, 32), d.right, "right half");
        const Vector4f st = material->GetTextureScaleAndOffset(mainTex);
        EXPECT_EQ(st, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)) << "the draw's scale and offset";
    }
    EXPECT_EQ(console.Text(), "");
}

TEST_F(GUITextureLiveTest, MissingTexturesAndPassesDrawNothing)
{
    Material* material = GUIMaterial();
    Texture2D* texture = NewTexture(1, 1, {kWhite});
    ClearAll(0, 0, 1);
    {
        ConsoleCapture console;
        DrawGUITexture(Rectf{0, 0, 64, 64}, nullptr, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, -1);
        EXPECT_TRUE(console.Contains("DrawGUITexture: texture is null")) << console.Text();
    }
    {
        ConsoleCapture console;
        DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, 1);
        EXPECT_TRUE(
            console.Contains("Invalid pass number (1) for Graphics.DrawTexture. Material=Test/GUITexture, npasses=1"))
            << console.Text();
    }
    ExpectNear(Pixel(32, 32), LivePixel{0, 0, 255}, "nothing drawn");
    DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, 0, 0, 0, 0, kGrey, 1.0f, material, 0);
    ExpectNear(Pixel(32, 32), LivePixel{255, 255, 255}, "pass 0 draws");
}

// The generated data's own shader, found by name as the player finds it: with no material the
// texture lands as it is at the default grey, half grey halves it, and alpha blends it over.
TEST_F(GUITextureLiveTest, WithoutAMaterialTheDataFoldersGUIShaderDrawsTheTexture)
{
    TemporaryFolder folder;
    const std::string generate = std::string(kTarvoDatagenPath) + " --out '" + folder.Path() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    const std::string path = folder.Path() + "/Data/globalgamemanagers.assets";
    PathNamePersistentManager manager;
    ScopedPersistentManager installed(manager);
    Shader* shader = nullptr;
    {
        ConsoleCapture log;
        Object* object = manager.LoadObject(manager.GetInstanceIDFromPath(path.c_str(), 40));
        ASSERT_NE(object, nullptr) << log.Text();
        ASSERT_TRUE(object->IsDerivedFrom<Shader>());
        shader = static_cast<Shader*>(object);
        m_Shaders.push_back(shader);
        EXPECT_STREQ(shader->GetName(), "Hidden/Internal-GUITexture");
        EXPECT_TRUE(shader->IsSupported()) << log.Text();
    }
    auto* mapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScopedManagerSlot slot(kScriptMapper, mapper);
    mapper->AddShader(shader->GetInstanceID(), "Hidden/Internal-GUITexture");
    ForgetGUITextureMaterial();
    ASSERT_NE(GetGUITextureMaterial(), nullptr);
    ASSERT_EQ(GetGUITextureMaterial()->GetShader(), shader);

    Texture2D* texture = NewTexture(2, 2, {kRed, kGreen, kBlue, ColorRGBA32(255, 255, 255, 128)});
    const struct
    {
        ColorRGBA32 tint;
        LivePixel bottomLeft, topLeft, topRight;
    } cases[] = {
        {kGrey, {255, 0, 0}, {0, 0, 255}, {128, 128, 128}},                     // half-transparent white
        {ColorRGBA32(64, 64, 64, 128), {128, 0, 0}, {0, 0, 128}, {64, 64, 64}}, // half grey halves
        {ColorRGBA32(128, 128, 128, 0), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},       // alpha 0 leaves the black
    };
    ConsoleCapture console;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.tint.r));
        ClearAll(0, 0, 0);
        DrawGUITexture(Rectf{0, 0, 64, 64}, texture, kWhole, 0, 0, 0, 0, c.tint, 1.0f, nullptr, -1);
        ExpectNear(Pixel(16, 16), c.bottomLeft, "texel (0, 0)");
        ExpectNear(Pixel(16, 48), c.topLeft, "texel (0, 1)");
        ExpectNear(Pixel(48, 48), c.topRight, "texel (1, 1)");
    }
    EXPECT_EQ(console.Text(), "");
    DestroySingleObject(GetGUITextureMaterial());
    ForgetGUITextureMaterial();
    DestroySingleObject(mapper);
}

TEST_F(GUITextureLiveTest, TheGUIMaterialIsMadeOnceAndAgainWhenDestroyed)
{
    Material* first = GetGUITextureMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_EQ(GetGUITextureMaterial(), first);
    DestroySingleObject(first);
    Material* second = GetGUITextureMaterial();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetGUITextureMaterial(), second);
    DestroySingleObject(second);
    ForgetGUITextureMaterial();
}
// The generated clip shader, found by name: a quad over the whole target is cut through the
// mask at the rectangle the clip-texture matrix was loaded with (no scissor), to the pixel; its
// nine-slice backgrounds keep their 4-pixel corners.
TEST_F(GUITextureLiveTest, TheClipShaderCutsAtTheClipRectangleAndKeepsNineSliceCorners)
{
    GeneratedData data;
    const std::vector<Shader*> shaders = LoadGeneratedShaders(
        data, {kGUIClipShaderFirstPathID, kGUIClipShaderFirstPathID + 1, kGUIClipShaderFirstPathID + 2});
    ASSERT_EQ(shaders.size(), static_cast<size_t>(kGUIClipShaderCount));
    for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
        EXPECT_STREQ(shaders[kind]->GetName(), kGUIClipShaderNames[kind]);
    // The OpenGL ES 2 texts compile too (the ES 3 context takes GLSL ES 1.00).
    for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
    {
        SCOPED_TRACE(kGUIClipShaderNames[kind]);
        const std::string es2 = GetGUIClipShaderGlslForTools(kind, false);
        ASSERT_FALSE(es2.empty());
        LiveShader("Test/GUIClipEs2", es2.c_str());
    }
    Material* clip = GetGUIClipMaterial();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetShader()->GetName(), "Hidden/Internal-GUITextureClip");
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    Texture2D* white = NewTexture(1, 1, {kWhite});
    ConsoleCapture console;
    const struct
    {
        Rectf group;
        int inside[2], outside[2];
    } cases[] = {
        {{16, 16, 32, 32}, {17, 46}, {14, 49}},
        {{0, 0, 24, 64}, {1, 22}, {25, 40}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group.width);
        ClearAll(0, 0, 1);
        GUIClip::SetClipTextureMatrix(c.group, Matrix4x4f::identity);
        DrawStyleTexture(Rectf{0, 0, 64, 64}, white, ColorRGBAf(1, 1, 1, 1), 0, 0, 0, 0);
        for (int x : c.inside)
            ExpectNear(Pixel(x, 32), LivePixel{255, 255, 255}, "inside the group");
        for (int x : c.outside)
            ExpectNear(Pixel(x, 32), LivePixel{0, 0, 255}, "outside keeps the clear colour");
    }
    // A nine-slice background (corner texels red, the rest green) keeps 4-pixel corners at any size.
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            texels.push_back((x < 4 || x >= 8) && (y < 4 || y >= 8) ? kRed : kGreen);
    Texture2D* sliced = NewTexture(12, 12, texels);
    GUIClip::SetClipTextureMatrix(Rectf{0, 0, 64, 64}, Matrix4x4f::identity);
    const struct
    {
        Rectf rect; // placed symmetrically, so rows read the same from either end
        int x0, y0, x1, y1;
    } slices[] = {{{12, 12, 40, 40}, 12, 12, 51, 51}, {{2, 17, 60, 30}, 2, 17, 61, 46}};
    for (const auto& c : slices)
    {
        SCOPED_TRACE(c.rect.width);
        ClearAll(0, 0, 1);
        DrawStyleTexture(c.rect, sliced, ColorRGBAf(1, 1, 1, 1), 4, 4, 4, 4);
        ExpectNear(Pixel(c.x0, c.y0), LivePixel{255, 0, 0}, "corner");
        ExpectNear(Pixel(c.x0 + 3, c.y0 + 3), LivePixel{255, 0, 0}, "corner's last pixel");
        ExpectNear(Pixel(c.x0 + 4, c.y0 + 3), LivePixel{0, 255, 0}, "edge beside the corner");
        ExpectNear(Pixel(c.x0 + 3, c.y0 + 4), LivePixel{0, 255, 0}, "edge below the corner");
        ExpectNear(Pixel(c.x1 - 3, c.y1 - 3), LivePixel{255, 0, 0}, "far corner");
        ExpectNear(Pixel(c.x1 - 4, c.y1 - 3), LivePixel{0, 255, 0}, "edge beside the far corner");
        ExpectNear(Pixel(c.x1 + 1, c.y1), LivePixel{0, 0, 255}, "outside");
    }
    EXPECT_EQ(console.Text(), "");
    for (Object* made : {static_cast<Object*>(GetGUIClipMaterial()), static_cast<Object*>(GetGUIBlitMaterial()),
                         static_cast<Object*>(GetGUIClipTextMaterial()), static_cast<Object*>(EnsureGUIClipTexture())})
        DestroySingleObject(made);
    DestroySingleObject(data.mapper);
}

// The screen fader's shader, from the data at its path ID: over a picture of many colours, its
// blended pass gives, byte for byte, what the GUI's clipped shader gives with a white texture, at
// every alpha (so the fader's frames stay the same without sampling anything), and at alpha 1 its
// opaque pass gives it too.
TEST_F(GUITextureLiveTest, TheFaderShaderDrawsWhatTheClipShaderDrawsWithAWhiteTexture)
{
    GeneratedData data;
    const std::vector<Shader*> shaders =
        LoadGeneratedShaders(data, {kGUIClipShaderFirstPathID, kGUIClipShaderFirstPathID + 1, kColourRectShaderPathID});
    ASSERT_EQ(shaders.size(), 3u);
    EXPECT_STREQ(shaders[2]->GetName(), "Hidden/ScreenFader");
    Material* fader = NewMaterial(shaders[2]);
    ASSERT_NE(fader, nullptr);
    ASSERT_EQ(fader->GetPassCount(), kColourRectPassCount);
    Material* clip = GetGUIClipMaterial();
    Material* blit = GetGUIBlitMaterial();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(blit, nullptr);
    GUIClip::SetClipTextureMatrix(Rectf{0, 0, 64, 64}, Matrix4x4f::identity);
    std::vector<ColorRGBA32> texels;
    for (int i = 0; i < 64; ++i)
        texels.emplace_back(i * 4, 255 - i * 4, (i * 37) % 256, 255);
    Texture2D* picture = NewTexture(8, 8, texels);
    Texture2D* white = NewTexture(1, 1, {kWhite});
    ConsoleCapture console;
    const auto frame = [&](Material* material, int pass, ColorRGBA32 cover)
    {
        ClearAll(0, 0, 0);
        DrawGUITexture(Rectf{0, 0, 64, 64}, picture, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, kWhite, 1.0f, blit, -1);
        if (material != nullptr)
            DrawGUITexture(Rectf{0, 0, 64, 64}, white, Rectf{0, 0, 1, 1}, 0, 0, 0, 0, cover, 1.0f, material, pass);
        return Screen();
    };
    const std::vector<uint8_t> bare = frame(nullptr, -1, kWhite);
    const ColorRGBA32 covers[] = {{0, 0, 0, 1},        {0, 0, 0, 128},     {0, 0, 0, 254},      {0, 0, 0, 255},
                                  {255, 255, 255, 77}, {200, 30, 90, 200}, {255, 255, 255, 255}};
    for (const ColorRGBA32& cover : covers)
    {
        SCOPED_TRACE(testing::Message() << "cover " << int(cover.r) << "," << int(cover.g) << "," << int(cover.b)
                                        << " alpha " << int(cover.a));
        const std::vector<uint8_t> expected = frame(clip, -1, cover);
        EXPECT_NE(expected, bare) << "the cover changed nothing";
        EXPECT_EQ(frame(fader, kColourRectBlended, cover), expected);
        if (cover.a == 255)
        {
            EXPECT_EQ(frame(fader, kColourRectOpaque, cover), expected);
        }
    }
    EXPECT_EQ(console.Text(), "");
    for (Object* made :
         {static_cast<Object*>(clip), static_cast<Object*>(blit), static_cast<Object*>(EnsureGUIClipTexture())})
        DestroySingleObject(made);
    DestroySingleObject(data.mapper);
}
} // namespace
