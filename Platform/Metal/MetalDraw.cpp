/*
 * Runs a Metal draw call on the CPU: vertices are fetched and shaded, triangles are clipped and
 * rasterised, and the results go back into the pass's textures. MetalExecuteDraw builds one
 * Executor per draw, whose Run checks the state, copies attachments and sampled textures into
 * memory and expands the indices before the first triangle. Each triangle then goes through
 * ClipPolygon, the viewport transform and Raster, which tests samples, runs the fragment function
 * and blends. That function calls back into Sample or SampleLevels for its textures. A check that
 * fails throws Fail, which becomes a false result with a message.
 */
#include "Platform/Metal/MetalDraw.h"

#include "Platform/Metal/MetalLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// The value of the draw's winding that makes clockwise triangles front-facing; Raster compares
// against it.
const uint32_t kWindingClockwise = 0;

// Thrown from any depth of a draw to abandon it; MetalExecuteDraw catches it and hands the text to
// the caller.
struct Fail
{
    std::string what;
};

// The formats accepted as a colour attachment: four bytes per texel, which Read and WriteColour
// rely on when they step through the bytes.
bool IsByteColour(uint32_t format)
{
    return format == MTLPixelFormatRGBA8Unorm || format == MTLPixelFormatRGBA8Unorm_sRGB ||
           format == MTLPixelFormatBGRA8Unorm || format == MTLPixelFormatBGRA8Unorm_sRGB;
}
// What textures sample from: byte colours and one-byte alpha (glyph coverage).
bool IsSampled(uint32_t format)
{
    return IsByteColour(format) || format == MTLPixelFormatA8Unorm;
}
bool IsBgra(uint32_t format)
{
    return format == MTLPixelFormatBGRA8Unorm || format == MTLPixelFormatBGRA8Unorm_sRGB;
}
bool IsSrgb(uint32_t format)
{
    return format == MTLPixelFormatRGBA8Unorm_sRGB || format == MTLPixelFormatBGRA8Unorm_sRGB;
}
// Expects c in 0..1. Values up to 0.04045 lie on the straight segment, the rest on the power
// curve: 0.5 gives about 0.214.
double SrgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of SrgbToLinear. WriteColour clamps to 0..1 first, so pow does not see a negative
// base.
double LinearToSrgb(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// A byte-channel image (one level of one slice) read once per draw, or a view of bytes another
// holds.
struct Image
{
    // Filled in for textures. An attachment's image leaves width and height at 0, because Raster
    // computes its offsets from m_Width instead.
    uint32_t format = 0, width = 0, height = 0;
    std::vector<uint8_t> bytes;
    // When set, it is read instead of bytes. The image does not own it, so the owner has to
    // outlive the sampling.
    const uint8_t* view = nullptr;

    // Decodes one texel to RGBA in 0..1, with sRGB colour converted to linear so that filtering
    // and blending work on linear values. Alpha is stored linearly and is not converted. A
    // one-byte alpha texel reads as black with that alpha.
    void Read(const uint8_t* at, double out[4]) const
    {
        if (format == MTLPixelFormatA8Unorm)
        {
            out[0] = out[1] = out[2] = 0;
            out[3] = at[0] / 255.0;
            return;
        }
        // Green and alpha sit at bytes 1 and 3 in both layouts; red and blue trade places. BGRA
        // bytes 10, 20, 30, 255 read as red 30, green 20, blue 10.
        const int r = IsBgra(format) ? 2 : 0, b = IsBgra(format) ? 0 : 2;
        out[0] = at[r] / 255.0;
        out[1] = at[1] / 255.0;
        out[2] = at[b] / 255.0;
        out[3] = at[3] / 255.0;
        if (IsSrgb(format))
            for (int i = 0; i < 3; ++i)
                out[i] = SrgbToLinear(out[i]);
    }
    void Texel(int x, int y, double out[4]) const
    {
        // Rows are tightly packed. There is no bounds check here, so x and y must already have
        // gone through Address.
        const size_t texel = format == MTLPixelFormatA8Unorm ? 1 : 4;
        Read((view != nullptr ? view : bytes.data()) + (size_t(y) * width + size_t(x)) * texel, out);
    }
};

// Brings a texel index into 0..size-1; size must be at least 1. Modes other than repeat clamp to
// the edge.
int Address(int i, int size, uint32_t mode)
{
    // The second modulo handles negative indices, as C++ keeps the sign of the dividend: with size
    // 4, -1 % 4 is -1, plus 4 is 3, the last texel.
    if (mode == MTLSamplerAddressModeRepeat)
        return ((i % size) + size) % size;
    return std::clamp(i, 0, size - 1);
}

// Filters one level at normalised coordinates. Filters other than nearest are bilinear, and the
// sampler supplies just the address modes here, since the caller has already chosen between min
// and mag filter.
void Sample(const Image& image, uint32_t filter, const MTLSamplerDescriptor& sampler, const double uv[2], double out[4])
{
    const int w = int(image.width), h = int(image.height);
    const double u = uv[0] * w, v = uv[1] * h;
    if (filter == MTLSamplerMinMagFilterNearest)
    {
        image.Texel(Address(int(std::floor(u)), w, sampler.sAddressMode),
                    Address(int(std::floor(v)), h, sampler.tAddressMode), out);
        return;
    }
    // Texel centres lie at half-integers, so the shift makes the integer part name the left or
    // upper neighbour. On a width of 4, u = 2.25 gives x = 1.75: texels 1 and 2, with weight 0.75
    // on texel 2.
    const double x = u - 0.5, y = v - 0.5;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    double t[4][4];
    // Each neighbour is addressed separately, so under repeat a footprint across the right edge
    // blends the last column with the first.
    image.Texel(Address(x0, w, sampler.sAddressMode), Address(y0, h, sampler.tAddressMode), t[0]);
    image.Texel(Address(x0 + 1, w, sampler.sAddressMode), Address(y0, h, sampler.tAddressMode), t[1]);
    image.Texel(Address(x0, w, sampler.sAddressMode), Address(y0 + 1, h, sampler.tAddressMode), t[2]);
    image.Texel(Address(x0 + 1, w, sampler.sAddressMode), Address(y0 + 1, h, sampler.tAddressMode), t[3]);
    for (int c = 0; c < 4; ++c)
        out[c] = (t[0][c] * (1 - fx) + t[1][c] * fx) * (1 - fy) + (t[2][c] * (1 - fx) + t[3][c] * fx) * fy;
}

// A sample with the screen derivatives of its coordinates (dx: one pixel right, dy: one down):
// the level of detail from the longer axis, divided by up to maxAnisotropy samples taken along it;
// magnification at or below level 0, otherwise the min filter at the nearest level or between two.
void SampleLevels(const std::vector<Image>& levels, const MTLSamplerDescriptor& sampler, const double uv[2],
                  const double dx[2], const double dy[2], double out[4])
{
    // Derivatives arrive in normalised units; scaling by the level 0 size turns them into texels
    // per pixel, the unit the level of detail is defined in.
    const double w = levels[0].width, h = levels[0].height;
    const double lx = std::hypot(dx[0] * w, dx[1] * h), ly = std::hypot(dy[0] * w, dy[1] * h);
    const double major = std::max(lx, ly), minor = std::min(lx, ly);
    // A footprint of 8 by 2 texels with maxAnisotropy of 4 or more takes 8 / 2 = 4 taps. A zero
    // minor axis keeps a single tap and avoids the division by zero.
    int taps = 1;
    if (sampler.maxAnisotropy > 1 && minor > 0)
        taps = int(std::min<double>(std::ceil(major / minor), sampler.maxAnisotropy));
    // Dividing by the tap count lets the long axis use a sharper level: 8 texels over 4 taps gives
    // log2(2) = 1 instead of 3. When both derivatives are zero the -1 avoids log2(0) and selects
    // magnification.
    const double lod = major > 0 ? std::log2(major / taps) : -1;
    const double* axis = lx >= ly ? dx : dy;
    for (int c = 0; c < 4; ++c)
        out[c] = 0;
    for (int t = 0; t < taps; ++t)
    {
        // Tap offsets are centred on the sample and span one pixel step of the longer axis: four
        // taps sit at -0.375, -0.125, 0.125 and 0.375.
        const double along = taps == 1 ? 0 : (t + 0.5) / taps - 0.5;
        const double at[2] = {uv[0] + axis[0] * along, uv[1] + axis[1] * along};
        double tap[4];
        const int last = int(levels.size()) - 1;
        // With a single level or no mip filter, level 0 is still read through the min filter once
        // lod is above 0.
        if (lod <= 0 || sampler.mipFilter == MTLSamplerMipFilterNotMipmapped || last == 0)
            Sample(levels[0], lod <= 0 ? sampler.magFilter : sampler.minFilter, sampler, at, tap);
        else if (sampler.mipFilter == MTLSamplerMipFilterNearest)
            Sample(levels[size_t(std::min(last, int(std::floor(lod + 0.5))))], sampler.minFilter, sampler, at, tap);
        else
        {
            // A lod of 1.25 blends 0.75 of level 1 with 0.25 of level 2. Past the smallest level
            // both indices clamp to the last one and f becomes 0.
            const int low = std::min(last, int(std::floor(lod))), high = std::min(last, low + 1);
            const double f = low == high ? 0 : lod - low;
            double a[4], b[4];
            Sample(levels[size_t(low)], sampler.minFilter, sampler, at, a);
            Sample(levels[size_t(high)], sampler.minFilter, sampler, at, b);
            for (int c = 0; c < 4; ++c)
                tap[c] = a[c] * (1 - f) + b[c] * f;
        }
        // The taps are weighted equally, so their sum is already the average.
        for (int c = 0; c < 4; ++c)
            out[c] += tap[c] / taps;
    }
}

// Serves both the depth and the stencil test. The new value is the left operand, so Less passes
// when the incoming value is smaller than the stored one. Functions without a case pass, including
// Always.
bool Compare(uint32_t function, double incoming, double stored)
{
    switch (function)
    {
    case MTLCompareFunctionNever:
        return false;
    case MTLCompareFunctionLess:
        return incoming < stored;
    case MTLCompareFunctionEqual:
        return incoming == stored;
    case MTLCompareFunctionLessEqual:
        return incoming <= stored;
    case MTLCompareFunctionGreater:
        return incoming > stored;
    case MTLCompareFunctionNotEqual:
        return incoming != stored;
    case MTLCompareFunctionGreaterEqual:
        return incoming >= stored;
    default:
        return true;
    }
}

// A stencil operation on the stored value; the write mask keeps the other bits.
uint8_t StencilOp(uint32_t operation, uint8_t stored, uint8_t reference, uint8_t writeMask)
{
    // Held as an int so that 256 or -1 can be formed and then clamped or wrapped before narrowing
    // back to a byte.
    int value = stored;
    switch (operation)
    {
    case MTLStencilOperationZero:
        value = 0;
        break;
    case MTLStencilOperationReplace:
        value = reference;
        break;
    case MTLStencilOperationIncrementClamp:
        value = std::min(255, value + 1);
        break;
    case MTLStencilOperationDecrementClamp:
        value = std::max(0, value - 1);
        break;
    case MTLStencilOperationInvert:
        value = ~value & 0xFF;
        break;
    case MTLStencilOperationIncrementWrap:
        value = (value + 1) & 0xFF;
        break;
    case MTLStencilOperationDecrementWrap:
        // Adding 255 modulo 256 subtracts one without going negative: 0 becomes 255, and 5 becomes
        // 260 & 255 = 4.
        value = (value + 255) & 0xFF;
        break;
    // Keep ends up here and leaves the stored value as it is.
    default:
        break;
    }
    // Bits outside the mask come from the stored value: stored 0xA5, new value 0xFF and mask 0x0F
    // give 0xAF.
    return static_cast<uint8_t>((stored & ~writeMask) | (value & writeMask));
}

// The blend weight for one channel, 0 to 2 for colour and 3 for alpha. With channel 3 the colour
// factors read alpha, so one table serves both the RGB and the alpha equation.
double Factor(uint32_t factor, int channel, const double src[4], const double dst[4])
{
    switch (factor)
    {
    case MTLBlendFactorZero:
        return 0;
    case MTLBlendFactorOne:
        return 1;
    case MTLBlendFactorSourceColor:
        return src[channel];
    case MTLBlendFactorOneMinusSourceColor:
        return 1 - src[channel];
    case MTLBlendFactorSourceAlpha:
        return src[3];
    case MTLBlendFactorOneMinusSourceAlpha:
        return 1 - src[3];
    case MTLBlendFactorDestinationColor:
        return dst[channel];
    case MTLBlendFactorOneMinusDestinationColor:
        return 1 - dst[channel];
    case MTLBlendFactorDestinationAlpha:
        return dst[3];
    case MTLBlendFactorOneMinusDestinationAlpha:
        return 1 - dst[3];
    // Limits the source to the room left in the destination's alpha: source alpha 0.75 over
    // destination alpha 0.5 gives 0.5. For the alpha channel itself the factor is 1.
    case MTLBlendFactorSourceAlphaSaturated:
        return channel == 3 ? 1 : std::min(src[3], 1 - dst[3]);
    default:
        throw Fail{"blend factor " + std::to_string(factor)};
    }
}

double Blend(uint32_t operation, double s, double d)
{
    switch (operation)
    {
    case MTLBlendOperationAdd:
        return s + d;
    case MTLBlendOperationSubtract:
        return s - d;
    case MTLBlendOperationReverseSubtract:
        return d - s;
    case MTLBlendOperationMin:
        return std::min(s, d);
    case MTLBlendOperationMax:
        return std::max(s, d);
    default:
        throw Fail{"blend operation " + std::to_string(operation)};
    }
}

// Widens a 16-bit float. Exponent 0 holds zero and the subnormals, in steps of 2^-24, with no
// implicit leading bit.
double HalfBits(uint16_t h)
{
    const int exponent = (h >> 10) & 31, mantissa = h & 1023;
    const double sign = (h & 0x8000) != 0 ? -1 : 1;
    if (exponent == 0)
        return sign * std::ldexp(mantissa, -24);
    if (exponent == 31)
        return sign * INFINITY;
    // The 1024 restores the implicit leading bit, and 25 is the bias of 15 plus the 10 mantissa
    // bits. 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

// Expands one attribute to four components. Those the format lacks keep the defaults 0, 0, 0, 1,
// so a three-float position gets w = 1. The caller must have checked that FormatBytes(format)
// bytes are readable at the address.
void FetchAttribute(uint32_t format, const uint8_t* at, double out[4])
{
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    int count = 0;
    switch (format)
    {
    case MTLVertexFormatFloat:
    case MTLVertexFormatFloat2:
    case MTLVertexFormatFloat3:
    case MTLVertexFormatFloat4:
        // The enum values of a family are consecutive, so the distance from the first one yields
        // the component count: Float3 is 2 past Float, hence 3.
        count = int(format - MTLVertexFormatFloat) + 1;
        for (int i = 0; i < count; ++i)
        {
            float f;
            // Copied rather than cast, because vertex offsets and strides need not align the
            // address for a float.
            std::memcpy(&f, at + i * 4, 4);
            out[i] = f;
        }
        return;
    case MTLVertexFormatHalf2:
    case MTLVertexFormatHalf3:
    case MTLVertexFormatHalf4:
        count = int(format - MTLVertexFormatHalf2) + 2;
        for (int i = 0; i < count; ++i)
        {
            uint16_t h;
            std::memcpy(&h, at + i * 2, 2);
            out[i] = HalfBits(h);
        }
        return;
    case MTLVertexFormatUChar4Normalized:
        for (int i = 0; i < 4; ++i)
            out[i] = at[i] / 255.0;
        return;
    case MTLVertexFormatUChar2:
    case MTLVertexFormatUChar3:
    case MTLVertexFormatUChar4:
        count = int(format - MTLVertexFormatUChar2) + 2;
        for (int i = 0; i < count; ++i)
            out[i] = at[i];
        return;
    default:
        throw Fail{"vertex format " + std::to_string(format)};
    }
}

// The bytes FetchAttribute will read, for the bounds check in Shade; a format added there needs
// its size here too. Half3 gives (1 + 2) * 2 = 6.
size_t FormatBytes(uint32_t format)
{
    switch (format)
    {
    case MTLVertexFormatFloat:
    case MTLVertexFormatFloat2:
    case MTLVertexFormatFloat3:
    case MTLVertexFormatFloat4:
        return (format - MTLVertexFormatFloat + 1) * 4;
    case MTLVertexFormatHalf2:
    case MTLVertexFormatHalf3:
    case MTLVertexFormatHalf4:
        return (format - MTLVertexFormatHalf2 + 2) * 2;
    case MTLVertexFormatUChar2:
    case MTLVertexFormatUChar3:
    case MTLVertexFormatUChar4:
        return format - MTLVertexFormatUChar2 + 2;
    // Correct for UChar4Normalized. Formats FetchAttribute does not know also get 4 here and are
    // rejected there.
    default:
        return 4;
    }
}

// A vertex after its function: clip position and outputs (flattened, four per output).
struct Vertex
{
    // Clip-space x, y, z, w as the vertex function leaves them; Triangle overwrites them in place
    // with window x, y, depth and 1/w.
    double p[4];
    std::vector<double> v;
};

// Interpolates position and outputs together. This is exact in clip space, before the division by
// w, which is why clipping happens there. Both vertices must carry the same number of outputs.
Vertex Lerp(const Vertex& a, const Vertex& b, double t)
{
    Vertex r;
    for (int i = 0; i < 4; ++i)
        r.p[i] = a.p[i] + (b.p[i] - a.p[i]) * t;
    r.v.resize(a.v.size());
    for (size_t i = 0; i < a.v.size(); ++i)
        r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    return r;
}

// Clips a polygon to 0 <= z <= w (and w > 0): Metal's depth range, so nothing behind the eye
// reaches the projection.
std::vector<Vertex> ClipPolygon(std::vector<Vertex> polygon)
{
    // 0 stands for z >= 0, 1 for z <= w and 2 for w >= 1e-9. The last keeps the later division by
    // w away from zero. The sides are not clipped here; Raster limits x and y to the target.
    const auto planes = {+0, +1, +2};
    for (int plane : planes)
    {
        // Signed distance to the plane, zero or positive inside, and linear in the vertex so that
        // the crossing point can be solved for directly.
        auto distance = [plane](const Vertex& v) {
            return plane == 0 ? v.p[2] : plane == 1 ? v.p[3] - v.p[2] : v.p[3] - 1e-9;
        };
        // Walks the edges of the polygon: vertices inside are kept, and an edge that changes side
        // adds its crossing point. Order is preserved, so the winding survives. Each plane can add
        // one vertex to a convex polygon, so a triangle ends with at most six.
        std::vector<Vertex> out;
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const Vertex &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
            const double da = distance(a), db = distance(b);
            if (da >= 0)
                out.push_back(a);
            // The sides differ, so da - db is not zero. With da = 1 and db = -3 the crossing lies
            // at t = 1/4.
            if ((da >= 0) != (db >= 0))
                out.push_back(Lerp(a, b, da / (da - db)));
        }
        polygon.swap(out);
        if (polygon.empty())
            break;
    }
    return polygon;
}

// Level 0 with the mag filter is the whole answer only for a sampler that never leaves it.
bool NeedsDerivatives(const MTLSamplerDescriptor& sampler, size_t levels)
{
    // Differing min and mag filters need the level of detail even for a single-level texture,
    // because its sign decides which of the two applies.
    return (levels > 1 && sampler.mipFilter != MTLSamplerMipFilterNotMipmapped) ||
           sampler.minFilter != sampler.magFilter || (levels > 1 && sampler.maxAnisotropy > 1);
}

// The standard sample positions within a pixel for 1, 2 and 4 samples.
double SamplePosition(uint32_t samples, uint32_t sample, int axis)
{
    // Offsets from the pixel's upper left corner, x then y. With one sample both are 0.5, the
    // pixel centre.
    static const double two[2][2] = {{0.75, 0.75}, {0.25, 0.25}};
    static const double four[4][2] = {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}};
    return samples == 4 ? four[sample][axis] : samples == 2 ? two[sample][axis] : 0.5;
}

