#pragma once
// Writes a complete stored shader with real programs, for tools (the data generator) and tests:
// the engine's own writer stores the program index and blob empty, so this assembles the record
// itself: name, the parsed form through its Transfer routine, one LZ4 block per platform, the
// dependencies and the baked flag, in the byte order of the writer.
#include "Runtime/ShaderData/ProgramBlob.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderAssetRecord;

struct ShaderToolPlatform
{
    uint32_t platform; // shader compiler platform (9: OpenGL ES 3, 5: OpenGL ES 2, 15: desktop GL)
    std::vector<std::vector<uint8_t>> entries; // program blob entries, see WriteProgramBlobEntry
};

// Appends the record's bytes (native byte order) to `out`. False when compression fails.
bool WriteShaderAssetForTools(ShaderAssetRecord& record, const std::vector<ShaderToolPlatform>& platforms,
                              std::vector<uint8_t>& out);
// The same with each platform's decompressed program blob given byte for byte (tests of damaged
// blobs).
bool WriteShaderAssetWithBlobsForTools(ShaderAssetRecord& record,
                                       const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blobs,
                                       std::vector<uint8_t>& out);

// The data folder's simple shader: one sub-shader with one normal pass (the given light mode, or
// none when empty) whose render state is set in full (depth test LEqual, depth write on, back-face
// culling, blend one/zero, all colours), properties "_Color" (white) and "_MainTex" ("white"),
// and for the vertex and fragment stage one type-4 sub-program (entry 0, the "#version 300 es"
// text) and, with an ES 2 text, one type-5 sub-program (entry 1). Both blobs hold the same entries
// under platforms 9 (OpenGL ES 3) and 5 (OpenGL ES 2). Each text holds both stages
// (#ifdef VERTEX / #ifdef FRAGMENT); channels 0-3 feed the usual attribute slots.
bool WriteSimpleGlslShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                                   const char* lightMode, std::vector<uint8_t>& out);

// The simple shader with a sub-shader "QUEUE" tag (null: none) and, for translucent surfaces,
// blending by source alpha (one minus source alpha) without depth writes. With `additivePass` a
// second pass follows, "ForwardAdd", added (one, one) without depth writes; its programs are the same
// texts with "TARVO_ADDITIVE_PASS" defined in the fragment stage.
// Float properties a shader's passes read their stencil state and colour write mask from, each
// declared by the shader with the value that leaves stencil and colour as without them (reference 0,
// compare always (8), keep (0), masks 255, colour mask 15); a material sets them.
struct StencilPropertiesForTools
{
    const char* reference = nullptr;
    const char* compare = nullptr;
    const char* passOperation = nullptr;
    const char* readMask = nullptr;
    const char* writeMask = nullptr;
    const char* colorMask = nullptr;
};

// The Metal twin of a shader's GLSL texts: one source holding the vertex function "vert" and the
// fragment function "frag", written beside the GLSL it mirrors. Every program variant compiles the
// source with its keywords (and a pass's own name) resolved by the lines "#ifdef", "#ifndef",
// "#if defined(X)", "#elif defined(X)", "#elif !defined(X)", "#else" and "#endif". What the engine
// learns of the programs is read from the source itself, so the two never drift apart: the
// constant buffers "VGlobals" (vertex) and "FGlobals" (fragment) at the [[buffer(n)]] of the
// function's first buffer parameter, each a struct
// of "float4 name;" vectors, "float name;" scalars and "float4 hlslcc_mtx4x4name[4];" matrices; the vertex struct
// "VIn", whose [[attribute(n)]] reads vertex channel n; the fragment's "texture2d<float> name [[texture(n)]]" with its
// "sampler ... [[sampler(n)]]" in the same order.
struct MetalProgramsForTools
{
    const char* source = nullptr;
    // Damaged data for tests: the vertex programs' blobs cut to this many bytes (0: whole).
    uint32_t vertexBlobBytes = 0;
};
// The source with the defined names' lines kept (see above); false for an unbalanced or unknown
// conditional line.
bool ResolveMetalConditionalsForTools(const char* source, const std::vector<const char*>& defined, std::string& out);
// The vertex (stage 1) or fragment (2) program entry of type 23 or 24 for the resolved source:
// its blob (source offset, entry point, source), keywords, channels, constant buffer and textures.
// False when the source does not have the shape above.
bool MakeMetalProgramEntryForTools(const std::string& source, int stage, const std::vector<const char*>& keywords,
                                   std::vector<uint8_t>& out, uint32_t blobBytes = 0);

