/*
 * Makes a flipbook box for a room in two passes. The first adds the box, paints a 4 x 4 texel tile
 * sheet, writes a shader for two GLSL dialects and puts both into the box's material, which it
 * finds by name among the content's assets. The second looks the box up by the same name through a
 * callback and attaches a flipbook component with its grid and speed. The passes share the box
 * names and the `bad` flag, so both have to be called with the same flag, the shapes first.
 */
#include "tools/datagen/content/GridFlipbookPart.h"

#include "Game/Scripts/Scene/TextureFlipbook.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdio>
#include <cstring>

namespace GridFlipbookPart
{
namespace
{
// The texture through its tile scale and offset ("_MainTex_ST"), unlit.
const char* const kFlipbookEs3 = "#ifdef VERTEX\n"
                                 "#version 300 es\n"
                                 "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                 "uniform highp mat4 tarvo_MatrixVP;\n"
                                 "uniform highp vec4 _MainTex_ST;\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "in highp vec2 in_TEXCOORD0;\n"
                                 "out highp vec2 uv;\n"
                                 "void main() {\n"
                                 "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                 "    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "#version 300 es\n"
                                 "uniform lowp sampler2D _MainTex;\n"
                                 "in highp vec2 uv;\n"
                                 "out mediump vec4 SV_Target0;\n"
                                 "void main() { SV_Target0 = texture(_MainTex, uv); }\n"
                                 "#endif\n";
// The same two stages in the older dialect, with attribute, varying and gl_FragColor for in and
// out. The uv formula has to stay equal to the one above, or the tile shown would depend on which
// text runs.
const char* const kFlipbookEs2 = "#ifdef VERTEX\n"
                                 "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                 "uniform highp mat4 tarvo_MatrixVP;\n"
                                 "uniform highp vec4 _MainTex_ST;\n"
                                 "attribute highp vec4 _glesVertex;\n"
                                 "attribute highp vec2 _glesMultiTexCoord0;\n"
                                 "varying highp vec2 uv;\n"
                                 "void main() {\n"
                                 "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                 "    uv = _glesMultiTexCoord0 * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform lowp sampler2D _MainTex;\n"
                                 "varying highp vec2 uv;\n"
                                 "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                                 "#endif\n";

// Passes a null from Produce straight through, so callers test the result once. The defaults are
// set here, before a caller initialises anything on the object.
template <typename T> T* MakeFlipbookObject()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}

// 4 x 4 texels, one colour per 2 x 2 tile.
Texture2D* MakeTileSheet()
{
    auto* sheet = MakeFlipbookObject<Texture2D>();
    // RGBA32 gives four bytes a texel, which the offsets in the fill loop rely on.
    if (sheet == nullptr || !sheet->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
        return nullptr;
    sheet->SetName("Grid.FlipbookSheet");
    // No blending between texels: a tile is just two texels wide, so filtering would mix the
    // neighbours' colours into it.
    sheet->GetSettingsForEdit().m_FilterMode = 0;
    const uint8_t tiles[4][3] = {{230, 60, 60}, {60, 200, 80}, {70, 90, 230}, {230, 210, 60}};
    uint8_t* texels = sheet->GetCPUImage()->GetData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Integer division picks the tile, row by row: x = 3, y = 1 gives 0 * 2 + 1 = 1,
            // green; x = 1, y = 2 gives 1 * 2 + 0 = 2, blue.
            const uint8_t* rgb = tiles[(y / 2) * 2 + x / 2];
            // Texel x = 1, y = 2 starts at byte (2 * 4 + 1) * 4 = 36; its alpha is byte 39.
            std::memcpy(texels + (y * 4 + x) * 4, rgb, 3);
            texels[(y * 4 + x) * 4 + 3] = 255;
        }
    return sheet;
}
} // namespace

// On false, `out` keeps whatever was added up to then; nothing is taken back.
bool BuildShapes(SmokeRoom::Content& out, bool bad)
{
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    // The boxes come first because the loop at the end searches `out.assets` for their materials.
    if (SmokeRoom::AddUnlitBox(out, kQuadName, {0.0f, 3.0f, 0.0f}, {1.6f, 1.6f, 0.1f}, grey, false) == nullptr ||
        (bad &&
         SmokeRoom::AddUnlitBox(out, kBadQuadName, {-2.0f, 3.6f, 0.0f}, {0.4f, 0.4f, 0.1f}, grey, false) == nullptr))
        return false;
    // One entry here and one in `shaders` below, so a successful call lengthens both lists by one.
    out.shaderBytes.emplace_back();
    auto* shader = MakeFlipbookObject<Shader>();
    Texture2D* sheet = MakeTileSheet();
    const GlslShaderForTools desc{"Grid/Flipbook", kFlipbookEs3, kFlipbookEs2, "", nullptr, false};
    if (shader == nullptr || sheet == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the flipbook's shader or sheet cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    // Added before the loop starts, as growing the vector inside a range-for over it would
    // invalidate its iterators.
    out.assets.push_back(sheet);
    // The boxes' own materials take the sheet.
    for (Object* asset : out.assets)
        if (auto* m = dynamic_cast<Material*>(asset);
            m != nullptr && (std::strcmp(m->GetName(), kQuadName) == 0 || std::strcmp(m->GetName(), kBadQuadName) == 0))
        {
            // This shader reads no colour, so the grey given to the boxes above does not show.
            m->SetShader(shader);
            // The key has to be the sampler's name in both GLSL texts.
            m->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = sheet;
        }
    return true;
}

// `addFlipbook` must return a TextureFlipbook or null: its result is cast without a check.
bool Build(const std::function<GameObject*(const char*)>& shape,
           const std::function<ScriptingObjectPtr(GameObject&)>& addFlipbook, bool bad, std::string& error)
{
    for (const char* name : {kQuadName, kBadQuadName})
    {
        const bool badOne = std::strcmp(name, kBadQuadName) == 0;
        // Skipped before the lookup, since BuildShapes made no such box without `bad`.
        if (badOne && !bad)
            continue;
        GameObject* go = shape(name);
        // A missing box and a failed add both end as null and share one message.
        auto* book = go == nullptr ? nullptr : static_cast<Game::TextureFlipbook*>(addFlipbook(*go));
        if (book == nullptr)
        {
            error = std::string("the flipbook cannot be added to ") + name;
            return false;
        }
        book->columns = kColumns;
        // The good box has 2 x 2 = 4 tiles, a loop of two seconds at 2 frames a second; the bad
        // one has 2 x 0, no tile at all.
        book->rows = badOne ? 0 : kRows;
        book->framesPerSecond = kFramesPerSecond;
        book->playing = true;
    }
    return true;
}
} // namespace GridFlipbookPart