// One attachment of the pass, copied into memory for the length of the draw.
struct Target
{
    MTLRef<MTLTexture> texture;
    uint32_t level = 0, slice = 0;
    Image image;
    // Whether Run writes the image back. A depth attachment that is tested but not written keeps
    // false here while its bytes are loaded, so the depth test looks at the bytes and not at this
    // flag.
    bool used = false;
};

// The state of a single draw. It keeps references to the draw and the pass, which have to outlive
// it, and its containers are filled by appending, so an instance serves one Run.
class Executor
{
  public:
    Executor(const MetalDrawCall& draw, const MTLRenderPassDescriptor& pass) : m_Draw(draw), m_Pass(pass) {}

    // Unsupported state is rejected before any work. Since the textures are written back after the
    // last triangle, a Fail during shading or rasterising leaves the attachments as they were.
    void Run()
    {
        if (m_Draw.pipeline == nullptr)
            throw Fail{"a draw without a render pipeline state"};
        const MTLRenderPipelineDescriptor& desc = m_Draw.pipeline->descriptor();
        if (desc.vertexFunction == nullptr || desc.fragmentFunction == nullptr)
            throw Fail{"a pipeline without both functions"};
        if (m_Draw.primitive != MTLPrimitiveTypeTriangle && m_Draw.primitive != MTLPrimitiveTypeTriangleStrip)
            throw Fail{"primitive type " + std::to_string(m_Draw.primitive) + " (only triangles are rasterised)"};
        if (m_Draw.fillMode != 0)
            throw Fail{"line fill mode"};
        if (desc.alphaToCoverageEnabled)
            throw Fail{"alpha to coverage"};
        if (m_Draw.depthBias != 0 || m_Draw.slopeScale != 0)
            throw Fail{"depth bias"};
        // The set-up order matters: the targets fix the size and sample count, the textures fill
        // the bindings that Shade passes on, and Indices sets m_Instances for the loop below.
        SetUpTargets(desc);
        SetUpTextures();
        std::vector<uint32_t> indices = Indices();
        // Limits fetching to the attributes the vertex function reads, so an unused one may lack a
        // format or a bound buffer.
        const std::vector<int> attributes = MetalVertexFunctionAttributes(*desc.vertexFunction);
        for (uint32_t instance = 0; instance < m_Instances; ++instance)
        {
            // Runs the vertex function once per distinct index. The cache lives for one instance
            // because instance-stepped attributes and the instance number change the result.
            std::map<uint32_t, Vertex> shaded;
            auto vertex = [&](uint32_t index) -> const Vertex&
            {
                auto found = shaded.find(index);
                if (found != shaded.end())
                    return found->second;
                return shaded.emplace(index, Shade(desc, attributes, index, instance)).first->second;
            };
            const bool strip = m_Draw.primitive == MTLPrimitiveTypeTriangleStrip;
            // A strip advances by one index and a list by three. One or two leftover indices form
            // no triangle, and an empty list draws nothing.
            for (size_t i = 0; i + 2 < indices.size(); i += strip ? 1 : 3)
            {
                // Every second strip triangle has the opposite winding, so its last two vertices
                // are swapped to keep the facing uniform: indices 0 1 2 3 give (0, 1, 2) and (1,
                // 3, 2).
                const bool odd = strip && (i % 2) == 1;
                const Vertex a = vertex(indices[i]);
                const Vertex b = vertex(indices[odd ? i + 2 : i + 1]);
                const Vertex c = vertex(indices[odd ? i + 1 : i + 2]);
                Triangle(desc, a, b, c);
            }
        }
        // Targets that were absent or merely read are skipped.
        for (Target* t : {&m_Color, &m_Depth, &m_Stencil})
            if (t->used)
                t->texture->WriteLevel(t->level, t->slice, t->image.bytes);
    }

