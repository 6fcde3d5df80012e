/*
 * Assembles GLSL source texts for two effects, each in an ES 3 and an ES 2 form, and hands them to
 * the shader tools. The ripple shader is returned as a description for lookup by name, while the
 * blur is written out as a multi-pass blit shader. The two forms differ in their declarations,
 * sampling function and output variable; the blur arithmetic is shared.
 */
#include "tools/datagen/content/ViewEffectShaders.h"

#include "Game/Core/GameNames.h"

#include <string>

namespace ViewEffectShaders
{
namespace
{
// The sampler takes its name from the same constant as the property, so the two cannot drift
// apart.
std::string RippleEs3()
{
    return std::string(TARVO_TOOLS_UV_VERTEX_ES3) + "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D " +
           Game::Names::kRippleNormalProperty +
           ";\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(texture(" +
           Game::Names::kRippleNormalProperty + ", uv).rgb, 1.0); }\n#endif\n";
}

std::string RippleEs2()
{
    return std::string(TARVO_TOOLS_UV_VERTEX_ES2) + "#ifdef FRAGMENT\nuniform lowp sampler2D " +
           Game::Names::kRippleNormalProperty +
           ";\nvarying highp vec2 uv;\nvoid main() { gl_FragColor = vec4(texture2D(" +
           Game::Names::kRippleNormalProperty + ", uv).rgb, 1.0); }\n#endif\n";
}

// Five taps: the texel and its four neighbours, one texel of the source away (the engine's
// "_MainTex_TexelSize" companion of the source texture).
std::string BlurFragment(const char* sample, const char* target)
{
    // The caller must already have opened the FRAGMENT block and declared uv; the closing #endif
    // is written here. Five samples times 0.2 add up to a weight of 1, so an area of one colour
    // keeps its brightness.
    return std::string("uniform lowp sampler2D _MainTex;\nuniform highp vec4 _MainTex_TexelSize;\n"
                       "void main() {\n    highp vec2 o = _MainTex_TexelSize.xy;\n    ") +
           target + " = (" + sample + "(_MainTex, uv) + " + sample + "(_MainTex, uv + vec2(o.x, 0.0)) + " + sample +
           "(_MainTex, uv - vec2(o.x, 0.0)) + " + sample + "(_MainTex, uv + vec2(0.0, o.y)) + " + sample +
           "(_MainTex, uv - vec2(0.0, o.y))) * 0.2;\n}\n#endif\n";
}
} // namespace

std::vector<GlslShaderForTools> ShadersFoundByName()
{
    // Static storage: the descriptions point into these texts.
    static const std::string es3 = RippleEs3(), es2 = RippleEs2();
    return {{Game::Names::kRippleShader, es3.c_str(), es2.c_str(), "", nullptr, false}};
}

bool WriteBlurShader(std::vector<uint8_t>& out)
{
    const std::string es3 = std::string(TARVO_TOOLS_UV_VERTEX_ES3) +
                            "#ifdef FRAGMENT\n#version 300 es\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\n" +
                            BlurFragment("texture", "SV_Target0");
    const std::string es2 = std::string(TARVO_TOOLS_UV_VERTEX_ES2) + "#ifdef FRAGMENT\nvarying highp vec2 uv;\n" +
                            BlurFragment("texture2D", "gl_FragColor");
    return WriteMultiPassBlitShaderForTools(Game::Names::kBlurShader, es3.c_str(), es2.c_str(), kBlurPassCount, out);
}
} // namespace ViewEffectShaders
