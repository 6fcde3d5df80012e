#pragma once
// The camera image effects' shaders for the image-effects variants (OpenGL ES 3 texts, one blit pass
// each unless stated), with the test card their cameras filter. Each pass's formula, which the
// player checks recompute:
// - card: y >= 0.5 a grey ramp g = x; below it black with a white square |x - 0.5| < 0.2,
//   |y - 0.25| < 0.12 (x, y: the cell's texture coordinates);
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
// - a three-pass occlusion shader (a copy each pass) for the bad variant.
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
    kKindCount
};
const char* Name(Kind kind);
// The shader asset of that kind; false when it cannot be written.
bool Write(Kind kind, std::vector<uint8_t>& out);
} // namespace ImageEffectShaders