  private:
    const MetalDrawCall& m_Draw;
    const MTLRenderPassDescriptor& m_Pass;
    Target m_Color, m_Depth, m_Stencil;
    std::vector<float> m_DepthValues;
    // The size comes from the first attachment in use, in the order colour, stencil, depth. It
    // stays 0 without one, and then Raster covers no pixels.
    uint32_t m_Width = 0, m_Height = 0, m_Instances = 1;
    uint32_t m_Samples = 1; // every attachment's (1, 2 or 4)
    // Tells a count taken from an attachment apart from the initial 1, so that the first
    // attachment is not reported as a mismatch.
    bool m_SamplesTaken = false;
    // Indexed by fragment texture slot, then by level. An empty slot marks a texture that is
    // unbound or cannot be sampled.
    std::vector<Image> m_Textures[31]; // every level
    // Sampling with derivatives: the fragment function also runs one pixel right and one down,
    // recording each sample's coordinates, which the centre's samples (in call order) difference.
    bool m_Derivatives = false;
    int m_Recording = 0; // 1: right, 2: down
    std::vector<std::array<double, 2>> m_Neighbours[2];
    // Numbers the texture samples within one run of the fragment function. It restarts at 0 for
    // each run, so equal numbers in the three runs of a pixel denote matching samples.
    size_t m_SampleCall = 0;
    // The vertex outputs in the order the first shaded vertex gave them. Raster uses the names and
    // widths to label the fragment inputs, while the values travel in Vertex::v.
    std::vector<std::string> m_OutputNames;
    std::vector<int> m_OutputWidths;
    // 0 is the vertex stage, 1 the fragment stage.
    MetalStageBindings m_Bindings[2];