struct GlslShaderForTools
{
    const char* name = nullptr;
    const char* es3Text = nullptr;
    const char* es2Text = nullptr;
    const char* lightMode = "";
    const char* queue = nullptr;
    bool alphaBlend = false;
    bool additivePass = false;
    const char* requireOptions = nullptr; // the passes' "RequireOptions" tag, e.g. "SoftVegetation"
    // Keywords every pass also has programs for: one variant per set of them, the texts with each
    // keyword of the set defined as 1 in the fragment stage (these variants have no vertex lights).
    std::vector<const char*> keywords = {};
    // One variant more per light type the forward loop names ("DIRECTIONAL", "POINT", "SPOT") for
    // every pass, in the base pass also with "VERTEXLIGHT_ON": texts that branch on the light's type
    // at run time compile only that type's branch (the lit text below). Not combined with `keywords`.
    bool lightTypeVariants = false;
    // Float properties the shader declares besides "_Color" and "_MainTex" (0 by default), so that a
    // material built for use holds them.
    std::vector<const char*> floats = {};
    // A last pass tagged "ShadowCaster": the texts' programs with TARVO_SHADOW_CASTER_PASS defined in
    // the fragment stage (and every keyword set as above).
    bool shadowCasterPass = false;
    // Every pass's stencil state and colour mask bound to these properties (none: fixed state).
    const StencilPropertiesForTools* stencilProperties = nullptr;
    // Metal programs (program types 23 and 24 under platform 14) beside every GLSL variant.
    const MetalProgramsForTools* metal = nullptr;
    // A last pass tagged "Deferred" (the G-buffer pass): the texts' programs with
    // TARVO_DEFERRED_PASS defined in the fragment stage.
    bool deferredPass = false;
    // Keywords the light-type variants also have one variant each with (e.g. a shadow kind).
    std::vector<const char*> lightTypeKeywords = {};
    // The sub-shader's "RenderType" tag, which replacement renders (the depth-and-normals texture) match.
    const char* renderType = nullptr;
    // No face culling (one pass, not blended): a sky seen from inside its sphere.
    bool twoSided = false;
};
bool WriteGlslShaderForTools(const GlslShaderForTools& shader, std::vector<uint8_t>& out);

// A full-screen shader of one pass per value of `tag` (pass n's tag `tag` = values[n]), each in the
// blit's state with the same programs and every set of `keywords` as variants (OpenGL ES 3 only);
// texture coordinates 0 and 1 feed in_TEXCOORD0 and in_TEXCOORD1.
bool WriteTaggedBlitShaderForTools(const char* shaderName, const char* es3Text, const char* tag,
                                   const std::vector<const char*>& values, const std::vector<const char*>& keywords,
                                   std::vector<uint8_t>& out);

// The built-in shaders of the data folder's "tarvo default resources", written as above: the error
// shader ("Hidden/InternalErrorShader", solid magenta) and the clear shader ("Hidden/InternalClear",
// the vertex colour), each with an OpenGL ES 3 and an OpenGL ES 2 text. The clear shader has eight
// passes: pass n writes colour when bit 0 of n is set, depth (test always) for bit 1 and stencil 0
// for bit 2, nothing else.
enum
{
    kClearShaderPassCount = 8,
};
// With `withMetal` the error shader also has Metal programs (magenta on Metal too).
bool WriteErrorShaderForTools(std::vector<uint8_t>& out, bool withMetal = false);
bool WriteClearShaderForTools(std::vector<uint8_t>& out);
// The vertex stage the tools' textured shaders share: the object through tarvo_ObjectToWorld and
// tarvo_MatrixVP, texture coordinate 0 passed on as "uv". Literals, joined to a fragment stage.
#define TARVO_TOOLS_UV_VERTEX_ES3                                                                                      \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec2 in_TEXCOORD0;\n"                                                                                    \
    "out highp vec2 uv;\n"                                                                                             \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"                                       \
    "    uv = in_TEXCOORD0;\n"                                                                                         \
    "}\n"                                                                                                              \
    "#endif\n"
