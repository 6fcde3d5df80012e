#pragma once
// The camera image effects' shaders for the image-effects variants (OpenGL ES 3 texts, one blit pass
// each unless stated), with the test card their cameras filter. Each pass's formula, which the
// player checks recompute:
// - card: y >= 0.5 a grey ramp g = x; below it, for x < 0.5, black with a white square
//   |x - 0.25| < 0.1, |y - 0.25| < 0.12; for x >= 0.5 four quadrants: red (x < 0.75, y >= 0.25),
//   green (x >= 0.75, y >= 0.25), blue (x < 0.75, y < 0.25), yellow (x >= 0.75, y < 0.25) (x, y: the
//   cell's texture coordinates);
// - ramp (c: the texture's colour, R(t) the ramp texture "_RampTex" at t x 255/256 + 0.5/256):
//   (R(c.r).r, R(c.g).g, R(c.b).b); grayscale: R(clamp(l + "_RampOffset", 0, 1)).rgb with
//   l = dot(c, (0.299, 0.587, 0.114)); the ramp texture (kRampTexture) is 256 x 1, texel i =
//   (255 - i, i, round(i x i / 255));
// - sepia: the clamped rows (0.393, 0.769, 0.189), (0.349, 0.686, 0.168), (0.272, 0.534, 0.131) . c;
// - colour edges: black where max(|c - right|^2, |c - up|^2) > "_Threshold" (the texels one to the
//   right and one up), else c;
// - twirl: o = uv - centre (the "_CenterRadius" .xy, radius .zw), the source at centre +
//   mix("_Rotation" o, o, min(1, |o / radius|)); vortex: the source at centre + o turned by
//   "_Angle" x max(0, 1 - |o / radius|) radians (counter-clockwise);
// - fisheye: with d = 2 (uv - 0.5) the source at uv - ("_Amount".x d.x (1 - d.y^2), "_Amount".y d.y
//   (1 - d.x^2));
// - antialiasing (mode 5, three passes): pass 0 the horizontal [1 2 1] / 4 of the texels left, here and
//   right, pass 1 the same vertically, pass 2 a copy;
// - geometry edges (two passes): with the depth-and-normals texture's four diagonal neighbours (depth
//   z = dot(zw, (1, 1/255)), normal xy), an edge where a diagonal pair's normals differ by more than
//   0.1 (x "_Sensitivity".y; pass 0 only) or its depths by more than 0.09 z (x "_Sensitivity".x):
//   black there, else mix(c, "_BgColor", "_EdgesOnly");
// - noise (g, s: "_GrainTex" and "_ScratchTex" at uv x zw + xy of "_GrainOffsetScale" and
//   "_ScratchOffsetScale", i = "_Intensity"): RGB form c + (2 g.r - 1) i.x + (2 s.r - 1) i.y, clamped;
//   YUV form c in YUV (0.299, 0.587, 0.114; u = 0.492 (b - y), v = 0.877 (r - y)) plus (2 g.rgb - 1)
//   i.x, y also plus (2 s.r - 1) i.y, back to RGB, clamped; the grain texture (kGrainTexture) is
//   4 x 4 of (192, 128, 64), the scratch texture (kScratchTexture) 4 x 4 of 160; the bokeh sprite
//   (kBokehTexture) 16 x 16, white within 8 texels of its centre, else transparent black;
// - occlusion (five passes): the depth-and-normals texture's depth z (as above) at uv and at 4 x (pass
//   + 1) points on the circle of radius 0.1 x "_Params".x around it; a point nearer by
//   e = (z - z') x "_FarCorner".z > "_Params".y occludes by 1 / (1 + e^2 "_Params".z); the passes
//   0-2 write 1 - clamp(mean x "_Params".w, 0, 1); pass 3 the mean of "_SSAO" at uv and uv +-
//   "_TexelOffsetScale".xy; pass 4 c x "_SSAO".r;
// - curves: each channel k looked up in row k of "_RgbTex" (256 x 4) at its texel, as the ramp above; by
//   depth: mix(those, the same from "_RgbDepthTex", "_ZCurve" (256 x 1) at the linear depth (below));
//   selective colour: "_ToColor" where |c - "_FromColor"| < 0.1, else c;
// - contrast composite: c + (c - b) x "_Amount" where |dot(c - b, (0.299, 0.587, 0.114))| >
//   "_Threshold" (b: "_MainTexBlurred" at uv), clamped;
// - crease: the depth fetch writes the camera's depth texture (raw depth) in every channel; the apply
//   pass c x (1 - clamp(8 "_Amount" (h - l), 0, 1)), h and l "_HrDepthTex" and "_LrDepthTex" at uv;
// - blur cone: the mean of the four taps (the multi-tap blit's tap 0 and "_BlurOffsets" give the
//   centre; the taps lie at +-|offset| texels of it);
// - glow downsample: texture x "_Color"; glow cone: the sum of the four taps x "_Color".a; glow
//   composite: texture.rgb x "_Color".a added (one, one) onto the copied frame;
// - vignette: with d = 2 (uv - 0.5), r2 = d . d: mix(texture, the blurred image, clamp(blur x r2))
//   x clamp(1 - intensity x r2); separable blur: the mean of uv - offset, uv, uv + offset;
//   chromatic aberration pass 0 a copy, pass 1 red and blue sampled 0.05 x strength x (uv - 0.5)
//   inwards and outwards;
// - accumulation: the frame with alpha "_AccumOrig", blended by source alpha over the kept image;
// - contrast stretch: luminance l = dot(rgb, (0.25, 0.5, 0.25)) in every channel; the reduction a
//   copy (the half-size blit's bilinear sample is the mean of the 2 x 2 texels below it); the
//   adaptation clamp(mix(previous, "_CurTex" at the middle, p.x), p.y, p.z) with p =
//   "_AdaptParams"; the application texture x 0.5 / adapted, clamped;
// - flat card: "_Color" everywhere (the switching card of the motion-blur trail's cell);
// - a three-pass occlusion shader (a copy each pass) for the bad variant;
// - linear depth: z = 1 / ("_ZBufferParams".x raw + "_ZBufferParams".y) of the camera's depth texture;
// - sun shafts (five passes; m the mask "_ColorBuffer" x "_SunColor", clamped; reach = clamp("_SunPosition".w
//   - |"_SunPosition".xy - uv|)): pass 0 the screen blend 1 - (1 - c)(1 - m); pass 1 the mean of six
//   taps at uv + i ("_SunPosition".xy - uv) "_BlurRadius4".xy, i = 0..5; pass 2 c x reach where z > 0.99
//   (the sky), else 0; pass 3 c x reach where c is within 0.1 of "_Skybox" at uv, else c x reach x
//   "_NoSkyBoxMask"; pass 4 c + m, clamped; simple clear: 0 everywhere;
// - tilt shift (eight passes, p = "_SimpleDofParams", s = max(p.w, 1e-4), f = "_FocusTex" at uv): pass
//   0 the foreground's focus clamp((p.y - z) / s); pass 1 mix(c, "_Blurred" at uv, f); passes 3 and 6
//   the separable blur above; pass 4 f; pass 5 max(clamp((z - p.y) / s), f); passes 2 and 7 a copy;
// - global fog (three passes): each pixel's ray to the far plane from the quad's corners' rows of
//   "_FrustumCornersWS", o = z x ray, d = |o|, start = 1 / "_StartDistance".x (0 for 0), the height
//   factor h = clamp(exp(("_Y".x - camera y - o.y) "_Y".y)), k = "_GlobalDensity": pass 0 f = (1 -
//   e^(-k max(d - start, 0))) h, pass 1 f = 1 - e^(-k max(d - start, 0)), pass 2 f = h (1 - e^(-k d));
//   colour mix(c, "_FogColor", f);
// - bloom screen blend (four passes; C the colour buffer "_ColorBuffer", b = clamp(c x "_Intensity")): pass 0
//   the screen 1 - (1 - C)(1 - b), pass 1 C + b clamped, pass 2 a copy (the downsample), pass 3 max(C, b);
//   bright pass: max(c - "_Threshold".x, 0) x "_Threshold".y x mix(1, alpha, "_BrightAlpha"); bloom
//   vignette: c x clamp(1 - 0.5 "_VignetteAmount" d . d), d = 2 (uv - 0.5); lens flare (added): four
//   ghosts, the texture at 0.5 + (uv - 0.5) x -1, -0.6, 0.5, -2 times "_FlareColorA".."_FlareColorD";
//   bloom add (added): c x "_Amount"; anamorphic flare (four passes): pass 1 the mean of seven taps i x
//   "_BlurOffsets".x x "_StretchWidth" / 3 across, i = -3..3; pass 2 the bright pass by "_FlareThreshold";
//   pass 3 c x "_FlareTint"; pass 0 a copy;
// - depth of field (twelve passes; p = "_CurveParams", behind b = clamp((z - p.w - p.z) p.y), before
//   f = clamp((p.w - p.z - z) p.x), u(t) = t.rgb / t.a where t.a > 0.001): pass 6 the downsample, the
//   mean of four taps a quarter "_InvTargetSize" texel about uv, every channel x max(b, f), so that the
//   blurred images carry colours weighed by how far out of focus they are (nothing of the focused
//   range bleeds into them); pass 0 mix(c, u("_Defocus"), b); pass 4 mix(c, u("_LowForeground"),
//   max(f, clamp(alpha x "_ForegroundOverlap" - 1))); pass 5 c with alpha 1; passes 1 and 2 f and b;
//   pass 11 the bokeh points (luminance above "_FlareThreshold".y), pass 10 the rest; pass 8 adds (one,
//   one) the bokeh accumulation, alpha too, so that the points come back into the weighed image as
//   sprites; the others a copy; its blur (four passes): 0-2 the separable blur of every channel, 3
//   "_LowBackground" at uv;
// - bokeh (added, one, one, alpha too): a sprite of the texture (kBokehTexture) for every texel p of
//   "_BokehPoints" that is not black, centred on it and ("_AspectScale".x, "_AspectScale".y) wide in clip
//   space (the mesh's corners, second texture coordinates p): the sprite's texel x p x "_Intensity", p's
//   colour and weight alike;
// - depth blur (six passes): pass 2 a copy into the quarter-size target; pass 3 the mean of the 3 x 3
//   taps two texels apart; the final passes mix(c, "_BlurTex", w x "_Blend"), the eye depth e = n f / (f -
//   raw (f - n)) from "_CameraNear" and "_CameraFar", pass 0 w = clamp((e - "_ValueA") "_ValueB") (beyond
//   the focus), pass 1 w = clamp(|e - "_ValueA"| "_ValueB") (both sides); 4 and 5 as 0 and 1 upside down.
#include <cstdint>
#include <vector>