    // The pass's sample count: 1, 2 or 4, the same on every attachment the draw touches.
    void TakeSamples(const MTLTexture& texture)
    {
        // A texture reporting 0 samples counts as single-sampled.
        const uint32_t samples = std::max(1u, texture.sampleCount());
        if (samples != 1 && samples != 2 && samples != 4)
            throw Fail{std::to_string(samples) + "-sample targets"};
        if (m_SamplesTaken && samples != m_Samples)
            throw Fail{"attachments of different sample counts"};
        m_Samples = samples;
        m_SamplesTaken = true;
    }

    // Loads the attachments the draw can touch. Colour is loaded whenever it is bound, stencil and
    // depth just when the depth-stencil state uses them, so an unused one is neither checked nor
    // copied.
    void SetUpTargets(const MTLRenderPipelineDescriptor& desc)
    {
        for (int i = 1; i < 8; ++i)
            if (m_Pass.colorAttachments[i].texture != nullptr)
                throw Fail{"more than one colour attachment"};
        const MTLRenderPassColorAttachmentDescriptor& color = m_Pass.colorAttachments[0];
        if (color.texture != nullptr)
        {
            TakeSamples(*color.texture);
            if (!IsByteColour(color.texture->pixelFormat()))
                throw Fail{"colour attachment format " + std::to_string(color.texture->pixelFormat())};
            m_Color.texture = color.texture;
            m_Color.level = color.level;
            m_Color.slice = color.slice;
            m_Color.image.format = color.texture->pixelFormat();
            // The existing contents are needed for blending, for masked channels and for pixels
            // the draw does not cover. The samples of a pixel lie next to each other, at pixel *
            // m_Samples + sample.
            m_Color.image.bytes = color.texture->ReadLevel(color.level, color.slice);
            m_Color.used = true;
            m_Width = color.texture->LevelWidth(color.level);
            m_Height = color.texture->LevelHeight(color.level);
        }
        const MTLDepthStencilDescriptor* ds =
            m_Draw.depthStencil != nullptr ? &m_Draw.depthStencil->descriptor() : nullptr;
        const MTLRenderPassStencilAttachmentDescriptor& stencil = m_Pass.stencilAttachment;
        if (ds != nullptr && (ds->hasFrontFaceStencil || ds->hasBackFaceStencil) && stencil.texture != nullptr)
        {
            TakeSamples(*stencil.texture);
            if (stencil.texture->pixelFormat() != MTLPixelFormatStencil8)
                throw Fail{"stencil attachment format " + std::to_string(stencil.texture->pixelFormat())};
            m_Stencil.texture = stencil.texture;
            m_Stencil.level = stencil.level;
            m_Stencil.slice = stencil.slice;
            m_Stencil.image.bytes = stencil.texture->ReadLevel(stencil.level, stencil.slice);
            m_Stencil.used = true;
            if (m_Width == 0)
            {
                m_Width = stencil.texture->LevelWidth(stencil.level);
                m_Height = stencil.texture->LevelHeight(stencil.level);
            }
        }
        // A comparison that passes everything without writing has no effect, so the depth
        // attachment can then be ignored.
        const bool depthTest =
            ds != nullptr && (ds->depthCompareFunction != MTLCompareFunctionAlways || ds->depthWriteEnabled);
        const MTLRenderPassDepthAttachmentDescriptor& depth = m_Pass.depthAttachment;
        if (depthTest && depth.texture != nullptr)
        {
            TakeSamples(*depth.texture);
            if (depth.texture->pixelFormat() != MTLPixelFormatDepth32Float)
                throw Fail{"depth attachment format " + std::to_string(depth.texture->pixelFormat())};
            m_Depth.texture = depth.texture;
            m_Depth.level = depth.level;
            m_Depth.slice = depth.slice;
            m_Depth.image.bytes = depth.texture->ReadLevel(depth.level, depth.slice);
            // A read-only depth test needs no write-back.
            m_Depth.used = ds->depthWriteEnabled;
            if (m_Width == 0)
            {
                m_Width = depth.texture->LevelWidth(depth.level);
                m_Height = depth.texture->LevelHeight(depth.level);
            }
        }
        (void)desc;
    }

