#include "tools/datagen/content/EffectShaders.h"

#include <string>

namespace EffectShaders
{
namespace
{
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* k##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

// One fragment body over `uniforms` (each "type name"), the main texture at `uv` as `tex`, for both
// API levels; the body assigns `col`.
struct Fragment
{
    std::vector<std::string> uniforms;
    std::string body;
};

std::string Uniforms(const Fragment& f)
{
    std::string out = "uniform lowp sampler2D _MainTex;\n";
    for (const std::string& u : f.uniforms)
        out += "uniform " + u + ";\n";
    return out;
}

std::string Es3(const Fragment& f, const char* sample)
{
    return std::string(TARVO_TOOLS_UV_VERTEX_ES3) + "#ifdef FRAGMENT\n#version 300 es\n" + Uniforms(f) +
           "in highp vec2 uv;\nout mediump vec4 SV_Target0;\n#define SAMPLE " + sample +
           "\nvoid main() {\n    mediump vec4 tex = SAMPLE(_MainTex, uv);\n    mediump vec4 col;\n" + f.body +
           "    SV_Target0 = col;\n}\n#endif\n";
}

std::string Es2(const Fragment& f)
{
    return std::string(TARVO_TOOLS_UV_VERTEX_ES2) + "#ifdef FRAGMENT\n" + Uniforms(f) +
           "varying highp vec2 uv;\n#define SAMPLE texture2D\nvoid main() {\n"
           "    mediump vec4 tex = SAMPLE(_MainTex, uv);\n    mediump vec4 col;\n" +
           f.body + "    gl_FragColor = col;\n}\n#endif\n";
}

std::string F(const char* type, const char* name)
{
    return std::string(type) + " " + name;
}
} // namespace

std::vector<GlslShaderForTools> ShadersFoundByName()
{
    const Fragment fragments[] = {
        // The flicker: the lit colour brightened by the own value, the rim by the second.
        {{F("mediump float", kFlickerOwnProperty), F("mediump float", kFlickerSecondProperty),
          F("lowp vec4", kFlickerColourAProperty), F("lowp vec4", kFlickerColourBProperty)},
         std::string("    col = tex * ") + kFlickerColourAProperty + " * (1.0 + " + kFlickerOwnProperty + ") + " +
             kFlickerColourBProperty + " * " + kFlickerSecondProperty + ";\n"},
        // The scroller: the texture moved by the scroll value, lit up to the level.
        {{F("mediump float", kScrollerValueProperty), F("mediump float", kScrollerLevelProperty)},
         std::string("    col = SAMPLE(_MainTex, uv + vec2(0.0, ") + kScrollerValueProperty + ")) * (0.5 + 0.5 * " +
             kScrollerLevelProperty + ");\n"},
        // The afterimage: the frozen frame over the source by the larger of the two amounts.
        {{F("lowp sampler2D", kAfterimageTextureProperty), F("mediump float", kAfterimageAProperty),
          F("mediump float", kAfterimageBProperty)},
         std::string("    col = mix(tex, SAMPLE(") + kAfterimageTextureProperty + ", uv), max(" + kAfterimageAProperty +
             ", " + kAfterimageBProperty + "));\n"},
        // The overlay: the picture tinted by four values plus the second texture by the fifth and a
        // constant sixth.
        {{F("lowp sampler2D", kOverlayTextureProperty), F("mediump float", kOverlayParam1Property),
          F("mediump float", kOverlayParam2Property), F("mediump float", kOverlayParam3Property),
          F("mediump float", kOverlayParam4Property), F("mediump float", kOverlayParam5Property),
          F("mediump float", kOverlayParam6Property)},
         std::string("    col = tex * vec4(") + kOverlayParam1Property + ", " + kOverlayParam2Property + ", " +
             kOverlayParam3Property + ", " + kOverlayParam4Property + ") + SAMPLE(" + kOverlayTextureProperty +
             ", uv) * " + kOverlayParam5Property + " + vec4(" + kOverlayParam6Property + ");\n"},
        // The gauge's glow: the texture brightened by the glow value.
        {{F("mediump float", kGaugeGlowProperty)},
         std::string("    col = tex * (1.0 + ") + kGaugeGlowProperty + ");\n"},
    };
    // Static storage: the descriptions point into these texts.
    static std::vector<std::string> es3, es2;
    static const char* const names[] = {kFlickerShader, kScrollerShader, kAfterimageShader, kOverlayShader,
                                        kGlowShader};
    if (es3.empty())
        for (const Fragment& f : fragments)
        {
            es3.push_back(Es3(f, "texture"));
            es2.push_back(Es2(f));
        }
    std::vector<GlslShaderForTools> out;
    for (size_t i = 0; i < es3.size(); ++i)
        out.push_back({names[i], es3[i].c_str(), es2[i].c_str(), "", i == 3 ? "Transparent" : nullptr, i == 3});
    return out;
}
} // namespace EffectShaders
