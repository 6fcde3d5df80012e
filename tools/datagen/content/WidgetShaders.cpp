/*
 * Builds the GLSL text of four shaders, each once for ES 3.00 and once in the older attribute and
 * varying style, and returns them as a list. A text is one string holding a vertex part under
 * VERTEX and a fragment part under FRAGMENT. The vertex builders are shared by all four, so the
 * fragment builders must declare the same varying names and precisions. The clip kind steers the
 * colour shaders: it adds the clip position to both stages and picks the alpha factor applied just
 * before the colour is written.
 */
#include "tools/datagen/content/WidgetShaders.h"

#include "Game/Core/GameNames.h"

#include <string>

namespace WidgetShaders
{
namespace
{
// The vertex stage of all three colour shaders; `clip` adds the panel-space clip position.
std::string VertexEs3(bool clip)
{
    // The clip position comes from the untransformed vertex, so the clip rectangle stays in panel
    // space whatever the object matrix does. The main-texture scale and offset are spent on it,
    // which is why uv is passed on unscaled.
    return std::string("#ifdef VERTEX\n"
                       "#version 300 es\n"
                       "uniform highp mat4 tarvo_ObjectToWorld;\n"
                       "uniform highp mat4 tarvo_MatrixVP;\n") +
           (clip ? "uniform highp vec4 _MainTex_ST;\nout highp vec2 clipPos;\n" : "") +
           "in highp vec4 in_POSITION0;\n"
           "in lowp vec4 in_COLOR0;\n"
           "in highp vec2 in_TEXCOORD0;\n"
           "out lowp vec4 tint;\n"
           "out highp vec2 uv;\n"
           "void main() {\n"
           "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
           "    tint = in_COLOR0;\n"
           "    uv = in_TEXCOORD0;\n" +
           (clip ? "    clipPos = in_POSITION0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n" : "") +
           "}\n"
           "#endif\n";
}

// Must stay in step with VertexEs3: same uniforms, varyings and arithmetic, only the ES 2 keywords
// and attribute names differ.
std::string VertexEs2(bool clip)
{
    return std::string("#ifdef VERTEX\n"
                       "uniform highp mat4 tarvo_ObjectToWorld;\n"
                       "uniform highp mat4 tarvo_MatrixVP;\n") +
           (clip ? "uniform highp vec4 _MainTex_ST;\nvarying highp vec2 clipPos;\n" : "") +
           "attribute highp vec4 _glesVertex;\n"
           "attribute lowp vec4 _glesColor;\n"
           "attribute highp vec2 _glesMultiTexCoord0;\n"
           "varying lowp vec4 tint;\n"
           "varying highp vec2 uv;\n"
           "void main() {\n"
           "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
           "    tint = _glesColor;\n"
           "    uv = _glesMultiTexCoord0;\n" +
           (clip ? "    clipPos = _glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n" : "") +
           "}\n"
           "#endif\n";
}

// The alpha factor of each kind: none, the hard cut, the soft fade.
enum Kind
{
    kPlain,
    kHard,
    kSoft,
};

std::string Factor(Kind kind)
{
    // With a scale of 0.01 and no offset, a vertex position of x = 150 gives 1.5, and step(1.5,
    // 1.0) is 0, so alpha vanishes. Exactly 1 still passes, so the edge itself is drawn.
    if (kind == kHard)
        return "    col.a *= step(max(abs(clipPos.x), abs(clipPos.y)), 1.0);\n";
    // The nearer edge decides through the min. With sharpness 10, |p| = 0.95 gives 0.5 and |p| =
    // 0.9 or less gives full alpha; outside, the negative distance clamps to 0.
    if (kind == kSoft)
        return std::string("    highp vec2 f = clamp((vec2(1.0) - abs(clipPos)) * ") +
               Game::Names::kWidgetClipSharpnessProperty +
               ".xy, 0.0, 1.0);\n"
               "    col.a *= min(f.x, f.y);\n";
    return "";
}

std::string SharpnessUniform(Kind kind)
{
    // Declared just for the soft kind, the one whose factor reads it.
    return kind == kSoft ? std::string("uniform highp vec4 ") + Game::Names::kWidgetClipSharpnessProperty + ";\n"
                         : std::string();
}

std::string ColourEs3(Kind kind)
{
    // The factor goes after the texture and tint product because it scales the alpha of col in
    // place.
    return VertexEs3(kind != kPlain) + "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _MainTex;\n" +
           SharpnessUniform(kind) + "in lowp vec4 tint;\nin highp vec2 uv;\n" +
           (kind != kPlain ? "in highp vec2 clipPos;\n" : "") +
           "out mediump vec4 SV_Target0;\n"
           "void main() {\n"
           "    mediump vec4 col = texture(_MainTex, uv) * tint;\n" +
           Factor(kind) + "    SV_Target0 = col;\n}\n#endif\n";
}

std::string ColourEs2(Kind kind)
{
    return VertexEs2(kind != kPlain) + "#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\n" + SharpnessUniform(kind) +
           "varying lowp vec4 tint;\nvarying highp vec2 uv;\n" +
           (kind != kPlain ? "varying highp vec2 clipPos;\n" : "") +
           "void main() {\n"
           "    mediump vec4 col = texture2D(_MainTex, uv) * tint;\n" +
           Factor(kind) + "    gl_FragColor = col;\n}\n#endif\n";
}

// Depth only: the colour stays (blended with alpha 0).
std::string DepthEs3()
{
    return VertexEs3(false) + "#ifdef FRAGMENT\n#version 300 es\nin lowp vec4 tint;\nin highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(0.0); }\n#endif\n";
}

std::string DepthEs2()
{
    return VertexEs2(false) + "#ifdef FRAGMENT\nvarying lowp vec4 tint;\nvarying highp vec2 uv;\n"
                              "void main() { gl_FragColor = vec4(0.0); }\n#endif\n";
}
} // namespace

std::vector<GlslShaderForTools> ShadersFoundByName()
{
    // Static storage: the descriptions point into these texts and names.
    static const std::string names[] = {
        Game::Names::kWidgetShader,
        std::string(Game::Names::kWidgetShader) + Game::Names::kWidgetHardClipSuffix,
        std::string(Game::Names::kWidgetShader) + Game::Names::kWidgetSoftClipSuffix,
        Game::Names::kWidgetDepthShader,
    };
    // The order must match the names above: plain, hard, soft, depth.
    static const std::string es3[] = {ColourEs3(kPlain), ColourEs3(kHard), ColourEs3(kSoft), DepthEs3()};
    static const std::string es2[] = {ColourEs2(kPlain), ColourEs2(kHard), ColourEs2(kSoft), DepthEs2()};
    std::vector<GlslShaderForTools> out;
    // One index pairs the name with both texts, so a new shader needs an entry in all three arrays
    // and a higher bound here.
    for (int i = 0; i < 4; ++i)
        out.push_back({names[i].c_str(), es3[i].c_str(), es2[i].c_str(), "", "Transparent", true});
    return out;
}
} // namespace WidgetShaders