    // Prepares the bindings of both stages and the callback the fragment function samples through.
    // Textures are copied at this point, so each sample sees the contents from before the draw.
    void SetUpTextures()
    {
        for (int stage = 0; stage < 2; ++stage)
        {
            m_Bindings[stage].buffers = m_Draw.buffers[stage];
            m_Bindings[stage].offsets = m_Draw.offsets[stage];
            m_Bindings[stage].textures = m_Draw.textures[stage];
            m_Bindings[stage].samplers = m_Draw.samplers[stage];
        }
        size_t levels = 1; // the most of any bound texture: derivatives when a sampler may leave level 0
        for (int i = 0; i < 31; ++i)
        {
            const MTLRef<MTLTexture>& texture = m_Draw.textures[1][i];
            // A texture of another kind stops the draw only when the fragment function samples it.
            if (texture == nullptr || !IsSampled(texture->pixelFormat()) || texture->textureType() != MTLTextureType2D)
                continue;
            for (uint32_t level = 0; level < texture->mipmapLevelCount(); ++level)
            {
                Image image;
                image.format = texture->pixelFormat();
                image.width = texture->LevelWidth(level);
                image.height = texture->LevelHeight(level);
                image.bytes = texture->ReadLevel(level, 0);
                m_Textures[i].push_back(std::move(image));
            }
            levels = std::max<size_t>(levels, m_Textures[i].size());
        }
        // Decided once for the draw, pairing each sampler with the deepest texture bound. That may
        // shade neighbours needlessly, but it ensures the callback finds coordinates whichever
        // texture a sampler is used with.
        for (const MTLRef<MTLSamplerState>& sampler : m_Draw.samplers[1])
            if (sampler != nullptr && NeedsDerivatives(sampler->descriptor(), levels))
                m_Derivatives = true;
        // Samplers declared constant in the function do not appear among the draw's bindings, so
        // they are checked separately.
        for (const MTLSamplerDescriptor& sampler :
             MetalFunctionConstantSamplers(*m_Draw.pipeline->descriptor().fragmentFunction))
            if (NeedsDerivatives(sampler, levels))
                m_Derivatives = true;
        // Being bound is enough to stop the draw, whether or not the vertex function reads the
        // texture.
        for (int i = 0; i < 31; ++i)
            if (m_Draw.textures[0][i] != nullptr)
                throw Fail{"vertex textures"};
        // Captures this, so the binding must not outlive the executor.
        m_Bindings[1].sample =
            [this](int texture, const MTLSamplerDescriptor& sampler, const double uv[2], double out[4])
        {
            const std::vector<Image>& levels = m_Textures[texture];
            const MTLRef<MTLTexture>& bound = m_Draw.textures[1][texture];
            if (levels.empty())
                throw Fail{"sampling texture format " + std::to_string(bound->pixelFormat()) + " of type " +
                           std::to_string(bound->textureType())};
            // Counts every sample, including those that need no derivatives; skipping some would
            // shift the pairing with the neighbours' lists.
            const size_t call = m_SampleCall++;
            if (m_Recording != 0)
                m_Neighbours[m_Recording - 1].push_back({uv[0], uv[1]});
            // In a neighbour's run the coordinates are what counts, as its colour is replaced by
            // the centre's, so a plain level 0 sample will do.
            if (m_Recording != 0 || !NeedsDerivatives(sampler, levels.size()))
            {
                Sample(levels[0], sampler.magFilter, sampler, uv, out);
                return;
            }
            // Reached when a neighbour took another branch and sampled fewer times than the
            // centre; the draw stops instead of using a made-up level.
            if (!m_Derivatives || call >= m_Neighbours[0].size() || call >= m_Neighbours[1].size())
                throw Fail{"a level of detail without its neighbours' coordinates"};
            // Forward differences over exactly one pixel: the neighbour's coordinate minus the
            // centre's.
            const double dx[2] = {m_Neighbours[0][call][0] - uv[0], m_Neighbours[0][call][1] - uv[1]};
            const double dy[2] = {m_Neighbours[1][call][0] - uv[0], m_Neighbours[1][call][1] - uv[1]};
            SampleLevels(levels, sampler, uv, dx, dy, out);
        };
    }

