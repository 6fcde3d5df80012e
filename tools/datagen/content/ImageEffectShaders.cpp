#include "tools/datagen/content/ImageEffectShaders.h"

#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <string>

namespace ImageEffectShaders
{
namespace
{
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* k##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

struct Description
{
    const char* name;
    int passes, blend; // blend: 0 none, 1 by source alpha, 2 added
    std::string uniforms, body;
};

// The centre of a multi-tap blit's taps and their mean, "_BlurOffsets" holding tap 0 and the flip.
const char* const kFourTaps =
    "    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));\n"
    "    highp vec2 off = _BlurOffsets.xy;\n"
    "    highp vec2 c = uv - vec2(off.x, _BlurOffsets.w > 0.5 ? -off.y : off.y) * texel;\n"
    "    highp vec2 a = abs(off) * texel;\n"
    "    mediump vec4 sum = texture(_MainTex, c - a) + texture(_MainTex, c + vec2(-a.x, a.y)) +\n"
    "                       texture(_MainTex, c + a) + texture(_MainTex, c + vec2(a.x, -a.y));\n";

Description Describe(Kind kind)
{
    const std::string offsets = std::string("uniform highp vec4 ") + kEffectBlurOffsetsProperty + ";\n";
    switch (kind)
    {
    case kCard:
        return {"Tarvo/ImageEffects/TestCard", 1, 0, "",
                "    mediump float square = abs(uv.x - 0.5) < 0.2 && abs(uv.y - 0.25) < 0.12 ? 1.0 : 0.0;\n"
                "    col = vec4(vec3(uv.y >= 0.5 ? uv.x : square), 1.0);\n"};
    case kBlurCone:
        return {"Tarvo/ImageEffects/BlurCone", 1, 0, offsets, std::string(kFourTaps) + "    col = 0.25 * sum;\n"};
    case kGlowDownsample:
        return {"Tarvo/ImageEffects/GlowDownsample", 1, 0, "uniform lowp vec4 _Color;\n", "    col = tex * _Color;\n"};
    case kGlowCone:
        return {"Tarvo/ImageEffects/GlowCone", 1, 0, offsets + "uniform lowp vec4 _Color;\n",
                std::string(kFourTaps) + "    col = sum * _Color.a;\n"};
    case kGlowComposite:
        return {"Tarvo/ImageEffects/GlowComposite", 1, 2, "uniform lowp vec4 _Color;\n",
                "    col = vec4(tex.rgb * _Color.a, 0.0);\n"};
    case kVignette:
        return {"Tarvo/ImageEffects/Vignette", 1, 0,
                std::string("uniform mediump float ") + kEffectIntensityProperty + ";\nuniform mediump float " +
                    kEffectBlurProperty + ";\nuniform lowp sampler2D " + kEffectBlurredTextureProperty + ";\n",
                std::string("    highp vec2 d = 2.0 * (uv - 0.5);\n    highp float r2 = dot(d, d);\n"
                            "    col = mix(tex, texture(") +
                    kEffectBlurredTextureProperty + ", uv), clamp(" + kEffectBlurProperty +
                    " * r2, 0.0, 1.0));\n    col.rgb *= clamp(1.0 - " + kEffectIntensityProperty +
                    " * r2, 0.0, 1.0);\n"};
    case kSeparableBlur:
        return {"Tarvo/ImageEffects/SeparableBlur", 1, 0, offsets,
                std::string("    col = (texture(_MainTex, uv - ") + kEffectBlurOffsetsProperty +
                    ".xy) + tex + texture(_MainTex, uv + " + kEffectBlurOffsetsProperty + ".xy)) / 3.0;\n"};
    case kChromaticAberration:
        return {"Tarvo/ImageEffects/ChromaticAberration", 2, 0,
                std::string("uniform mediump float ") + kEffectChromaticStrengthProperty + ";\n",
                std::string("#if TARVO_BLIT_PASS == 0\n    col = tex;\n#else\n    highp vec2 shift = 0.05 * ") +
                    kEffectChromaticStrengthProperty +
                    " * (uv - 0.5);\n    col = vec4(texture(_MainTex, uv - shift).r, tex.g, texture(_MainTex, uv + "
                    "shift).b, tex.a);\n#endif\n"};
    case kAccumulation:
        return {"Tarvo/ImageEffects/Accumulation", 1, 1,
                std::string("uniform mediump float ") + kEffectNewFrameWeightProperty + ";\n",
                std::string("    col = vec4(tex.rgb, ") + kEffectNewFrameWeightProperty + ");\n"};
    case kThreePassOcclusion:
        return {"Tarvo/ImageEffects/ThreePassOcclusion", 3, 0, "", "    col = tex;\n"};
    case kStretchLuminance:
        return {"Tarvo/ImageEffects/StretchLuminance", 1, 0, "",
                "    col = vec4(vec3(dot(tex.rgb, vec3(0.25, 0.5, 0.25))), 1.0);\n"};
    case kStretchReduce:
        return {"Tarvo/ImageEffects/StretchReduce", 1, 0, "", "    col = tex;\n"};
    case kStretchAdapt:
        return {"Tarvo/ImageEffects/StretchAdapt", 1, 0,
                std::string("uniform highp vec4 ") + kEffectAdaptParamsProperty + ";\nuniform lowp sampler2D " +
                    kEffectCurrentLuminanceProperty + ";\n",
                std::string("    highp vec4 p = ") + kEffectAdaptParamsProperty +
                    ";\n    col = vec4(vec3(clamp(mix(tex.r, texture(" + kEffectCurrentLuminanceProperty +
                    ", vec2(0.5)).r, p.x), p.y, p.z)), 1.0);\n"};
    case kStretchApply:
        return {"Tarvo/ImageEffects/StretchApply", 1, 0,
                std::string("uniform lowp sampler2D ") + kEffectAdaptTextureProperty + ";\n",
                std::string("    mediump float a = max(texture(") + kEffectAdaptTextureProperty +
                    ", vec2(0.5)).r, 0.01);\n    col = vec4(clamp(tex.rgb * (0.5 / a), 0.0, 1.0), 1.0);\n"};
    case kFlatCard:
        return {"Tarvo/ImageEffects/FlatCard", 1, 0, "uniform lowp vec4 _Color;\n",
                "    col = vec4(_Color.rgb, 1.0);\n"};
    default:
        return {nullptr, 0, 0, "", ""};
    }
}
} // namespace

const char* Name(Kind kind)
{
    return Describe(kind).name;
}

bool Write(Kind kind, std::vector<uint8_t>& out)
{
    const Description d = Describe(kind);
    if (d.name == nullptr)
        return false;
    const std::string es3 = std::string(TARVO_TOOLS_UV_VERTEX_ES3) +
                            "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _MainTex;\n" + d.uniforms +
                            "in highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() {\n"
                            "    mediump vec4 tex = texture(_MainTex, uv);\n    mediump vec4 col;\n" +
                            d.body + "    SV_Target0 = col;\n}\n#endif\n";
    return WriteIndexedBlitShaderForTools(d.name, es3.c_str(), nullptr, d.passes, d.blend, out);
}
} // namespace ImageEffectShaders