#define TARVO_TOOLS_UV_VERTEX_ES2                                                                                      \
    "#ifdef VERTEX\n"                                                                                                  \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "attribute highp vec4 _glesVertex;\n"                                                                              \
    "attribute highp vec2 _glesMultiTexCoord0;\n"                                                                      \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"                                        \
    "    uv = _glesMultiTexCoord0;\n"                                                                                  \
    "}\n"                                                                                                              \
    "#endif\n"
// The Metal vertex lines of the tools' shaders: `world` (float4) is the object's position
// `in.position` (float3) through tarvo_ObjectToWorld and `o.position` its clip position through
// tarvo_MatrixVP, both read from VGlobals `g`. Literals, joined into a vertex function.
#define TARVO_TOOLS_METAL_WORLD_AND_CLIP                                                                               \
    "    float4 world = g.hlslcc_mtx4x4tarvo_ObjectToWorld[0] * in.position.x +\n"                                     \
    "                   g.hlslcc_mtx4x4tarvo_ObjectToWorld[1] * in.position.y +\n"                                     \
    "                   g.hlslcc_mtx4x4tarvo_ObjectToWorld[2] * in.position.z + "                                      \
    "g.hlslcc_mtx4x4tarvo_ObjectToWorld[3];\n"                                                                         \
    "    o.position = g.hlslcc_mtx4x4tarvo_MatrixVP[0] * world.x + g.hlslcc_mtx4x4tarvo_MatrixVP[1] * world.y +\n"     \
    "                 g.hlslcc_mtx4x4tarvo_MatrixVP[2] * world.z + g.hlslcc_mtx4x4tarvo_MatrixVP[3] * world.w;\n"
// The Metal twin of a tools' vertex stage up to its fragment part: the object's position
// (attribute 0) through VGlobals' tarvo_ObjectToWorld and tarvo_MatrixVP at buffer 0; VIN adds
// fields to VIn, VOUT to VOut and EXTRA lines to the function.
#define TARVO_TOOLS_METAL_VERTEX(VIN, VOUT, EXTRA)                                                                     \
    "#include <metal_stdlib>\n"                                                                                        \
    "using namespace metal;\n"                                                                                         \
    "struct VGlobals\n{\n"                                                                                             \
    "    float4 hlslcc_mtx4x4tarvo_ObjectToWorld[4];\n"                                                                \
    "    float4 hlslcc_mtx4x4tarvo_MatrixVP[4];\n"                                                                     \
    "};\n"                                                                                                             \
    "struct VIn\n{\n"                                                                                                  \
    "    float3 position [[attribute(0)]];\n" VIN "};\n"                                                               \
    "struct VOut\n{\n"                                                                                                 \
    "    float4 position [[position]];\n" VOUT "};\n"                                                                  \
    "vertex VOut vert(VIn in [[stage_in]], constant VGlobals& g [[buffer(0)]])\n{\n"                                   \
    "    VOut o;\n" TARVO_TOOLS_METAL_WORLD_AND_CLIP EXTRA "    return o;\n"                                           \
    "}\n"
// A simple shader whose one pass suits a blit's quad: depth test always, no depth writes, no culling.
bool WriteBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                             std::vector<uint8_t>& out);
// The same with `passCount` passes, each set up as that one pass and with the same programs (a blit
// by pass index reaches any of them).
bool WriteMultiPassBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text, int passCount,
                                      std::vector<uint8_t>& out);