    // Resolves direct, indirect, indexed and plain draws to one flat list of vertex indices, and
    // sets m_Instances on the way.
    std::vector<uint32_t> Indices()
    {
        uint32_t count = m_Draw.count, start = m_Draw.vertexStart;
        m_Instances = m_Draw.instances;
        if (m_Draw.indirectBuffer != nullptr)
        {
            uint32_t args[5] = {};
            const size_t length = m_Draw.indirectBuffer->length();
            // Metal's indirect arguments are five 32-bit words for an indexed draw and four
            // otherwise. The first three are the count, the instance count and the start in both.
            const size_t words = m_Draw.indexed ? 5 : 4;
            // The GPU buffer's arguments are read at draw time, so their range is checked before
            // the copy.
            if (m_Draw.indirectOffset + words * 4 > length)
                throw Fail{"indirect arguments past their buffer"};
            std::memcpy(args, static_cast<const uint8_t*>(m_Draw.indirectBuffer->contents()) + m_Draw.indirectOffset,
                        words * 4);
            count = args[0];
            m_Instances = args[1];
            start = args[2];
            if (m_Draw.indexed && args[3] != 0)
                throw Fail{"a base vertex"};
        }
        std::vector<uint32_t> out;
        if (!m_Draw.indexed)
        {
            for (uint32_t i = 0; i < count; ++i)
                out.push_back(start + i);
            return out;
        }
        if (m_Draw.indexBuffer == nullptr)
            throw Fail{"an indexed draw without an index buffer"};
        // Index type 1 means 32-bit indices; other values are read as 16-bit.
        const size_t bytes = m_Draw.indexType == 1 ? 4 : 2;
        // The start is counted in indices and applies when it came from indirect arguments; a
        // direct draw locates its first index through indexOffset alone. Start 6 with 16-bit
        // indices adds 12 bytes.
        const size_t first = m_Draw.indexOffset + size_t(m_Draw.indirectBuffer != nullptr ? start : 0) * bytes;
        // Checks the whole range once, so the loop below can read without further tests.
        if (first + size_t(count) * bytes > m_Draw.indexBuffer->length())
            throw Fail{"indices past their buffer"};
        const uint8_t* at = static_cast<const uint8_t*>(m_Draw.indexBuffer->contents()) + first;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Zeroed first because a 16-bit index fills just the low two bytes on a little-endian
            // machine.
            uint32_t index = 0;
            std::memcpy(&index, at + i * bytes, bytes);
            out.push_back(index);
        }
        return out;
    }

    // Gathers the attributes of one vertex, runs the vertex function and packs its outputs. Run
    // calls it through the per-instance cache.
    Vertex Shade(const MTLRenderPipelineDescriptor& desc, const std::vector<int>& used, uint32_t index,
                 uint32_t instance)
    {
        double attributes[31][4] = {};
        for (int a : used)
        {
            if (a < 0 || a >= 31)
                continue;
            const MTLVertexAttributeDescriptor& attribute = desc.vertexDescriptor.attributes[a];
            if (attribute.format == MTLVertexFormatInvalid || attribute.bufferIndex >= 31)
                throw Fail{"vertex attribute " + std::to_string(a) + " without a format"};
            const MTLVertexBufferLayoutDescriptor& layout = desc.vertexDescriptor.layouts[attribute.bufferIndex];
            const MTLRef<MTLBuffer>& buffer = m_Draw.buffers[0][attribute.bufferIndex];
            if (buffer == nullptr)
                throw Fail{"vertex buffer " + std::to_string(attribute.bufferIndex) + " not bound"};
            // Picks the element of the buffer by step function. With a step rate of 2, instances 0
            // and 1 read element 0, and 2 and 3 read element 1. A rate of 0 is raised to 1 to
            // avoid dividing by zero.
            const uint32_t element = layout.stepFunction == MTLVertexStepFunctionConstant ? 0
                                     : layout.stepFunction == MTLVertexStepFunctionPerVertex
                                         ? index
                                         : instance / std::max(1u, layout.stepRate);
            // Binding offset, element and attribute offset add up: stride 20, index 3 and
            // attribute offset 12 give byte 72 past the binding offset.
            const size_t at =
                m_Draw.offsets[0][attribute.bufferIndex] + size_t(element) * layout.stride + attribute.offset;
            // Tests the end of the attribute, not its start, so one that straddles the end of the
            // buffer is refused.
            if (at + FormatBytes(attribute.format) > buffer->length())
                throw Fail{"vertex " + std::to_string(index) + " past its buffer"};
            FetchAttribute(attribute.format, static_cast<const uint8_t*>(buffer->contents()) + at, attributes[a]);
        }
        std::vector<MetalStageValue> outputs;
        Vertex v;
        std::string error;
        if (!MetalRunVertexFunction(*desc.vertexFunction, attributes, index, instance, m_Bindings[0], outputs, v.p,
                                    error))
            throw Fail{error};
        // Done for the first vertex alone; later ones are taken to list their outputs in the same
        // order, as the same function produced them.
        if (m_OutputNames.empty())
            for (const MetalStageValue& out : outputs)
            {
                m_OutputNames.push_back(out.name);
                m_OutputWidths.push_back(out.width);
            }
        // Every output takes four slots whatever its width, so slot o belongs to output o / 4,
        // component o % 4, which Raster relies on.
        for (const MetalStageValue& out : outputs)
            v.v.insert(v.v.end(), out.c, out.c + 4);
        return v;
    }

    // Clips in clip space, moves the result to window coordinates and hands it to Raster as
    // triangles.
    void Triangle(const MTLRenderPipelineDescriptor& desc, const Vertex& a, const Vertex& b, const Vertex& c)
    {
        std::vector<Vertex> polygon = ClipPolygon({a, b, c});
        if (polygon.size() < 3)
            return;
        // Without a viewport the whole attachment is used, with depth 0 to 1.
        const MTLViewport vp =
            m_Draw.viewportSet ? m_Draw.viewport : MTLViewport{0, 0, double(m_Width), double(m_Height), 0, 1};
        // To window coordinates (y down); p[3] keeps 1/w for perspective-correct interpolation.
        for (Vertex& v : polygon)
        {
            // Taken before p[3] is overwritten, as the three lines below need it. Clipping has
            // kept w positive. On a viewport 200 wide starting at 0, x/w = 0.5 lands at 1.5 * 0.5
            // * 200 = 150.
            const double invW = 1.0 / v.p[3];
            v.p[0] = vp.originX + (v.p[0] * invW + 1) * 0.5 * vp.width;
            v.p[1] = vp.originY + (1 - v.p[1] * invW) * 0.5 * vp.height;
            v.p[2] = vp.znear + v.p[2] * invW * (vp.zfar - vp.znear);
            v.p[3] = invW;
        }
        // The clipped polygon is convex, so a fan from its first vertex covers it without gaps or
        // overlaps and keeps the winding.
        for (size_t i = 1; i + 1 < polygon.size(); ++i)
            Raster(desc, polygon[0], polygon[i], polygon[i + 1]);
    }

    // Twice the signed area of a, b and the point, positive when they run clockwise on screen:
    // (0,0), (10,0), (0,10) gives 100. It is linear in x and y, so it doubles as an interpolation
    // weight once divided by the triangle's area.
    static double Edge(const Vertex& a, const Vertex& b, double x, double y)
    {
        return (b.p[0] - a.p[0]) * (y - a.p[1]) - (b.p[1] - a.p[1]) * (x - a.p[0]);
    }
    // Top-left rule in window coordinates with the triangle turned clockwise on screen.
    static bool TopLeft(const Vertex& a, const Vertex& b)
    {
        // With clockwise order and y pointing down, a top edge runs to the right and a left edge
        // runs upwards.
        const double dx = b.p[0] - a.p[0], dy = b.p[1] - a.p[1];
        return (dy == 0 && dx > 0) || dy < 0;
    }

    // Draws one triangle in window coordinates: culls it, finds the covered samples, tests them,
    // shades each pixel at most once at its centre and updates the in-memory targets.
    void Raster(const MTLRenderPipelineDescriptor& desc, const Vertex& v0, const Vertex& in1, const Vertex& in2)
    {
        const double area = Edge(v0, in1, in2.p[0], in2.p[1]);
        // A triangle seen edge-on covers nothing, and its area would be a zero divisor below.
        if (area == 0)
            return;
        // Clockwise on screen has a positive area here.
        const bool clockwise = area > 0;
        // Facing is settled before the vertices are reordered, since it depends on the order they
        // were submitted in.
        const bool front = clockwise == (m_Draw.winding == kWindingClockwise);
        if ((m_Draw.cullMode == MTLCullModeFront && front) || (m_Draw.cullMode == MTLCullModeBack && !front))
            return;
        // Swapping two vertices of a counter-clockwise triangle makes all three edge functions
        // positive inside, so one coverage test serves both windings.
        const Vertex& v1 = clockwise ? in1 : in2;
        const Vertex& v2 = clockwise ? in2 : in1;
        const double A = std::fabs(area);
        int x0 = int(std::floor(std::min({v0.p[0], v1.p[0], v2.p[0]})));
        int x1 = int(std::ceil(std::max({v0.p[0], v1.p[0], v2.p[0]})));
        int y0 = int(std::floor(std::min({v0.p[1], v1.p[1], v2.p[1]})));
        int y1 = int(std::ceil(std::max({v0.p[1], v1.p[1], v2.p[1]})));
        // Right and bottom are exclusive and never exceed the target's size, which keeps pixel
        // offsets from running past the end of the images.
        int left = 0, top = 0, right = int(m_Width), bottom = int(m_Height);
        if (m_Draw.scissorSet)
        {
            left = int(m_Draw.scissor.x);
            top = int(m_Draw.scissor.y);
            right = std::min(right, int(m_Draw.scissor.x + m_Draw.scissor.width));
            bottom = std::min(bottom, int(m_Draw.scissor.y + m_Draw.scissor.height));
        }
        x0 = std::max(x0, left);
        y0 = std::max(y0, top);
        x1 = std::min(x1, right - 1);
        y1 = std::min(y1, bottom - 1);
        // Numbered by the opposite vertex, matching e0, e1 and e2 below.
        const bool tl0 = TopLeft(v1, v2), tl1 = TopLeft(v2, v0), tl2 = TopLeft(v0, v1);
        const MTLDepthStencilDescriptor* ds =
            m_Draw.depthStencil != nullptr ? &m_Draw.depthStencil->descriptor() : nullptr;
        // The face's stencil descriptor; a face without one always passes and keeps.
        const MTLStencilDescriptor* faceStencil = nullptr;
        if (ds != nullptr && m_Stencil.used)
            faceStencil = front ? (ds->hasFrontFaceStencil ? &ds->frontFaceStencil : nullptr)
                                : (ds->hasBackFaceStencil ? &ds->backFaceStencil : nullptr);
        // Stencil8 holds eight bits, so the higher bits of the reference are dropped.
        const uint8_t reference = static_cast<uint8_t>(m_Draw.stencilReference & 0xFF);
        const size_t outputs = v0.v.size();
        // Labelled once per triangle; shade rewrites just the values for each pixel.
        std::vector<MetalStageValue> inputs(m_OutputNames.size());
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            inputs[i].name = m_OutputNames[i];
            inputs[i].width = m_OutputWidths[i];
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                const size_t pixel = size_t(y) * m_Width + size_t(x);
                // Coverage, depth and stencil per sample; the fragment function once per pixel.
                struct SampleTest
                {
                    bool covered = false, passes = false;
                    uint32_t stencilOp = MTLStencilOperationKeep;
                    float z = 0;
                } tests[4];
                bool anyShaded = false;
                for (uint32_t sample = 0; sample < m_Samples; ++sample)
                {
                    const double sx = x + SamplePosition(m_Samples, sample, 0),
                                 sy = y + SamplePosition(m_Samples, sample, 1);
                    // Each edge function is the weight of the vertex opposite that edge. A sample
                    // exactly on an edge counts when the edge is top or left, so two triangles
                    // sharing the edge do not both draw it.
                    const double e0 = Edge(v1, v2, sx, sy), e1 = Edge(v2, v0, sx, sy), e2 = Edge(v0, v1, sx, sy);
                    if (e0 < 0 || e1 < 0 || e2 < 0 || (e0 == 0 && !tl0) || (e1 == 0 && !tl1) || (e2 == 0 && !tl2))
                        continue;
                    SampleTest& t = tests[sample];
                    t.covered = true;
                    // Window depth is linear across the screen, so the plain weights suffice
                    // without 1/w. It is evaluated at the sample's own position and narrowed to
                    // float to compare like with like.
                    t.z = float((e0 * v0.p[2] + e1 * v1.p[2] + e2 * v2.p[2]) / A);
                    const size_t at = pixel * m_Samples + sample;
                    // Empty bytes mean there is no depth test. SetUpTargets loads them just when a
                    // depth-stencil state exists, so ds is not null on the other side.
                    const bool depthPasses = m_Depth.image.bytes.empty() ||
                                             Compare(ds->depthCompareFunction, t.z,
                                                     reinterpret_cast<const float*>(m_Depth.image.bytes.data())[at]);
                    bool stencilPasses = true;
                    if (faceStencil != nullptr)
                    {
                        // The read mask applies to both sides. With mask 0x0F, reference 0x13
                        // equals a stored 0x23.
                        const uint8_t mask = static_cast<uint8_t>(faceStencil->readMask);
                        stencilPasses = Compare(faceStencil->stencilCompareFunction, reference & mask,
                                                m_Stencil.image.bytes[at] & mask);
                        // A stencil failure takes precedence over a depth failure. The operation
                        // is remembered, not applied, because the fragment function may still
                        // discard the pixel.
                        t.stencilOp = !stencilPasses ? faceStencil->stencilFailureOperation
                                      : !depthPasses ? faceStencil->depthFailureOperation
                                                     : faceStencil->depthStencilPassOperation;
                    }
                    t.passes = stencilPasses && depthPasses;
                    // A failing sample needs the shading only when its stencil changes (a discard keeps it).
                    anyShaded = anyShaded || t.passes || t.stencilOp != MTLStencilOperationKeep;
                }
                if (!anyShaded)
                    continue;
                double color[4];
                bool discarded = false;
                std::string error;
                // The inputs at a pixel centre (outside the triangle they extrapolate).
                const auto shade = [&](double sx, double sy)
                {
                    // The weights add up to 1, also outside the triangle, where some turn
                    // negative.
                    const double s0 = Edge(v1, v2, sx, sy) / A, s1 = Edge(v2, v0, sx, sy) / A,
                                 s2 = Edge(v0, v1, sx, sy) / A;
                    // Outputs are linear in space, not on screen, so each weight is scaled by its
                    // vertex's 1/w and the sum divided out. Halfway between w = 1 and w = 3 the
                    // terms are 0.5 and 0.167, so the nearer vertex counts for 0.75 and not 0.5.
                    const double w0 = s0 * v0.p[3], w1 = s1 * v1.p[3], w2 = s2 * v2.p[3], ws = w0 + w1 + w2;
                    for (size_t o = 0; o < outputs; ++o)
                        inputs[o / 4].c[o % 4] = (w0 * v0.v[o] + w1 * v1.v[o] + w2 * v2.v[o]) / ws;
                    // As in Metal, the fragment position carries window x, y and depth, with the
                    // interpolated 1/w in its last component.
                    const double fragCoord[4] = {sx, sy, s0 * v0.p[2] + s1 * v1.p[2] + s2 * v2.p[2], ws};
                    m_SampleCall = 0;
                    if (!MetalRunFragmentFunction(*desc.fragmentFunction, inputs, fragCoord, m_Bindings[1], color,
                                                  discarded, error))
                        throw Fail{error};
                };
                if (m_Derivatives)
                {
                    // The neighbours must run before the centre, whose samples look up the
                    // coordinates recorded here. The lists are emptied for each pixel.
                    for (int n = 0; n < 2; ++n)
                    {
                        m_Neighbours[n].clear();
                        m_Recording = n + 1;
                        shade(px + (n == 0 ? 1 : 0), py + (n == 1 ? 1 : 0));
                    }
                    m_Recording = 0;
                    // A neighbour's discard must not remove this pixel.
                    discarded = false;
                }
                // One colour at the pixel centre serves all its covered samples, even when the
                // centre itself lies outside the triangle.
                shade(px, py);
                // A discarded pixel leaves colour, depth and stencil alone, which is why none of
                // them was changed during the tests.
                if (discarded)
                    continue;
                for (uint32_t sample = 0; sample < m_Samples; ++sample)
                {
                    const SampleTest& t = tests[sample];
                    const size_t at = pixel * m_Samples + sample;
                    if (!t.covered)
                        continue;
                    // Comes before the check on passes, because the failure operations apply to
                    // samples that fail.
                    if (faceStencil != nullptr)
                        m_Stencil.image.bytes[at] = StencilOp(t.stencilOp, m_Stencil.image.bytes[at], reference,
                                                              static_cast<uint8_t>(faceStencil->writeMask));
                    if (!t.passes)
                        continue;
                    if (!m_Depth.image.bytes.empty() && ds->depthWriteEnabled)
                        reinterpret_cast<float*>(m_Depth.image.bytes.data())[at] = t.z;
                    if (m_Color.used)
                    {
                        // WriteColour clamps its argument in place, so each sample gets its own
                        // copy of the colour.
                        double written[4] = {color[0], color[1], color[2], color[3]};
                        WriteColour(desc.colorAttachments[0], at, written);
                    }
                }
            }
    }

    // Blends one sample into the colour image and stores it in the attachment's byte order. It
    // touches memory alone; Run writes the texture later.
    void WriteColour(const MTLRenderPipelineColorAttachmentDescriptor& attachment, size_t pixel, double src[4])
    {
        uint8_t* at = &m_Color.image.bytes[pixel * 4]; // pixel: the sample's index
        // The target stores 0..1, so the source is limited before the blend factors are taken from
        // it: an alpha of 1.5 would otherwise make one minus alpha negative.
        for (int i = 0; i < 4; ++i)
            src[i] = std::clamp(src[i], 0.0, 1.0);
        double out[4] = {src[0], src[1], src[2], src[3]};
        if (attachment.blendingEnabled)
        {
            double dst[4];
            // Read returns linear colour for sRGB formats, so blending happens on linear values
            // and the result is encoded again below.
            m_Color.image.Read(at, dst);
            for (int i = 0; i < 4; ++i)
            {
                const bool alpha = i == 3;
                // RGB and alpha have separate factors and operations. With source-alpha blending,
                // source 1 at alpha 0.25 over 0.5 gives 1 * 0.25 + 0.5 * 0.75 = 0.625, stored as
                // 159 in a linear format.
                const double s =
                    src[i] *
                    Factor(alpha ? attachment.sourceAlphaBlendFactor : attachment.sourceRGBBlendFactor, i, src, dst);
                const double d = dst[i] * Factor(alpha ? attachment.destinationAlphaBlendFactor
                                                       : attachment.destinationRGBBlendFactor,
                                                 i, src, dst);
                out[i] = std::clamp(Blend(alpha ? attachment.alphaBlendOperation : attachment.rgbBlendOperation, s, d),
                                    0.0, 1.0);
            }
        }
        const uint32_t format = m_Color.image.format;
        // Maps red, green, blue and alpha to their byte within the texel; for BGRA, red goes to
        // byte 2 and blue to byte 0.
        const int slot[4] = {IsBgra(format) ? 2 : 0, 1, IsBgra(format) ? 0 : 2, 3};
        // Write mask bits: red 8, green 4, blue 2, alpha 1.
        const uint32_t bits[4] = {8, 4, 2, 1};
        for (int i = 0; i < 4; ++i)
        {
            // A masked channel keeps the byte it had, without a decode and encode round trip.
            if ((attachment.writeMask & bits[i]) == 0)
                continue;
            // Alpha stays linear even in sRGB formats. Rounding goes to the nearest byte, with
            // halves upwards: 0.5 * 255 = 127.5 becomes 128.
            const double value = i < 3 && IsSrgb(format) ? LinearToSrgb(out[i]) : out[i];
            at[slot[i]] = static_cast<uint8_t>(std::lround(value * 255.0));
        }
    }
};
} // namespace