namespace ImageEffectShaders
{
enum Kind
{
    kCard,
    kBlurCone,
    kGlowDownsample,
    kGlowCone,
    kGlowComposite,
    kVignette,
    kSeparableBlur,
    kChromaticAberration,
    kAccumulation,
    kThreePassOcclusion,
    kStretchLuminance,
    kStretchReduce,
    kStretchAdapt,
    kStretchApply,
    kFlatCard,
    kRamp,
    kGrayscale,
    kSepia,
    kColorEdges,
    kTwirl,
    kVortex,
    kFisheye,
    kAntialiasing,
    kGeometryEdges,
    kNoiseRGB,
    kNoiseYUV,
    kOcclusion,
    kCurves,
    kSelectiveColor,
    kContrastComposite,
    kDepthFetch,
    kCreaseApply,
    kSunShafts,
    kSimpleClear,
    kTiltShift,
    kGlobalFog,
    kBloomScreenBlend,
    kBrightPass,
    kBloomVignette,
    kLensFlare,
    kBloomAdd,
    kAnamorphicFlare,
    kDofMain,
    kDofBlur,
    kCurvesByDepth,
    kDepthBlur,
    kBokeh,
    kKindCount
};
const char* Name(Kind kind);

// The shader asset of that kind; false when it cannot be written.
bool Write(Kind kind, std::vector<uint8_t>& out);

// The depth cells' scene: an unlit shader ("_Color") of render type "Opaque" with a shadow-caster pass
// (the camera's depth texture), and the graphics
// settings' depth-and-normals shader drawn in its place: view-space normal xy x 0.5 + 0.5 and the
// linear depth (view distance / far plane) in two bytes, z + w / 255.
bool WriteOpaqueUnlitShader(std::vector<uint8_t>& out);
bool WriteDepthNormalsShader(std::vector<uint8_t>& out);
constexpr const char* kOpaqueUnlitShaderName = "Tarvo/ImageEffects/OpaqueUnlit";
constexpr const char* kDepthNormalsShaderName = "Tarvo/ImageEffects/DepthNormals";
// The floor (its top at y 0) and the unit box standing on it at the origin, seen from 6 above.
constexpr float kOcclusionFloorColor[3] = {0.6f, 0.6f, 0.6f};
constexpr float kOcclusionBoxColor[3] = {0.2f, 0.4f, 0.8f};
// The distance cells' room, seen from kRoomCamera looking along +z (far plane kRoomFar) over a sky of
// kRoomSky: a wall whose front stands at z kRoomWallZ with its top at y kRoomWallTop, a box whose front
// stands at z kRoomBoxZ (x and y from kRoomBoxMin to kRoomBoxMax) and the sun, a directional light at
// kRoomSun.
constexpr float kRoomCamera[3] = {100.0f, 1.0f, 0.0f};
constexpr float kRoomFar = 50.0f;
constexpr float kRoomSky[3] = {0.35f, 0.55f, 0.85f};
constexpr float kRoomWallColor[3] = {0.8f, 0.5f, 0.2f};
constexpr float kRoomWallZ = 20.0f, kRoomWallTop = 3.0f;
constexpr float kRoomBoxColor[3] = {0.9f, 0.9f, 0.9f};
constexpr float kRoomBoxZ = 4.5f, kRoomBoxMin[2] = {98.5f, 0.5f}, kRoomBoxMax[2] = {99.5f, 2.0f};
constexpr float kRoomSun[3] = {103.0f, 13.0f, 40.0f};

// The effects' lookup textures (RGBA, rows bottom up), as the formulas above give them.
enum TextureKind
{
    kRampTexture,
    kGrainTexture,
    kScratchTexture,
    kBokehTexture,
    kTextureKindCount
};
struct TextureImage
{
    const char* name;
    int width, height;
    std::vector<uint8_t> rgba;
};
TextureImage MakeTexture(TextureKind kind);
} // namespace ImageEffectShaders