// The same with each pass's fragment stage compiled with TARVO_BLIT_PASS defined as its index (one
// text serves every pass), one pass per element of `passBlends`, its blending 0: none, 1: by source
// alpha, 2: added (one, one), the alpha channel kept by both; 3: added, alpha too. With
// `secondTexCoord` texture coordinates 1 feed in_TEXCOORD1. False for another blend value or no pass.
bool WriteIndexedBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                                    const std::vector<int>& passBlends, std::vector<uint8_t>& out,
                                    bool secondTexCoord = false);
// "Hidden/BlitCopy", the blits' plain copy: "_MainTex" at the first texture coordinates, as above;
// OpenGL ES 3 and ES 2 texts.
bool WriteBlitCopyShaderForTools(std::vector<uint8_t>& out);
// The reflection probes' cube filters (OpenGL ES 3 only), each one blit pass over a face quad whose
// first texture coordinate is the face direction: "Hidden/CubeBlend" (kind 0: "_TexA" and "_TexB"
// at level "_Level" mixed by "_value"), "Hidden/CubeCopy" (1: "_MainTex" at level "_Level") and
// "Hidden/CubeBlur" (2: a Gaussian 5 x 5 taps spread over "_Radius" texels of "_Texel" x "_Scale"
// either way over the face, of "_MainTex" at level "_Level"). Null name for another kind.
const char* CubeFilterShaderNameForTools(int kind);
bool WriteCubeFilterShaderForTools(int kind, std::vector<uint8_t>& out);
// "Hidden/Internal-GUITexture", what Graphics.DrawTexture draws with when given no material:
// "_MainTex" times the vertex colour times 2, depth and culling off, blended by source alpha.
bool WriteGUITextureShaderForTools(std::vector<uint8_t>& out);
// A screen rectangle in its vertex colour, sampling nothing (the clear shader's texts), depth and
// culling off: pass kColourRectBlended blends by source alpha as the GUI texture does, pass
// kColourRectOpaque writes the colour as it is. A uniform colour over the screen costs the software
// driver no texture fetch per pixel, and no blend once it covers.
enum
{
    kColourRectBlended = 0,
    kColourRectOpaque = 1,
    kColourRectPassCount = 2,
};
bool WriteColourRectShaderForTools(const char* shaderName, std::vector<uint8_t>& out);
// Where the data generator stores it (as the screen fader's) in "globalgamemanagers.assets".
constexpr int64_t kColourRectShaderPathID = 36;
// The immediate-mode GUI's clipped shaders, by kind: 0 "Hidden/Internal-GUITextureClip" (texture
// times vertex colour, blended), 1 "Hidden/Internal-GUITextureBlit" (the same, unblended), 2
// "Hidden/Internal-GUITextureClipText" (the glyph alpha in "_Color"); each multiplies the alpha by
// "_GUIClipTexture" sampled through tarvo_GUIClipTextureMatrix. False for another kind.
constexpr int kGUIClipShaderCount = 3;
extern const char* const kGUIClipShaderNames[kGUIClipShaderCount];
// Where the data generator stores them in "globalgamemanagers.assets": kinds 0-2 at this path ID on.
constexpr int64_t kGUIClipShaderFirstPathID = 42;
bool WriteGUIClipShaderForTools(int kind, std::vector<uint8_t>& out);
// The GLSL of a kind (empty for another kind), for tests that compile it.
std::string GetGUIClipShaderGlslForTools(int kind, bool es3);
// The texts of the error shader (for tests that build it in other forms).
const char* GetErrorShaderGlslForTools(bool es3);
// A lit surface for the forward loop's base and additive passes (with `additivePass`): per
// fragment, _Color x (the SH's constant and linear bands + _LightColor0 x max(n . l, 0) x a), where
// l is _WorldSpaceLightPos0's direction (w 0) or the direction to its position (w 1), and a is 1
// for w 0, else 1 / (1 + 25 |(tarvo_WorldToLight x p).xyz|^2) (the light's range scaled to 1). A
// projective tarvo_WorldToLight (a spot light's) also multiplies a by the alpha of _LightTexture0 (the
// cookie) at (q.xy / q.w + 0.5), q = tarvo_WorldToLight x p, and is 0 behind the light (q.w <= 0).
// With "DIRECTIONAL", "POINT" or "SPOT" defined it computes that light type's a alone, and in the
// additive pass no ambient (the forward loop gives that pass zero SH): the same result.
const char* GetForwardLitShaderGlslForTools(bool es3);
// That surface as a shader named `name`: light mode "ForwardBase", the additive pass and the light
// type variants.
GlslShaderForTools ForwardLitShaderForTools(const char* name);
// That surface times its "_MainTex" (OpenGL ES 3), sampled at the world position projected on the
// plane the surface faces most (xy facing z, zy facing x, xz facing y), times "_MainTex_ST"'s scale
// plus its offset: a box's pattern keeps one size in the world whatever the box's scale.
GlslShaderForTools ForwardLitTexturedShaderForTools(const char* name);
// The Metal twin of that surface, every light type and pass alike.
const MetalProgramsForTools* GetForwardLitMetalForTools();
// The same surface with its G-buffer pass for the deferred path (OpenGL ES 3): albedo into target
// 0, the normal (n / 2 + 1/2) into 2 and exp2(-ambient) into 3, where the deferred lights multiply
// exp2(-light) in (the LDR lighting target).
GlslShaderForTools DeferredLitShaderForTools(const char* name);
// The graphics settings' deferred shading shader (OpenGL ES 3, a variant per light type): pass 0
// lights each pixel from the G-buffer and "_CameraDepthTexture" as the lit surface above does and
// blends it by "_SrcBlend" / "_DstBlend" (2, 0 multiplies the exp2 encoding in; 1, 1 adds linear
// light); pass 1 decodes "_LightBuffer" (-log2) where stencil bit 7 is set.
constexpr const char* kDeferredShadingShaderNameForTools = "Hidden/Internal-DeferredShading";
bool WriteDeferredShadingShaderForTools(std::vector<uint8_t>& out);
// The deferred cameras' depth-normals combine (OpenGL ES 3 only), drawn as the near-plane quad:
// from "_CameraDepthTexture" and the G-buffer's world normals ("_CameraGBufferTexture2") the
// forward depth-normals encoding, the view-space normal stereographically in rg (scale 1.7777) and
// the linear 0-1 depth in ba as two 8-bit parts.
constexpr const char* kCombineDepthNormalsShaderNameForTools = "Hidden/Internal-CombineDepthNormals";
bool WriteCombineDepthNormalsShaderForTools(std::vector<uint8_t>& out);
// The graphics settings' motion-vector shader (OpenGL ES 3 only), motion in viewport units (half
// the clip-space difference): pass 0 ("MotionVectors") an object's, current position through
// "_NonJitteredVP" less previous through "_PreviousVP" x "_PreviousM" (0 with "_ForceNoMotion");
// passes 1 and 2 the camera's over a viewport quad, each pixel of "_CameraDepthTexture" taken back
// to the world by the inverse of "_NonJitteredVP" (whose depth runs 0..1 on every device, as the
// depth buffer's) and through "_PreviousVP"; pass 2 also writes that depth.
constexpr const char* kMotionVectorShaderNameForTools = "Hidden/Internal-MotionVectors";
bool WriteMotionVectorShaderForTools(std::vector<uint8_t>& out);

// A six-sided sky (OpenGL ES 3 only): six passes, pass f drawing face f (+Z, -Z, +X, -X, +Y, -Y) with
// its texture (kSixSidedSkyFaceTextures[f], default "grey") at the first texture coordinates times
// "_Tint" (white); depth test LEqual without depth writes, no culling; queue "Background".
extern const char* const kSixSidedSkyFaceTextures[6];
bool WriteSixSidedSkyShaderForTools(const char* shaderName, std::vector<uint8_t>& out);

// One GLSL program entry of `programType` (4: "#version 300 es" text, 5: GLSL ES 1.00) holding
// the whole text, with the given keywords and vertex channel bindings.
std::vector<uint8_t> MakeGlslProgramEntry(int32_t programType, const char* glslText,
                                          const std::vector<const char*>& keywords = {},
                                          const std::vector<std::pair<int32_t, int32_t>>& channels = {});