// Samples level 0 from bytes the caller already holds, using the same decoding and filtering as a
// draw, with the mag filter. Returns false and leaves out untouched for an unsupported format, an
// empty texture or too few bytes.
bool MetalSampleLevelZero(const MTLTexture& texture, const std::vector<uint8_t>& bytes,
                          const MTLSamplerDescriptor& sampler, const double uv[2], double out[4])
{
    if (!IsSampled(texture.pixelFormat()))
        return false;
    Image image;
    image.format = texture.pixelFormat();
    image.width = texture.LevelWidth(0);
    image.height = texture.LevelHeight(0);
    // Must agree with the texel size in Image::Texel, since this check is what keeps its reads
    // inside the caller's bytes.
    const size_t texel = image.format == MTLPixelFormatA8Unorm ? 1 : 4;
    if (image.width == 0 || image.height == 0 || bytes.size() < size_t(image.width) * image.height * texel)
        return false;
    // Points at the caller's bytes for the length of this call, which saves copying the level for
    // each sample.
    image.view = bytes.data();
    Sample(image, sampler.magFilter, sampler, uv, out);
    return true;
}

// Returns true once the attachments are written, and error is then left as it was. On a Fail it
// returns false with the reason in error; other exceptions pass through to the caller.
bool MetalExecuteDraw(const MetalDrawCall& draw, const MTLRenderPassDescriptor& pass, std::string& error)
{
    try
    {
        Executor(draw, pass).Run();
        return true;
    }
    catch (const Fail& failure)
    {
        error = failure.what;
        return false;
    }
}
