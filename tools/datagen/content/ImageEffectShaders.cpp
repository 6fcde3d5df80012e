/*
 * Produces the image effects' shaders as GLSL ES 3.0 text and serialises them through the shader
 * writer, along with two shaders for scene geometry and a few small lookup textures. Describe
 * gives an effect's passes, blending, declarations and fragment body; Write sets that body into a
 * common fragment stage, which samples the source into `tex` first and outputs `col` last. Bodies
 * of several passes branch on TARVO_BLIT_PASS. Property names come from the literal table, either
 * as the k-prefixed constants or through the defines that Write puts into the text. Nothing is
 * cached: a call builds its strings afresh.
 */
#include "tools/datagen/content/ImageEffectShaders.h"

#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "tools/datagen/content/SmokeRoom.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ImageEffectShaders
{
namespace
{
// The table is included twice with different meanings of this macro. Here a row becomes a string
// constant named k plus its id, which is where the kEffect... names in Describe come from; the
// undef frees the macro for PropertyDefines.
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* k##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

// Every material property name of the literal table as a define of its role's name, so that the texts
// below name a property by its role ("EffectThresholdProperty") and the game's name stands in its place.
std::string PropertyDefines()
{
    // A row of the role `property` with id EffectThresholdProperty and text "_X" would add the
    // line "#define EffectThresholdProperty _X". The role is compared as text at run time, and
    // rows of other roles add nothing. `text` must be a string literal for the concatenation to
    // work.
    std::string defines;
#define GRAPH_RUNTIME_LITERAL(id, text, role)                                                                          \
    if (std::string(#role) == "property")                                                                              \
        defines += std::string("#define " #id " ") + text + "\n";
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL
    return defines;
}

// What Write needs for one effect. `uniforms` is pasted at global scope, so it may also hold
// functions and `in` variables; `body` is pasted inside main, where `uv` and `tex` are ready, and
// must assign `col` in each pass. Describe fills the leading members by position, so their order
// matters.
struct Description
{
    const char* name;
    int passes, blend; // blend: 0 none, 1 by source alpha, 2 added, 3 added with alpha
    std::string uniforms, body;
    // A vertex stage of its own (with the property defines), else the plain blit's.
    const char* vertex = nullptr;
    // One pass added (one, one, alpha too) whatever `blend` says; the mesh's second texture coordinates read.
    int addedPass = -1;
    bool secondTexCoord = false;
};

// The centre of a multi-tap blit's taps and their mean, "_BlurOffsets" holding tap 0 and the flip.
const char* const kFourTaps =
    "    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));\n"
    "    highp vec2 off = _BlurOffsets.xy;\n"
    "    highp vec2 c = uv - vec2(off.x, _BlurOffsets.w > 0.5 ? -off.y : off.y) * texel;\n"
    "    highp vec2 a = abs(off) * texel;\n"
    "    mediump vec4 sum = texture(_MainTex, c - a) + texture(_MainTex, c + vec2(-a.x, a.y)) +\n"
    "                       texture(_MainTex, c + a) + texture(_MainTex, c + vec2(a.x, -a.y));\n";

// The camera's depth texture as the linear depth in [0, 1] of the far plane.
const char* const kLinearDepth =
    "uniform highp sampler2D _CameraDepthTexture;\nuniform highp vec4 _ZBufferParams;\n"
    "highp float linearDepth(highp vec2 at) {\n"
    "    return 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, at).r + _ZBufferParams.y);\n}\n";
// The fog's quad: each corner's frustum row picked by its z, the quad itself at z 0.1.
const char* const kFrustumVertex =
    "#ifdef VERTEX\n#version 300 es\nTARVO_PROPERTY_DEFINES"
    "uniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"
    "uniform highp mat4 EffectFrustumCornersProperty;\n"
    "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 uv;\nout highp vec3 ray;\n"
    "void main() {\n"
    "    int row = int(in_POSITION0.z + 0.5);\n"
    "    highp mat4 m = EffectFrustumCornersProperty;\n"
    "    ray = vec3(m[0][row], m[1][row], m[2][row]);\n"
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * vec4(in_POSITION0.xy, 0.1, 1.0));\n"
    "    uv = in_TEXCOORD0;\n}\n#endif\n";

// The bokeh sprites: one quad a texel of the points texture, its four corners at the texel's lower left
// in clip space (no matrix), spread about the texel's centre by the aspect-scale vector; a quad of a
// dark point is dropped behind the far plane.
const char* const kBokehVertex =
    "#ifdef VERTEX\n#version 300 es\nTARVO_PROPERTY_DEFINES"
    "uniform highp sampler2D EffectBokehPointsProperty;\nuniform highp vec4 EffectAspectScaleProperty;\n"
    "uniform mediump float EffectIntensityProperty;\n"
    "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nin highp vec2 in_TEXCOORD1;\n"
    "out highp vec2 uv;\nout mediump vec4 point;\n"
    "void main() {\n"
    "    highp vec2 size = vec2(textureSize(EffectBokehPointsProperty, 0));\n"
    "    point = texelFetch(EffectBokehPointsProperty, ivec2(in_TEXCOORD1 * size + 0.5), 0) * "
    "EffectIntensityProperty;\n"
    "    highp vec4 s = EffectAspectScaleProperty;\n"
    "    highp vec2 at = in_POSITION0.xy + 1.0 / size + in_TEXCOORD0 * s.xy - s.zw * s.x;\n"
    "    bool lit = max(point.r, max(point.g, point.b)) > 0.0;\n"
    "    gl_Position = lit ? vec4(at, 0.0, 1.0) : vec4(0.0, 0.0, 2.0, 1.0);\n"
    "    uv = in_TEXCOORD0;\n}\n#endif\n";

// The ramp texture's texel for a value in [0, 1].
const char* const kRampLookup =
    "uniform lowp sampler2D EffectRampTextureProperty;\n"
    "highp vec2 ramp(highp float t) { return vec2(t * (255.0 / 256.0) + 0.5 / 256.0, 0.5); }\n";
// The depth-and-normals texture and its depth, two bytes in z and w.
const char* const kDepthNormals = "uniform highp sampler2D _CameraDepthNormalsTexture;\n"
                                  "highp float depthOf(highp vec4 e) { return dot(e.zw, vec2(1.0, 1.0 / 255.0)); }\n";
// Shared by the two noise effects. The intensity is a vec4 here, x for the grain and y for the
// scratches, while other effects declare the same property as a float.
const char* const kNoiseInputs =
    "uniform lowp sampler2D EffectGrainTextureProperty;\nuniform lowp sampler2D EffectScratchTextureProperty;\n"
    "uniform highp vec4 EffectGrainOffsetScaleProperty;\nuniform highp vec4 EffectScratchOffsetScaleProperty;\n"
    "uniform mediump vec4 EffectIntensityProperty;\n";
// Statements for the start of a body: they leave the grain in `g` and the scratches in `s`. The
// vectors hold the offset in xy and the scale in zw, so a scale of 4 runs the coordinate from 0 to
// 4 across the screen.
const char* const kNoiseSamples = "    mediump vec4 g = texture(EffectGrainTextureProperty, uv * "
                                  "EffectGrainOffsetScaleProperty.zw + EffectGrainOffsetScaleProperty.xy);\n"
                                  "    mediump vec4 s = texture(EffectScratchTextureProperty, uv * "
                                  "EffectScratchOffsetScaleProperty.zw + EffectScratchOffsetScaleProperty.xy);\n";

// A new effect needs a case here: without one the default answers with a null name, which Write
// reports as false. The pass count must cover the highest TARVO_BLIT_PASS its body tests.
Description Describe(Kind kind)
{
    const std::string offsets = std::string("uniform highp vec4 ") + kEffectBlurOffsetsProperty + ";\n";
    switch (kind)
    {
    // Draws a pattern and ignores the source. The upper half is a grey ramp from left to right;
    // the lower left quarter is black with a white square around (0.25, 0.25); the lower right
    // quarter is split into red and green above blue and yellow. So (0.8, 0.3) is green.
    case kCard:
        return {"Tarvo/ImageEffects/TestCard", 1, 0, "",
                "    mediump float square = abs(uv.x - 0.25) < 0.1 && abs(uv.y - 0.25) < 0.12 ? 1.0 : 0.0;\n"
                "    bool top = uv.y >= 0.25, right = uv.x >= 0.75;\n"
                "    mediump vec3 quadrant = top ? (right ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0))\n"
                "                                : (right ? vec3(1.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0));\n"
                "    col = vec4(uv.y >= 0.5 ? vec3(uv.x) : uv.x >= 0.5 ? quadrant : vec3(square), 1.0);\n"};
    // The four taps are summed, so 0.25 makes their mean. With an offset of (0.5, 0.5) and no
    // flip, the centre moves back half a texel and the taps fall on 0 and -1 texel along both
    // axes.
    case kBlurCone:
        return {"Tarvo/ImageEffects/BlurCone", 1, 0, offsets, std::string(kFourTaps) + "    col = 0.25 * sum;\n"};
    case kGlowDownsample:
        return {"Tarvo/ImageEffects/GlowDownsample", 1, 0, "uniform lowp vec4 _Color;\n", "    col = tex * _Color;\n"};
    // The same four taps as the blur cone, but the colour's alpha is the weight: 0.25 gives the
    // plain mean, and a larger alpha brightens the glow with each use.
    case kGlowCone:
        return {"Tarvo/ImageEffects/GlowCone", 1, 0, offsets + "uniform lowp vec4 _Color;\n",
                std::string(kFourTaps) + "    col = sum * _Color.a;\n"};
    // Blending adds this to the target, the glow's strength being the colour's alpha. The output
    // alpha is 0, so the glow has none to add.
    case kGlowComposite:
        return {"Tarvo/ImageEffects/GlowComposite", 1, 2, "uniform lowp vec4 _Color;\n",
                "    col = vec4(tex.rgb * _Color.a, 0.0);\n"};
    // r2 is 0 at the centre, 1 at the middle of an edge and 2 in a corner. With a blur of 0.5 a
    // corner is fully blurred and an edge's middle half; with an intensity of 0.3 a corner keeps
    // 0.4 of its light. The clamps stop either term from overshooting at large settings.
    case kVignette:
        return {"Tarvo/ImageEffects/Vignette", 1, 0,
                std::string("uniform mediump float ") + kEffectIntensityProperty + ";\nuniform mediump float " +
                    kEffectBlurProperty + ";\nuniform lowp sampler2D " + kEffectBlurredTextureProperty + ";\n",
                std::string("    highp vec2 d = 2.0 * (uv - 0.5);\n    highp float r2 = dot(d, d);\n"
                            "    col = mix(tex, texture(") +
                    kEffectBlurredTextureProperty + ", uv), clamp(" + kEffectBlurProperty +
                    " * r2, 0.0, 1.0));\n    col.rgb *= clamp(1.0 - " + kEffectIntensityProperty +
                    " * r2, 0.0, 1.0);\n"};
    // Three equal taps along one direction, `tex` being the middle one. The offset's xy chooses
    // the direction, so blurring both ways takes two draws.
    case kSeparableBlur:
        return {"Tarvo/ImageEffects/SeparableBlur", 1, 0, offsets,
                std::string("    col = (texture(_MainTex, uv - ") + kEffectBlurOffsetsProperty +
                    ".xy) + tex + texture(_MainTex, uv + " + kEffectBlurOffsetsProperty + ".xy)) / 3.0;\n"};
    // Pass 0 copies. Pass 1 leaves green and alpha in place and samples red nearer the centre and
    // blue farther out for a positive strength: at the right edge with strength 1 the shift is
    // 0.025, so red is read at 0.975 and blue at 1.025.
    case kChromaticAberration:
        return {"Tarvo/ImageEffects/ChromaticAberration", 2, 0,
                std::string("uniform mediump float ") + kEffectChromaticStrengthProperty + ";\n",
                std::string("#if TARVO_BLIT_PASS == 0\n    col = tex;\n#else\n    highp vec2 shift = 0.05 * ") +
                    kEffectChromaticStrengthProperty +
                    " * (uv - 0.5);\n    col = vec4(texture(_MainTex, uv - shift).r, tex.g, texture(_MainTex, uv + "
                    "shift).b, tex.a);\n#endif\n"};
    // The weight goes out as alpha and the blend does the mixing: a weight of 0.25 keeps three
    // quarters of what the target holds. The target must therefore still contain the earlier
    // frames when this is drawn.
    case kAccumulation:
        return {"Tarvo/ImageEffects/Accumulation", 1, 1,
                std::string("uniform mediump float ") + kEffectNewFrameWeightProperty + ";\n",
                std::string("    col = vec4(tex.rgb, ") + kEffectNewFrameWeightProperty + ");\n"};
    // Passes 0 to 2 exist so that they can be drawn by index; each one copies the source
    // unchanged.
    case kThreePassOcclusion:
        return {"Tarvo/ImageEffects/ThreePassOcclusion", 3, 0, "", "    col = tex;\n"};
    // The weights add up to 1, so white stays at 1, and the grey is written to the three colour
    // channels.
    case kStretchLuminance:
        return {"Tarvo/ImageEffects/StretchLuminance", 1, 0, "",
                "    col = vec4(vec3(dot(tex.rgb, vec3(0.25, 0.5, 0.25))), 1.0);\n"};
    case kStretchReduce:
        return {"Tarvo/ImageEffects/StretchReduce", 1, 0, "", "    col = tex;\n"};
    // `tex` is the value adapted so far and the other texture, read at its middle, is the new
    // luminance. A rate p.x of 0.1 moves 0.4 towards 0.8 by a tenth of the gap, to 0.44; p.y and
    // p.z then bound the result.
    case kStretchAdapt:
        return {"Tarvo/ImageEffects/StretchAdapt", 1, 0,
                std::string("uniform highp vec4 ") + kEffectAdaptParamsProperty + ";\nuniform lowp sampler2D " +
                    kEffectCurrentLuminanceProperty + ";\n",
                std::string("    highp vec4 p = ") + kEffectAdaptParamsProperty +
                    ";\n    col = vec4(vec3(clamp(mix(tex.r, texture(" + kEffectCurrentLuminanceProperty +
                    ", vec2(0.5)).r, p.x), p.y, p.z)), 1.0);\n"};
    // Scales the image so that the adapted luminance lands on 0.5: a value of 0.25 doubles the
    // colours and 0.5 leaves them alone. The floor of 0.01 prevents a division by zero on a black
    // frame and limits the gain to 50.
    case kStretchApply:
        return {"Tarvo/ImageEffects/StretchApply", 1, 0,
                std::string("uniform lowp sampler2D ") + kEffectAdaptTextureProperty + ";\n",
                std::string("    mediump float a = max(texture(") + kEffectAdaptTextureProperty +
                    ", vec2(0.5)).r, 0.01);\n    col = vec4(clamp(tex.rgb * (0.5 / a), 0.0, 1.0), 1.0);\n"};
    case kFlatCard:
        return {"Tarvo/ImageEffects/FlatCard", 1, 0, "uniform lowp vec4 _Color;\n",
                "    col = vec4(_Color.rgb, 1.0);\n"};
    // The channels are looked up separately, red in the ramp's red and so on. ramp() maps 0 to
    // 0.5/256 and 1 to 255.5/256, the centres of the first and last texels, so a ramp 256 texels
    // wide is hit without blending past its ends.
    case kRamp:
        return {"Tarvo/ImageEffects/Ramp", 1, 0, kRampLookup,
                "    col = vec4(texture(EffectRampTextureProperty, ramp(tex.r)).r, texture(EffectRampTextureProperty, "
                "ramp(tex.g)).g,\n"
                "               texture(EffectRampTextureProperty, ramp(tex.b)).b, tex.a);\n"};
    // The offset is added before the clamp, so the lookup stays within the ramp: a luminance of
    // 0.8 with an offset of 0.4 reads its last texel. The ramp's colour replaces the source's and
    // the alpha is kept.
    case kGrayscale:
        return {"Tarvo/ImageEffects/Grayscale", 1, 0,
                std::string(kRampLookup) + "uniform mediump float EffectRampOffsetProperty;\n",
                "    mediump float l = clamp(dot(tex.rgb, vec3(0.299, 0.587, 0.114)) + EffectRampOffsetProperty, 0.0, "
                "1.0);\n"
                "    col = vec4(texture(EffectRampTextureProperty, ramp(l)).rgb, tex.a);\n"};
    // The red and green rows add up to 1.351 and 1.203, so bright pixels would pass 1 and the
    // clamp holds them; white becomes (1, 1, 0.937).
    case kSepia:
        return {"Tarvo/ImageEffects/Sepia", 1, 0, "",
                "    col = vec4(clamp(vec3(dot(tex.rgb, vec3(0.393, 0.769, 0.189)), dot(tex.rgb, vec3(0.349, 0.686, "
                "0.168)),\n                         dot(tex.rgb, vec3(0.272, 0.534, 0.131))), 0.0, 1.0), tex.a);\n"};
    // Compares a pixel with its right and upper neighbours. The threshold is set against a squared
    // colour distance, so a difference of 0.1 in all three channels counts as 0.03. Edges turn
    // black but keep their alpha.
    case kColorEdges:
        return {"Tarvo/ImageEffects/ColorEdges", 1, 0, "uniform mediump float EffectThresholdProperty;\n",
                "    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));\n"
                "    mediump vec3 r = tex.rgb - texture(_MainTex, uv + vec2(texel.x, 0.0)).rgb;\n"
                "    mediump vec3 u = tex.rgb - texture(_MainTex, uv + vec2(0.0, texel.y)).rgb;\n"
                "    col = max(dot(r, r), dot(u, u)) > EffectThresholdProperty ? vec4(0.0, 0.0, 0.0, tex.a) : tex;\n"};
    // The centre is in xy and the radii are in zw, so the region is an ellipse in texture space
    // and neither radius may be 0. At the centre the matrix acts fully, halfway out the point is
    // the mean of the turned and unturned offsets, and from the radius on nothing moves.
    case kTwirl:
        return {"Tarvo/ImageEffects/Twirl", 1, 0,
                "uniform highp mat4 EffectRotationProperty;\nuniform highp vec4 EffectCenterRadiusProperty;\n",
                "    highp vec2 o = uv - EffectCenterRadiusProperty.xy;\n"
                "    highp vec2 turned = (EffectRotationProperty * vec4(o, 0.0, 0.0)).xy;\n"
                "    col = texture(_MainTex, EffectCenterRadiusProperty.xy + mix(turned, o, min(1.0, length(o / "
                "EffectCenterRadiusProperty.zw))));\n"};
    // The angle itself fades, from full at the centre through half at half the radius to 0 at the
    // rim. Being a true rotation it keeps the offset's length, unlike the twirl's straight mix
    // between two points.
    case kVortex:
        return {"Tarvo/ImageEffects/Vortex", 1, 0,
                "uniform highp float EffectAngleProperty;\nuniform highp vec4 EffectCenterRadiusProperty;\n",
                "    highp vec2 o = uv - EffectCenterRadiusProperty.xy;\n"
                "    highp float a = EffectAngleProperty * max(0.0, 1.0 - length(o / EffectCenterRadiusProperty.zw));\n"
                "    highp float s = sin(a), k = cos(a);\n"
                "    col = texture(_MainTex, EffectCenterRadiusProperty.xy + vec2(k * o.x - s * o.y, s * o.x + k * "
                "o.y));\n"};
    // d runs from -1 to 1. The horizontal shift is greatest on the middle row and vanishes at the
    // top and bottom, and the vertical one likewise with the axes exchanged, so corners stay put.
    // With a.x at 0.1 the middle of the right edge reads 0.9.
    case kFisheye:
        return {"Tarvo/ImageEffects/Fisheye", 1, 0, std::string("uniform highp vec4 ") + kEffectAmountProperty + ";\n",
                std::string("    highp vec2 d = 2.0 * (uv - 0.5);\n    highp vec4 a = ") + kEffectAmountProperty +
                    ";\n    col = texture(_MainTex, uv - vec2(a.x * d.x * (1.0 - d.y * d.y), a.y * d.y * (1.0 - d.x * "
                    "d.x)));\n"};
    // Pass 0 smooths horizontally and pass 1 vertically with weights 1, 2, 1 over 4, which keep
    // the brightness; pass 2 copies. The source must be bound at the size meant, since the texel
    // comes from its own dimensions.
    case kAntialiasing:
        return {
            "Tarvo/ImageEffects/Antialiasing", 3, 0, "",
            "    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));\n"
            "#if TARVO_BLIT_PASS == 2\n    col = tex;\n#else\n"
            "    highp vec2 step = TARVO_BLIT_PASS == 0 ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);\n"
            "    col = 0.25 * (texture(_MainTex, uv - step) + 2.0 * tex + texture(_MainTex, uv + step));\n#endif\n"};
    // Compares the two pairs of diagonal neighbours; one unequal pair makes an edge. The depth
    // tolerance grows with distance: at sensitivity 1 and depth 0.5 a step below 0.045 passes.
    // Normals count only in pass 0. Away from edges, the edges-only value fades the image into the
    // background colour.
    case kGeometryEdges:
        return {"Tarvo/ImageEffects/GeometryEdges", 2, 0,
                std::string(kDepthNormals) + "uniform highp vec4 " + kEffectSensitivityProperty +
                    ";\nuniform mediump float " + kEffectEdgesOnlyProperty + ";\nuniform mediump vec4 " +
                    kEffectBackgroundColorProperty +
                    ";\nbool same(highp vec4 a, highp vec4 b) {\n"
                    "    highp vec2 n = abs(a.xy - b.xy) * EffectSensitivityProperty.y;\n"
                    "    bool normals = TARVO_BLIT_PASS != 0 || n.x + n.y < 0.1;\n"
                    "    return normals && abs(depthOf(a) - depthOf(b)) * EffectSensitivityProperty.x < 0.09 * "
                    "depthOf(a);\n}\n",
                std::string("    highp vec2 t = 1.0 / vec2(textureSize(_CameraDepthNormalsTexture, 0));\n"
                            "    bool edge = !same(texture(_CameraDepthNormalsTexture, uv + t), "
                            "texture(_CameraDepthNormalsTexture, uv - t)) ||\n"
                            "                !same(texture(_CameraDepthNormalsTexture, uv + vec2(t.x, -t.y)),\n"
                            "                      texture(_CameraDepthNormalsTexture, uv + vec2(-t.x, t.y)));\n"
                            "    col = edge ? vec4(0.0, 0.0, 0.0, tex.a) : mix(tex, ") +
                    kEffectBackgroundColorProperty + ", " + kEffectEdgesOnlyProperty + ");\n"};
    // 2t - 1 turns a texture value of 0.5 into no change. Only the red of the noise is used, added
    // equally to the three channels, so the grain is grey. MakeTexture's grain has 192 there,
    // about +0.51, which at intensity 0.1 lifts the channels by 0.05.
    case kNoiseRGB:
        return {"Tarvo/ImageEffects/NoiseRGB", 1, 0, kNoiseInputs,
                std::string(kNoiseSamples) +
                    "    col = vec4(clamp(tex.rgb + (2.0 * g.r - 1.0) * EffectIntensityProperty.x + (2.0 * "
                    "s.r - 1.0) * EffectIntensityProperty.y, 0.0, 1.0), tex.a);\n"};
    // The grain's three channels disturb luminance and both colour differences, while the
    // scratches touch luminance alone. The way back undoes the same factors, green being solved
    // from the luminance equation, so zero intensities return the source colour. A factor changed
    // on one side must change on the other.
    case kNoiseYUV:
        return {"Tarvo/ImageEffects/NoiseYUV", 1, 0, kNoiseInputs,
                std::string(kNoiseSamples) +
                    "    mediump float y = dot(tex.rgb, vec3(0.299, 0.587, 0.114));\n"
                    "    mediump vec3 yuv = vec3(y, 0.492 * (tex.b - y), 0.877 * (tex.r - y)) + (2.0 * g.rgb - 1.0) * "
                    "EffectIntensityProperty.x;\n    yuv.x += (2.0 * s.r - 1.0) * EffectIntensityProperty.y;\n"
                    "    mediump float r = yuv.x + yuv.z / 0.877, b = yuv.x + yuv.y / 0.492;\n"
                    "    col = vec4(clamp(vec3(r, (yuv.x - 0.299 * r - 0.114 * b) / 0.587, b), 0.0, 1.0), tex.a);\n"};
    // Passes 0 to 2 take 4, 8 and 12 taps on a ring around the pixel. A tap nearer than the pixel
    // gives a positive e, which counts once above params.y and weighs less the larger it is. If
    // half the taps count fully and params.w is 1, the result is 0.5. Pass 3 blurs the occlusion
    // along one direction and pass 4 multiplies the image by it.
    case kOcclusion:
        return {
            "Tarvo/ImageEffects/Occlusion", 5, 0,
            std::string(kDepthNormals) +
                "uniform highp vec4 EffectFarCornerProperty;\nuniform highp vec4 EffectParamsProperty;\nuniform highp "
                "vec4 "
                "EffectTexelOffsetProperty;\nuniform lowp sampler2D EffectOcclusionTextureProperty;\n",
            "#if TARVO_BLIT_PASS < 3\n"
            "    highp float z = depthOf(texture(_CameraDepthNormalsTexture, uv)), sum = 0.0;\n"
            "    const int n = 4 * (TARVO_BLIT_PASS + 1);\n"
            "    for (int i = 0; i < n; ++i) {\n"
            "        highp float a = 6.2831853 * float(i) / float(n);\n"
            "        highp vec2 at = uv + 0.1 * EffectParamsProperty.x * vec2(cos(a), sin(a));\n"
            "        highp float e = (z - depthOf(texture(_CameraDepthNormalsTexture, at))) * "
            "EffectFarCornerProperty.z;\n"
            "        sum += e > EffectParamsProperty.y ? 1.0 / (1.0 + e * e * EffectParamsProperty.z) : 0.0;\n    }\n"
            "    col = vec4(1.0 - clamp(sum / float(n) * EffectParamsProperty.w, 0.0, 1.0));\n"
            "#elif TARVO_BLIT_PASS == 3\n"
            "    col = (texture(EffectOcclusionTextureProperty, uv - EffectTexelOffsetProperty.xy) + "
            "texture(EffectOcclusionTextureProperty, uv) +\n"
            "           texture(EffectOcclusionTextureProperty, uv + EffectTexelOffsetProperty.xy)) / 3.0;\n"
            "#else\n    col = vec4(tex.rgb * texture(EffectOcclusionTextureProperty, uv).r, tex.a);\n#endif\n"};
    // The lookup holds one curve a row in four rows, red, green and blue reading rows 0 to 2 at
    // their centres: 0.125, 0.375 and 0.625. The fourth row is not read. Columns follow the same
    // 256-texel mapping as the ramp.
    case kCurves:
        return {"Tarvo/ImageEffects/Curves", 1, 0,
                "uniform lowp sampler2D EffectColorLookupProperty;\n"
                "mediump float curve(mediump float c, mediump float row) {\n"
                "    return texture(EffectColorLookupProperty, vec2(c * (255.0 / 256.0) + 0.5 / 256.0, (row + 0.5) / "
                "4.0)).r;\n}\n",
                "    col = vec4(curve(tex.r, 0.0), curve(tex.g, 1.0), curve(tex.b, 2.0), tex.a);\n"};
    // Evaluates two sets of curves and mixes them by a weight that the one-row depth curve gives
    // for the pixel's linear depth: 0 takes the first lookup, 1 the depth lookup. at() takes the
    // row count so that it can serve both layouts.
    case kCurvesByDepth:
        return {"Tarvo/ImageEffects/CurvesByDepth", 1, 0,
                std::string(kLinearDepth) +
                    "uniform lowp sampler2D EffectColorLookupProperty;\nuniform lowp sampler2D "
                    "EffectDepthColorLookupProperty;\nuniform lowp sampler2D EffectDepthCurveProperty;\n"
                    "highp vec2 at(mediump float c, mediump float row, mediump float rows) {\n"
                    "    return vec2(c * (255.0 / 256.0) + 0.5 / 256.0, (row + 0.5) / rows);\n}\n"
                    "mediump vec3 curves(lowp sampler2D lookup, mediump vec3 c) {\n"
                    "    return vec3(texture(lookup, at(c.r, 0.0, 4.0)).r, texture(lookup, at(c.g, 1.0, 4.0)).r,\n"
                    "                texture(lookup, at(c.b, 2.0, 4.0)).r);\n}\n",
                "    mediump float w = texture(EffectDepthCurveProperty, at(linearDepth(uv), 0.0, 1.0)).r;\n"
                "    col = vec4(mix(curves(EffectColorLookupProperty, tex.rgb), curves(EffectDepthColorLookupProperty, "
                "tex.rgb), w), tex.a);\n"};
    // A hard replacement within a distance of 0.1 in RGB: there the target colour is written
    // whole, its alpha included, with no soft border.
    case kSelectiveColor:
        return {"Tarvo/ImageEffects/SelectiveColor", 1, 0,
                "uniform lowp vec4 EffectFromColorProperty;\nuniform lowp vec4 EffectToColorProperty;\n",
                "    col = distance(tex.rgb, EffectFromColorProperty.rgb) < 0.1 ? EffectToColorProperty : tex;\n"};
    // Pushes a pixel away from its blurred value where their luminance differs by more than the
    // threshold in either direction. A pixel of 0.6 over a blur of 0.5 becomes 0.65 at amount 0.5;
    // flatter areas pass through unchanged.
    case kContrastComposite:
        return {"Tarvo/ImageEffects/ContrastComposite", 1, 0,
                "uniform lowp sampler2D EffectBlurredImageProperty;\nuniform mediump float EffectAmountProperty;\n"
                "uniform mediump float EffectThresholdProperty;\n",
                "    mediump vec4 d = tex - texture(EffectBlurredImageProperty, uv);\n"
                "    bool edge = abs(dot(d.rgb, vec3(0.299, 0.587, 0.114))) > EffectThresholdProperty;\n"
                "    col = edge ? clamp(tex + d * EffectAmountProperty, 0.0, 1.0) : tex;\n"};
    // The depth goes out as stored, not made linear, so a reader of the result must convert it
    // itself.
    case kDepthFetch:
        return {"Tarvo/ImageEffects/DepthFetch", 1, 0, "uniform highp sampler2D _CameraDepthTexture;\n",
                "    col = vec4(vec3(texture(_CameraDepthTexture, uv).r), 1.0);\n"};
    // Darkens where the depth value exceeds its blurred surroundings. With amount 0.5 a difference
    // of 0.05 takes away 0.2 of the light. A negative difference clamps to 0, so nothing is
    // brightened.
    case kCreaseApply:
        return {
            "Tarvo/ImageEffects/CreaseApply", 1, 0,
            "uniform highp sampler2D EffectFullDepthProperty;\nuniform highp sampler2D EffectBlurredDepthProperty;\n"
            "uniform mediump float EffectAmountProperty;\n",
            "    highp float h = texture(EffectFullDepthProperty, uv).r, l = texture(EffectBlurredDepthProperty, "
            "uv).r;\n"
            "    col = vec4(tex.rgb * (1.0 - clamp(8.0 * EffectAmountProperty * (h - l), 0.0, 1.0)), tex.a);\n"};
    // Passes 2 and 3 make the mask, from far depth or from likeness to the skybox, and fade it
    // with distance from the sun: a w of 0.75 at distance 0.5 leaves 0.25. Pass 1 smears the mask
    // by averaging six taps from the pixel towards the sun. Passes 0 and 4 lay the tinted shafts
    // over the image, by screen and by addition; there the colour buffer holds the shafts.
    case kSunShafts:
        return {"Tarvo/ImageEffects/SunShafts", 5, 0,
                std::string(kLinearDepth) +
                    "uniform highp vec4 EffectShaftBlurRadiusProperty;\nuniform highp vec4 EffectSunPositionProperty;\n"
                    "uniform mediump float EffectNoSkyboxMaskProperty;\nuniform mediump vec4 EffectSunColorProperty;\n"
                    "uniform lowp sampler2D EffectSkyboxProperty;\nuniform lowp sampler2D EffectColorBufferProperty;\n",
                "    highp vec2 toSun = EffectSunPositionProperty.xy - uv;\n"
                "    mediump float reach = clamp(EffectSunPositionProperty.w - length(toSun), 0.0, 1.0);\n"
                "    mediump vec4 shaft = clamp(texture(EffectColorBufferProperty, uv) * EffectSunColorProperty, 0.0, "
                "1.0);\n"
                "#if TARVO_BLIT_PASS == 0\n    col = vec4(1.0 - (1.0 - tex.rgb) * (1.0 - shaft.rgb), tex.a);\n"
                "#elif TARVO_BLIT_PASS == 1\n"
                "    highp vec2 step = toSun * EffectShaftBlurRadiusProperty.xy;\n    col = vec4(0.0);\n"
                "    for (int i = 0; i < 6; ++i)\n        col += texture(_MainTex, uv + float(i) * step);\n"
                "    col /= 6.0;\n"
                "#elif TARVO_BLIT_PASS == 2\n    col = linearDepth(uv) > 0.99 ? tex * reach : vec4(0.0);\n"
                "#elif TARVO_BLIT_PASS == 3\n"
                "    bool sky = distance(tex.rgb, texture(EffectSkyboxProperty, uv).rgb) < 0.1;\n"
                "    col = (sky ? tex : tex * EffectNoSkyboxMaskProperty) * reach;\n"
                "#else\n    col = vec4(clamp(tex.rgb + shaft.rgb, 0.0, 1.0), tex.a);\n#endif\n"};
    case kSimpleClear:
        return {"Tarvo/ImageEffects/SimpleClear", 1, 0, "", "    col = vec4(0.0);\n"};
    // The focus texture holds the blur amount, 0 for sharp. Pass 0 writes it for depths before the
    // focus p.y, pass 5 for those behind, keeping the larger of its value and the texture's: with
    // a spread of 0.2, a depth 0.1 off gives 0.5. Passes 3 and 6 blur, 1 mixes sharp and blurred,
    // 4 shows the amount, 2 and 7 copy. The floor on `spread` avoids a division by zero.
    case kTiltShift:
        return {
            "Tarvo/ImageEffects/TiltShift", 8, 0,
            std::string(kLinearDepth) + offsets +
                "uniform highp vec4 EffectFocusParamsProperty;\nuniform lowp sampler2D EffectFocusTextureProperty;\n"
                "uniform lowp sampler2D EffectTiltBlurredProperty;\n",
            "    highp vec4 p = EffectFocusParamsProperty;\n"
            "    highp float d = linearDepth(uv), spread = max(p.w, 1e-4);\n"
            "    mediump float focus = texture(EffectFocusTextureProperty, uv).r;\n"
            "#if TARVO_BLIT_PASS == 0\n    col = vec4(vec3(clamp((p.y - d) / spread, 0.0, 1.0)), 1.0);\n"
            "#elif TARVO_BLIT_PASS == 1\n    col = mix(tex, texture(EffectTiltBlurredProperty, uv), focus);\n"
            "#elif TARVO_BLIT_PASS == 3 || TARVO_BLIT_PASS == 6\n"
            "    col = (texture(_MainTex, uv - EffectBlurOffsetsProperty.xy) + tex + texture(_MainTex, uv + "
            "EffectBlurOffsetsProperty.xy)) / 3.0;\n"
            "#elif TARVO_BLIT_PASS == 4\n    col = vec4(vec3(focus), 1.0);\n"
            "#elif TARVO_BLIT_PASS == 5\n"
            "    col = vec4(vec3(max(clamp((d - p.y) / spread, 0.0, 1.0), focus)), 1.0);\n"
            "#else\n    col = tex;\n#endif\n"};
    // `ray` comes from the frustum vertex stage and, scaled by the linear depth, gives the pixel's
    // offset from the camera. The start distance arrives inverted, 0 meaning that fog begins at
    // the camera. With 0.02 (50 units), density 0.01 and a pixel 150 away, the distance fog is 1 -
    // exp(-1), about 0.63. Pass 0 multiplies it by the height term, pass 1 uses it alone, and pass
    // 2 uses height with distance but without the start. Height fog is full below its level.
    case kGlobalFog:
        return {"Tarvo/ImageEffects/GlobalFog",
                3,
                0,
                std::string(kLinearDepth) +
                    "in highp vec3 ray;\nuniform highp vec4 EffectCameraPositionProperty;\n"
                    "uniform highp vec4 EffectStartDistanceProperty;\nuniform highp vec4 EffectFogHeightProperty;\n"
                    "uniform highp float EffectFogDensityProperty;\nuniform mediump vec4 EffectFogColorProperty;\n",
                "    highp vec3 offset = linearDepth(uv) * ray;\n"
                "    highp float d = length(offset), inverse = EffectStartDistanceProperty.x;\n"
                "    highp float start = inverse > 0.0 ? 1.0 / inverse : 0.0;\n"
                "    highp float y = EffectCameraPositionProperty.y + offset.y;\n"
                "    highp float byHeight = clamp(exp((EffectFogHeightProperty.x - y) * EffectFogHeightProperty.y), "
                "0.0, 1.0);\n"
                "    highp float byDistance = 1.0 - exp(-EffectFogDensityProperty * max(d - start, 0.0));\n"
                "#if TARVO_BLIT_PASS == 0\n    highp float f = byDistance * byHeight;\n"
                "#elif TARVO_BLIT_PASS == 1\n    highp float f = byDistance;\n"
                "#else\n    highp float f = byHeight * (1.0 - exp(-EffectFogDensityProperty * d));\n#endif\n"
                "    col = vec4(mix(tex.rgb, EffectFogColorProperty.rgb, clamp(f, 0.0, 1.0)), tex.a);\n",
                kFrustumVertex};
    // The source is the bloom and the colour buffer is the scene, whose alpha is kept. For 0.5
    // over 0.5, pass 0 (screen) gives 0.75, pass 1 (add) gives 1 and pass 3 (maximum) gives 0.5;
    // pass 2 copies the source.
    case kBloomScreenBlend:
        return {"Tarvo/ImageEffects/BloomScreenBlend", 4, 0,
                "uniform lowp sampler2D EffectColorBufferProperty;\nuniform mediump float EffectIntensityProperty;\n",
                "    mediump vec4 c = texture(EffectColorBufferProperty, uv);\n"
                "    mediump vec3 b = clamp(tex.rgb * EffectIntensityProperty, 0.0, 1.0);\n"
                "#if TARVO_BLIT_PASS == 0\n    col = vec4(1.0 - (1.0 - c.rgb) * (1.0 - b), c.a);\n"
                "#elif TARVO_BLIT_PASS == 1\n    col = vec4(clamp(c.rgb + b, 0.0, 1.0), c.a);\n"
                "#elif TARVO_BLIT_PASS == 2\n    col = tex;\n"
                "#else\n    col = vec4(max(c.rgb, b), c.a);\n#endif\n"};
    // The threshold's x is taken off and its y scales the remainder: with 0.5 and 2, a channel of
    // 0.75 becomes 0.5. The alpha property runs from 0, ignoring the source's alpha, to 1,
    // multiplying by it.
    case kBrightPass:
        return {"Tarvo/ImageEffects/BrightPass", 1, 0,
                "uniform highp vec4 EffectThresholdProperty;\nuniform mediump float EffectBrightAlphaProperty;\n",
                "    col = vec4(max(tex.rgb - EffectThresholdProperty.x, 0.0) * EffectThresholdProperty.y *\n"
                "               mix(1.0, tex.a, EffectBrightAlphaProperty), 1.0);\n"};
    // dot(d, d) reaches 2 in a corner, so the factor 0.5 makes the amount the share of light lost
    // there. Alpha is scaled along with the colour.
    case kBloomVignette:
        return {"Tarvo/ImageEffects/BloomVignette", 1, 0, "uniform mediump float EffectVignetteAmountProperty;\n",
                "    highp vec2 d = 2.0 * (uv - 0.5);\n"
                "    col = tex * clamp(1.0 - 0.5 * EffectVignetteAmountProperty * dot(d, d), 0.0, 1.0);\n"};
    // Four copies of the source, scaled about the screen's centre and tinted, are added to the
    // target. A negative scale mirrors: at -1 the point x = 0.8 reads 0.2. A scale of 0.5 shows
    // the image at twice its size, -2 at half size and turned about.
    case kLensFlare:
        return {
            "Tarvo/ImageEffects/LensFlare", 1, 2,
            "uniform mediump vec4 EffectFlareColorAProperty;\nuniform mediump vec4 EffectFlareColorBProperty;\n"
            "uniform mediump vec4 EffectFlareColorCProperty;\nuniform mediump vec4 EffectFlareColorDProperty;\n"
            "mediump vec4 ghost(highp vec2 at, highp float scale) { return texture(_MainTex, 0.5 + (at - 0.5) * "
            "scale); "
            "}\n",
            "    col = ghost(uv, -1.0) * EffectFlareColorAProperty + ghost(uv, -0.6) * EffectFlareColorBProperty +\n"
            "          ghost(uv, 0.5) * EffectFlareColorCProperty + ghost(uv, -2.0) * EffectFlareColorDProperty;\n"};
    // The shader just scales the source; the addition is the blend mode's work, so the target must
    // already hold the image.
    case kBloomAdd:
        return {"Tarvo/ImageEffects/BloomAdd", 1, 2, "uniform mediump float EffectAmountProperty;\n",
                "    col = tex * EffectAmountProperty;\n"};
    // Pass 1 averages seven horizontal taps; dividing the step by 3 puts the outermost ones
    // exactly at the offset times the stretch width on either side. Pass 2 cuts at a threshold and
    // rescales, pass 3 tints, pass 0 copies.
    case kAnamorphicFlare:
        return {"Tarvo/ImageEffects/AnamorphicFlare", 4, 0,
                offsets + "uniform highp vec4 EffectFlareThresholdProperty;\nuniform mediump vec4 "
                          "EffectFlareTintProperty;\nuniform highp float EffectStretchWidthProperty;\n",
                "#if TARVO_BLIT_PASS == 1\n"
                "    highp vec2 step = vec2(EffectBlurOffsetsProperty.x * EffectStretchWidthProperty / 3.0, 0.0);\n"
                "    col = vec4(0.0);\n"
                "    for (int i = -3; i <= 3; ++i)\n        col += texture(_MainTex, uv + float(i) * step);\n"
                "    col /= 7.0;\n"
                "#elif TARVO_BLIT_PASS == 2\n"
                "    col = vec4(max(tex.rgb - EffectFlareThresholdProperty.x, 0.0) * EffectFlareThresholdProperty.y, "
                "1.0);\n"
                "#elif TARVO_BLIT_PASS == 3\n    col = tex * EffectFlareTintProperty;\n"
                "#else\n    col = tex;\n#endif\n"};
    // behind() and before() turn depth into blur on either side of the focus p.w, with a sharp
    // band of p.z: for focus 0.4, band 0.1 and slope 5, a depth of 0.6 gives 0.5. Pass 6 shrinks
    // the image weighted by that blur, colour and alpha alike, so unweighted() divides by alpha
    // and falls back where hardly any weight is left. Passes 0 and 4 blend in the background and
    // foreground. Passes 10 and 11 split dim from bright texels, comparing against alpha times the
    // threshold because the colours are weighted.
    case kDofMain:
    {
        Description main{
            "Tarvo/ImageEffects/DepthOfField", 12, 0,
            std::string(kLinearDepth) +
                "uniform highp vec4 EffectCurveParamsProperty;\nuniform mediump float "
                "EffectForegroundOverlapProperty;\n"
                "uniform highp vec4 EffectInverseTargetSizeProperty;\nuniform highp vec4 "
                "EffectFlareThresholdProperty;\n"
                "uniform lowp sampler2D EffectDefocusProperty;\nuniform lowp sampler2D EffectLowForegroundProperty;\n"
                "highp float behind(highp vec2 at) {\n    highp vec4 p = EffectCurveParamsProperty;\n"
                "    return clamp((linearDepth(at) - p.w - p.z) * p.y, 0.0, 1.0);\n}\n"
                "highp float before(highp vec2 at) {\n    highp vec4 p = EffectCurveParamsProperty;\n"
                "    return clamp((p.w - p.z - linearDepth(at)) * p.x, 0.0, 1.0);\n}\n"
                "mediump vec4 unweighted(mediump vec4 c, mediump vec4 otherwise) {\n"
                "    return c.a > 1e-3 ? vec4(c.rgb / c.a, 1.0) : otherwise;\n}\n",
            "#if TARVO_BLIT_PASS == 0\n"
            "    col = mix(tex, unweighted(texture(EffectDefocusProperty, uv), tex), behind(uv));\n"
            "#elif TARVO_BLIT_PASS == 1\n    col = vec4(vec3(before(uv)), 1.0);\n"
            "#elif TARVO_BLIT_PASS == 2\n    col = vec4(vec3(behind(uv)), 1.0);\n"
            "#elif TARVO_BLIT_PASS == 4\n"
            "    mediump vec4 near = texture(EffectLowForegroundProperty, uv);\n"
            "    highp float f = clamp(max(before(uv), near.a * EffectForegroundOverlapProperty - 1.0), 0.0, 1.0);\n"
            "    col = mix(tex, unweighted(near, tex), f);\n"
            "#elif TARVO_BLIT_PASS == 5\n    col = vec4(tex.rgb, 1.0);\n"
            "#elif TARVO_BLIT_PASS == 6\n"
            "    highp vec2 q = 0.25 * EffectInverseTargetSizeProperty.xy;\n"
            "    col = 0.25 * (texture(_MainTex, uv - q) + texture(_MainTex, uv + q) + texture(_MainTex, uv + "
            "vec2(q.x, "
            "-q.y)) +\n"
            "                  texture(_MainTex, uv + vec2(-q.x, q.y))) * max(behind(uv), before(uv));\n"
            "#elif TARVO_BLIT_PASS == 10 || TARVO_BLIT_PASS == 11\n"
            "    bool point = dot(tex.rgb, vec3(0.299, 0.587, 0.114)) > EffectFlareThresholdProperty.y * max(tex.a, "
            "1e-3);\n"
            "    col = point == (TARVO_BLIT_PASS == 11) ? tex : vec4(0.0);\n"
            "#else\n    col = tex;\n#endif\n"};
        // Pass 8 is a plain copy in the body; Write gives it the additive blend, so it accumulates
        // onto its target while the other eleven passes replace theirs.
        main.addedPass = 8;
        return main;
    }
    // Passes 0 to 2 run the same three-tap blur along the offset; pass 3 ignores the source and
    // fetches the low-resolution background.
    case kDofBlur:
        return {"Tarvo/ImageEffects/DepthOfFieldBlur", 4, 0,
                offsets + "uniform lowp sampler2D EffectLowBackgroundProperty;\n",
                "#if TARVO_BLIT_PASS == 3\n    col = texture(EffectLowBackgroundProperty, uv);\n#else\n"
                "    col = (texture(_MainTex, uv - EffectBlurOffsetsProperty.xy) + tex + texture(_MainTex, uv + "
                "EffectBlurOffsetsProperty.xy)) / 3.0;\n#endif\n"};
    // Passes 0, 1, 4 and 5 mix the image with its blurred copy by eye distance; 4 and 5 read
    // upside down, and 1 and 5 blur on both sides of value A instead of only beyond it. The depth
    // formula gives the near distance for 0 and the far one for 1. With A at 10 and B at 0.1, an
    // eye distance of 15 gives 0.5 times the blend property. Pass 3 averages nine taps two texels
    // apart; pass 2 copies.
    case kDepthBlur:
        return {"Tarvo/ImageEffects/DepthBlur", 6, 0,
                "uniform highp sampler2D _CameraDepthTexture;\nuniform lowp sampler2D DepthBlurTextureProperty;\n"
                "uniform highp float DepthBlurValueAProperty;\nuniform highp float DepthBlurValueBProperty;\n"
                "uniform highp float DepthBlurNearProperty;\nuniform highp float DepthBlurFarProperty;\n"
                "uniform mediump float DepthBlurBlendProperty;\n",
                "#if TARVO_BLIT_PASS == 2\n    col = tex;\n"
                "#elif TARVO_BLIT_PASS == 3\n"
                "    highp vec2 texel = 2.0 / vec2(textureSize(_MainTex, 0));\n    col = vec4(0.0);\n"
                "    for (int i = -1; i <= 1; ++i)\n        for (int j = -1; j <= 1; ++j)\n"
                "            col += texture(_MainTex, uv + vec2(i, j) * texel);\n"
                "    col /= 9.0;\n"
                "#else\n"
                "    highp vec2 at = TARVO_BLIT_PASS >= 4 ? vec2(uv.x, 1.0 - uv.y) : uv;\n"
                "    highp float n = DepthBlurNearProperty, f = DepthBlurFarProperty;\n"
                "    highp float eye = n * f / (f - texture(_CameraDepthTexture, at).r * (f - n));\n"
                "    highp float off = eye - DepthBlurValueAProperty;\n"
                "    if (TARVO_BLIT_PASS == 1 || TARVO_BLIT_PASS == 5)\n        off = abs(off);\n"
                "    highp float w = clamp(off * DepthBlurValueBProperty, 0.0, 1.0) * DepthBlurBlendProperty;\n"
                "    col = mix(texture(_MainTex, at), texture(DepthBlurTextureProperty, at), w);\n"
                "#endif\n"};
    case kBokeh:
    {
        // `point` must match the vertex stage's output in name and type. It carries the bright
        // texel's colour, which the sprite's texture shapes, and sprites that overlap add up,
        // alpha too.
        Description bokeh{"Tarvo/ImageEffects/Bokeh", 1, 3, "in mediump vec4 point;\n", "    col = tex * point;\n"};
        // Both settings go together: this vertex stage finds its points texel through the second
        // texture coordinates. In clip space a texel is 2 / size wide, which is why it adds 1 /
        // size to reach the centre.
        bokeh.vertex = kBokehVertex;
        bokeh.secondTexCoord = true;
        return bokeh;
    }
    // The null name marks a kind that has no shader.
    default:
        return {nullptr, 0, 0, "", ""};
    }
}
} // namespace

// The description is a temporary, but its name points to a string literal, so the result outlives
// it. Null for a kind that Describe does not know.
const char* Name(Kind kind)
{
    return Describe(kind).name;
}

// False for an unknown kind, before `out` is touched; otherwise the writer's own result.
bool Write(Kind kind, std::vector<uint8_t>& out)
{
    const Description d = Describe(kind);
    if (d.name == nullptr)
        return false;
    // GLSL wants #version ahead of everything but comments and blank space, so the defines cannot
    // simply be put in front: a custom vertex stage marks the place after its #version line with a
    // placeholder. One occurrence is replaced, and a text without it stays as it is.
    std::string vertex = d.vertex != nullptr ? d.vertex : TARVO_TOOLS_UV_VERTEX_ES3;
    if (const size_t at = vertex.find("TARVO_PROPERTY_DEFINES"); at != std::string::npos)
        vertex.replace(at, std::strlen("TARVO_PROPERTY_DEFINES"), PropertyDefines());
    // The fragment stage is compiled apart from the vertex stage and so needs the defines again.
    // `d.uniforms` comes after them and before main, and `d.body` after the declarations of `tex`
    // and `col`, so a body must not declare those names again at the same level.
    const std::string es3 = vertex + "#ifdef FRAGMENT\n#version 300 es\n" + PropertyDefines() +
                            "uniform lowp sampler2D _MainTex;\n" + d.uniforms +
                            "in highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() {\n"
                            "    mediump vec4 tex = texture(_MainTex, uv);\n    mediump vec4 col;\n" +
                            d.body + "    SV_Target0 = col;\n}\n#endif\n";
    // One blend mode a pass, as the writer takes them. For the depth of field that is twelve zeros
    // with entry 8 changed to 3. A negative count becomes 0 before the cast, which would otherwise
    // make it huge.
    std::vector<int> blends(static_cast<size_t>(std::max(d.passes, 0)), d.blend);
    if (d.addedPass >= 0 && d.addedPass < d.passes)
        blends[static_cast<size_t>(d.addedPass)] = 3;
    return WriteIndexedBlitShaderForTools(d.name, es3.c_str(), nullptr, blends, out, d.secondTexCoord);
}

// Uses the rooms' unlit program under a name and settings of its own, so a change to SmokeRoom's
// text reaches this shader as well.
bool WriteOpaqueUnlitShader(std::vector<uint8_t>& out)
{
    GlslShaderForTools shader{kOpaqueUnlitShaderName, SmokeRoom::kUnlitEs3, nullptr, "", nullptr, false};
    shader.renderType = "Opaque";
    // The camera's depth texture draws the shadow-caster pass.
    shader.shadowCasterPass = true;
    return WriteGlslShaderForTools(shader, out);
}

// Writes the texture that the occlusion and geometry edge effects read: the view normal's x and y
// moved to [0, 1], then the depth in two channels. View space looks down negative z, hence the
// minus sign. A depth of 0.5 gives fract(127.5) = 0.5 as the fine part and 0.5 - 0.5/255 as the
// coarse one, and depthOf() adds them back to 0.5. The clamp at 0.999 matters because fract(1.0)
// is 0, which would turn the farthest surfaces into the nearest.
bool WriteDepthNormalsShader(std::vector<uint8_t>& out)
{
    static const char* const kText =
        "#ifdef VERTEX\n#version 300 es\n"
        "uniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixV;\n"
        "uniform highp mat4 tarvo_MatrixVP;\nuniform highp vec4 _ProjectionParams;\n"
        "in highp vec4 in_POSITION0;\nin highp vec3 in_NORMAL0;\n"
        "out highp vec3 normal;\nout highp float depth;\n"
        "void main() {\n"
        "    highp vec4 world = tarvo_ObjectToWorld * in_POSITION0;\n"
        "    gl_Position = tarvo_MatrixVP * world;\n"
        "    normal = (tarvo_MatrixV * (tarvo_ObjectToWorld * vec4(in_NORMAL0, 0.0))).xyz;\n"
        "    depth = -(tarvo_MatrixV * world).z * _ProjectionParams.w;\n"
        "}\n#endif\n"
        "#ifdef FRAGMENT\n#version 300 es\n"
        "in highp vec3 normal;\nin highp float depth;\nout mediump vec4 SV_Target0;\n"
        "void main() {\n"
        "    highp vec2 bytes = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));\n"
        "    bytes.x -= bytes.y / 255.0;\n"
        "    SV_Target0 = vec4(normalize(normal).xy * 0.5 + 0.5, bytes);\n"
        "}\n#endif\n";
    GlslShaderForTools shader{kDepthNormalsShaderName, kText, nullptr, "", nullptr, false};
    shader.renderType = "Opaque";
    return WriteGlslShaderForTools(shader, out);
}

// Gives the pixels as four bytes a texel, row after row. A kind that is not the ramp, the bokeh or
// the grain comes out as the scratch texture.
TextureImage MakeTexture(TextureKind kind)
{
    if (kind == kRampTexture)
    {
        // Red falls, green rises and blue follows the square, so the three channels can be told
        // apart after a lookup. Adding 127 before the division rounds to nearest: entry 128 is
        // (127, 128, 64). The width of 256 is what ramp() in the shaders assumes.
        TextureImage ramp{"Tarvo/ImageEffects/Ramp", 256, 1, {}};
        for (int i = 0; i < 256; ++i)
            ramp.rgba.insert(ramp.rgba.end(),
                             {uint8_t(255 - i), uint8_t(i), uint8_t((i * i + 127) / 255), uint8_t(255)});
        return ramp;
    }
    if (kind == kBokehTexture)
    {
        TextureImage disc{"Tarvo/ImageEffects/BokehDisc", 16, 16, {}};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // Distances are doubled to stay in whole numbers, the centre lying between texels
                // 7 and 8. 256 is then a radius of 8 texels squared: (0, 5) gives 225 + 25 and is
                // inside, (0, 4) gives 225 + 49 and is outside. Alpha equals the colour, so the
                // corners add nothing when sprites are blended.
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                const uint8_t v = dx * dx + dy * dy < 256 ? 255 : 0;
                disc.rgba.insert(disc.rgba.end(), {v, v, v, v});
            }
        return disc;
    }
    const bool grain = kind == kGrainTexture;
    // One colour throughout, so the noise is the same wherever it is sampled and a result can be
    // worked out by hand. Through 2t - 1 the grain's channels become about +0.51, 0 and -0.50,
    // which separates the YUV effect's three terms; the scratch's 160 gives +0.25.
    TextureImage flat{grain ? "Tarvo/ImageEffects/Grain" : "Tarvo/ImageEffects/Scratch", 4, 4, {}};
    for (int i = 0; i < 16; ++i)
        flat.rgba.insert(flat.rgba.end(), {uint8_t(grain ? 192 : 160), uint8_t(grain ? 128 : 160),
                                           uint8_t(grain ? 64 : 160), uint8_t(255)});
    return flat;
}
} // namespace ImageEffectShaders
