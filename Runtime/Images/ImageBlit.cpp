// In this file: integer formats to and from ARGB32 rows; float formats; scalers; blits.

#include "Runtime/Images/ImageBlit.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Converts pixel rows between formats, and copies, scales, offsets or clears whole images on top
// of that. Integer formats meet in ARGB32 and pairs of float formats in RGBAFloat, so a new format
// needs routines to and from the shared form, not one per partner. The slot numbers index every
// routine table, so slots and tables must be changed together. The public functions check their
// arguments; BlitCore then picks a plain copy, row conversion, integer scaling or the float path,
// while the high-quality mode puts ResampleImage between two BlitCore conversions. Apart from
// constant tables, nothing is kept between calls.
typedef void (*RowFunction)(const uint8_t* source, uint8_t* destination, size_t count);

// Integer slots: 1 L8, 2 Alpha8, 3 RGB565, 4 RGB24, 5 ARGB1555, 6 ARGB4444, 7 ARGB32, 8 BGR24,
// 9 ABGR32, 10 RGBA4444, 11 BGRA32, 12 RGBA32; 0 for every other format.
int IntegerSlot(int format)
{
    switch (format)
    {
    case kTexFormatL8:
        return 1;
    case kTexFormatAlpha8:
        return 2;
    case kTexFormatRGB565:
        return 3;
    case kTexFormatRGB24:
        return 4;
    case kTexFormatARGB1555:
        return 5;
    case kTexFormatARGB4444:
        return 6;
    case kTexFormatARGB32:
        return 7;
    case kTexFormatBGR24:
        return 8;
    case kTexFormatABGR32:
        return 9;
    case kTexFormatRGBA4444:
        return 10;
    case kTexFormatBGRA32:
        return 11;
    case kTexFormatRGBA32:
        return 12;
    default:
        return 0;
    }
}

// Float slots: 0 RFloat, 1 RGFloat, 2 RGBFloat, 3 RGBAFloat, 4 ARGBFloat, 5 RHalf, 6 RGHalf,
// 7 RGBAHalf; -1 for every other format.
int FloatSlot(int format)
{
    switch (format)
    {
    case kTexFormatRFloat:
        return 0;
    case kTexFormatRGFloat:
        return 1;
    case kTexFormatRGBFloat:
        return 2;
    case kTexFormatRGBAFloat:
        return 3;
    case kTexFormatARGBFloat:
        return 4;
    case kTexFormatRHalf:
        return 5;
    case kTexFormatRGHalf:
        return 6;
    case kTexFormatRGBAHalf:
        return 7;
    default:
        return -1;
    }
}

// The public image functions test this first, so the code below them may divide by a width or
// height and read row 0 without checking again.
bool HasImageData(const ImageReference& image)
{
    return image.GetImageData() != nullptr && image.GetWidth() > 0 && image.GetHeight() > 0;
}

// Builds the word from single bytes, low byte first, so the result depends neither on the
// machine's byte order nor on the alignment of p.
uint32_t LoadU16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
void StoreU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Goes through memcpy because rows of pixels need not be aligned to four bytes; the bytes keep the
// machine's own order, and StoreU32 mirrors it.
uint32_t LoadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
void StoreU32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}
// Repeats the top bits in the free low bits so that the full range is reached: 31 gives 248 | 7 =
// 255, 16 gives 128 | 4 = 132 and 0 stays 0.
uint8_t Widen5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
// The same for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
uint8_t Widen6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// (int(i x 0.299), int(i x 0.587), int(i x 0.114)); a function-local static is the once-guard.
struct LuminanceTable
{
    uint8_t r[256], g[256], b[256];
    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Each product is cut down separately, so the three entries for one pixel add up to at
            // most 76 + 149 + 29 = 254 and the sum always fits a byte.
            r[i] = static_cast<uint8_t>(static_cast<int>(i * 0.299));
            g[i] = static_cast<uint8_t>(static_cast<int>(i * 0.587));
            b[i] = static_cast<uint8_t>(static_cast<int>(i * 0.114));
        }
    }
};
const LuminanceTable& Luminance()
{
    static const LuminanceTable table;
    return table;
}

// ---- integer formats to and from ARGB32 rows (bytes a, r, g, b) ----
template <int Slot> void ToARGB32Row(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, d += 4)
    {
        // Slot is a template argument, so the choice is made once at compile time and not for each
        // pixel. Formats without alpha become opaque (255); Alpha8 becomes black carrying its own
        // alpha. Slot 7 has no branch, because the tables use CopyARGB32Row for it.
        if constexpr (Slot == 1)
            d[0] = 255, d[1] = d[2] = d[3] = s[i];
        else if constexpr (Slot == 2)
            d[0] = s[i], d[1] = d[2] = d[3] = 0;
        else if constexpr (Slot == 3)
        {
            // LoadU16 gives at most 16 bits, so the top field needs no mask after its shift. For
            // example 0xF800 yields red 31, widened to 255, with green and blue 0.
            const uint32_t w = LoadU16(s + i * 2);
            d[0] = 255, d[1] = Widen5(w >> 11), d[2] = Widen6((w >> 5) & 63), d[3] = Widen5(w & 31);
        }
        else if constexpr (Slot == 4)
            d[0] = 255, d[1] = s[i * 3], d[2] = s[i * 3 + 1], d[3] = s[i * 3 + 2];
        else if constexpr (Slot == 5)
        {
            const uint32_t w = LoadU16(s + i * 2);
            // One alpha bit can only mean fully clear or fully opaque.
            d[0] = (w >> 15) ? 255 : 0, d[1] = Widen5((w >> 10) & 31), d[2] = Widen5((w >> 5) & 31),
            d[3] = Widen5(w & 31);
        }
        else if constexpr (Slot == 6)
        {
            const uint32_t w = LoadU16(s + i * 2);
            // Multiplying by 17 copies the nibble into both halves of the byte: 8 becomes 136
            // (0x88) and 15 becomes 255.
            d[0] = static_cast<uint8_t>((w >> 12) * 17), d[1] = static_cast<uint8_t>(((w >> 8) & 15) * 17),
            d[2] = static_cast<uint8_t>(((w >> 4) & 15) * 17), d[3] = static_cast<uint8_t>((w & 15) * 17);
        }
        else if constexpr (Slot == 8)
            d[0] = 255, d[1] = s[i * 3 + 2], d[2] = s[i * 3 + 1], d[3] = s[i * 3];
        else if constexpr (Slot == 9)
            d[0] = s[i * 4], d[1] = s[i * 4 + 3], d[2] = s[i * 4 + 2], d[3] = s[i * 4 + 1];
        else if constexpr (Slot == 10)
        {
            // Same nibble expansion as slot 6, but here alpha sits in the lowest nibble and red in
            // the highest.
            const uint32_t w = LoadU16(s + i * 2);
            d[0] = static_cast<uint8_t>((w & 15) * 17), d[1] = static_cast<uint8_t>((w >> 12) * 17),
            d[2] = static_cast<uint8_t>(((w >> 8) & 15) * 17), d[3] = static_cast<uint8_t>(((w >> 4) & 15) * 17);
        }
        else if constexpr (Slot == 11)
            d[0] = s[i * 4 + 3], d[1] = s[i * 4 + 2], d[2] = s[i * 4 + 1], d[3] = s[i * 4];
        else if constexpr (Slot == 12)
            d[0] = s[i * 4 + 3], d[1] = s[i * 4], d[2] = s[i * 4 + 1], d[3] = s[i * 4 + 2];
    }
}

// The reverse of ToARGB32Row. Channels are narrowed by dropping low bits without rounding, and a
// channel that the target format lacks is lost.
template <int Slot> void FromARGB32Row(const uint8_t* s, uint8_t* d, size_t n)
{
    const LuminanceTable& lum = Luminance();
    for (size_t i = 0; i < n; ++i, s += 4)
    {
        // Widened to 32-bit unsigned before packing, so that a shift such as r << 24 cannot run
        // into the sign bit of an int.
        const uint32_t a = s[0], r = s[1], g = s[2], b = s[3];
        // The alpha bit of slot 5 is the top bit of the byte, so 127 becomes 0 and 128 becomes 1.
        // The 32-bit branches put the channel for the lowest address in the low bits, which
        // StoreU32 writes first on a little-endian machine; that matches the byte positions
        // ToARGB32Row reads.
        if constexpr (Slot == 1)
            d[i] = static_cast<uint8_t>(lum.r[r] + lum.g[g] + lum.b[b]);
        else if constexpr (Slot == 2)
            d[i] = static_cast<uint8_t>(a);
        else if constexpr (Slot == 3)
            StoreU16(d + i * 2, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        else if constexpr (Slot == 4)
            d[i * 3] = static_cast<uint8_t>(r), d[i * 3 + 1] = static_cast<uint8_t>(g),
                  d[i * 3 + 2] = static_cast<uint8_t>(b);
        else if constexpr (Slot == 5)
            StoreU16(d + i * 2, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        else if constexpr (Slot == 6)
            StoreU16(d + i * 2, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        else if constexpr (Slot == 8)
            d[i * 3] = static_cast<uint8_t>(b), d[i * 3 + 1] = static_cast<uint8_t>(g),
                  d[i * 3 + 2] = static_cast<uint8_t>(r);
        else if constexpr (Slot == 9)
            StoreU32(d + i * 4, a | (b << 8) | (g << 16) | (r << 24));
        else if constexpr (Slot == 10)
            StoreU16(d + i * 2, ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
        else if constexpr (Slot == 11)
            StoreU32(d + i * 4, b | (g << 8) | (r << 16) | (a << 24));
        else if constexpr (Slot == 12)
            StoreU32(d + i * 4, r | (g << 8) | (b << 16) | (a << 24));
    }
}

// Fills slot 7 in both tables, so that ARGB32 to ARGB32 also has a routine to call. The two rows
// must not overlap, since this is memcpy.
void CopyARGB32Row(const uint8_t* s, uint8_t* d, size_t n)
{
    memcpy(d, s, n * 4);
}

// Indexed by IntegerSlot. Entry 0 is null, so callers must reject slot 0 before using the result.
const RowFunction kToARGB32[13] = {nullptr,         ToARGB32Row<1>,  ToARGB32Row<2>, ToARGB32Row<3>, ToARGB32Row<4>,
                                   ToARGB32Row<5>,  ToARGB32Row<6>,  CopyARGB32Row,  ToARGB32Row<8>, ToARGB32Row<9>,
                                   ToARGB32Row<10>, ToARGB32Row<11>, ToARGB32Row<12>};
// Must keep the same order as kToARGB32: RowConverter joins an entry of one table with an entry of
// the other.
const RowFunction kFromARGB32[13] = {nullptr,          FromARGB32Row<1>, FromARGB32Row<2>,  FromARGB32Row<3>,
                                     FromARGB32Row<4>, FromARGB32Row<5>, FromARGB32Row<6>,  CopyARGB32Row,
                                     FromARGB32Row<8>, FromARGB32Row<9>, FromARGB32Row<10>, FromARGB32Row<11>,
                                     FromARGB32Row<12>};

// ---- float formats: elements per pixel, element kind, and the RGBA order of their elements ----
constexpr int kFloatElements[8] = {1, 2, 3, 4, 4, 1, 2, 4};
// Read together with kFloatElements under the same slot number; a new float format needs an entry
// in both, and in the four routine tables further down.
constexpr bool kFloatIsHalf[8] = {false, false, false, false, false, true, true, true};
// For instance slot 3 takes 4 x 4 = 16 bytes and slot 6 takes 2 x 2 = 4. The slot must be 0 to 7;
// the -1 of FloatSlot may not be passed in.
int FloatBytesPerPixel(int slot)
{
    return kFloatElements[slot] * (kFloatIsHalf[slot] ? 2 : 4);
}

// index counts elements, not bytes. Halves are widened, so callers work in float whatever the
// storage is.
float LoadElement(const uint8_t* p, int index, bool half)
{
    if (half)
        return HalfToFloat(static_cast<uint16_t>(LoadU16(p + index * 2)));
    float f;
    memcpy(&f, p + index * 4, 4);
    return f;
}
// Format conversions narrow to half with rounding here; ScaleFloatBilinear does its own store with
// truncation instead, so the two paths can differ in the last bit of a half.
void StoreElementRounded(uint8_t* p, int index, bool half, float v)
{
    if (half)
        StoreU16(p + index * 2, FloatToHalfRounded(v));
    else
        memcpy(p + index * 4, &v, 4);
}

// A pixel of a float format as r, g, b, a; missing colour channels and alpha are 1.
template <int Slot> void LoadFloatPixel(const uint8_t* p, float c[4])
{
    constexpr bool half = kFloatIsHalf[Slot];
    constexpr int n = kFloatElements[Slot];
    if constexpr (Slot == 4)
    {
        // ARGBFloat stores alpha first, so element 0 goes to c[3] and elements 1 to 3 become r, g
        // and b.
        c[3] = LoadElement(p, 0, false), c[0] = LoadElement(p, 1, false), c[1] = LoadElement(p, 2, false),
        c[2] = LoadElement(p, 3, false);
        return;
    }
    // The defaults go in first and the loop then overwrites the elements that exist; an RGFloat
    // pixel ends up as (r, g, 1, 1).
    c[0] = c[1] = c[2] = c[3] = 1.0f;
    for (int i = 0; i < n; ++i)
        c[i] = LoadElement(p, i, half);
}
// Takes r, g, b, a and writes only as many leading elements as the format has, so RGFloat drops
// blue and alpha. Slot 4 moves alpha back to the front.
template <int Slot> void StoreFloatPixel(uint8_t* p, const float c[4])
{
    constexpr bool half = kFloatIsHalf[Slot];
    constexpr int n = kFloatElements[Slot];
    if constexpr (Slot == 4)
    {
        StoreElementRounded(p, 0, false, c[3]), StoreElementRounded(p, 1, false, c[0]);
        StoreElementRounded(p, 2, false, c[1]), StoreElementRounded(p, 3, false, c[2]);
        return;
    }
    for (int i = 0; i < n; ++i)
        StoreElementRounded(p, i, half, c[i]);
}

template <int Slot> void FloatToRGBAFloatRow(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, s += FloatBytesPerPixel(Slot), d += 16)
    {
        float c[4];
        LoadFloatPixel<Slot>(s, c);
        // The working row holds four floats in r, g, b, a order, 16 bytes per pixel, which is the
        // RGBAFloat layout itself; that is why RowConverter can write straight into an RGBAFloat
        // destination.
        memcpy(d, c, 16);
    }
}
template <int Slot> void RGBAFloatToFloatRow(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, s += 16, d += FloatBytesPerPixel(Slot))
    {
        float c[4];
        // Copied out through memcpy rather than read through a float pointer, as the byte row
        // carries no promise of float alignment.
        memcpy(c, s, 16);
        StoreFloatPixel<Slot>(d, c);
    }
}
// Bytes x (1 / 255), only the channels the float format has.
template <int Slot> void ARGB32ToFloatRow(const uint8_t* s, uint8_t* d, size_t n)
{
    const float k = 1.0f / 255.0f;
    for (size_t i = 0; i < n; ++i, s += 4, d += FloatBytesPerPixel(Slot))
    {
        // Reorders the a, r, g, b bytes into the r, g, b, a order that StoreFloatPixel expects.
        const float c[4] = {s[1] * k, s[2] * k, s[3] * k, s[0] * k};
        StoreFloatPixel<Slot>(d, c);
    }
}
uint8_t FloatToByte(float v)
{
    // NaN lands on 0 here, never on an undefined conversion.
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Adding a half before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128 and 1.0 gives
    // 255. The clamp keeps the sum below 256, so the cast stays in range.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}
// Channels the float format lacks arrive as 1 and so become 255: an RFloat pixel of 0.5 is written
// as the bytes 255, 128, 255, 255.
template <int Slot> void FloatToARGB32Row(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, s += FloatBytesPerPixel(Slot), d += 4)
    {
        float c[4];
        LoadFloatPixel<Slot>(s, c);
        d[0] = FloatToByte(c[3]), d[1] = FloatToByte(c[0]), d[2] = FloatToByte(c[1]), d[3] = FloatToByte(c[2]);
    }
}

// Instantiates one row template for each float slot in ascending order, so that the position in
// the table equals the FloatSlot number.
#define TARVO_FLOAT_ROWS(Name)                                                                                         \
    {                                                                                                                  \
        Name<0>, Name<1>, Name<2>, Name<3>, Name<4>, Name<5>, Name<6>, Name<7>                                         \
    }
const RowFunction kFloatToRGBAFloat[8] = TARVO_FLOAT_ROWS(FloatToRGBAFloatRow);
const RowFunction kRGBAFloatToFloat[8] = TARVO_FLOAT_ROWS(RGBAFloatToFloatRow);
const RowFunction kARGB32ToFloat[8] = TARVO_FLOAT_ROWS(ARGB32ToFloatRow);
const RowFunction kFloatToARGB32[8] = TARVO_FLOAT_ROWS(FloatToARGB32Row);
#undef TARVO_FLOAT_ROWS

// One direct routine or two joined through a temporary row (ARGB32 or RGBAFloat); the temporary
// row holds count + 1 pixels, the extra one zeroed, and grows only when a longer row comes.
class RowConverter
{
  public:
    // Picks the routines for a pair of formats and returns false if there is no path, for example
    // when either format has no slot at all. Run may be called only after this returned true.
    bool Init(int sourceFormat, int destinationFormat)
    {
        const int sourceSlot = IntegerSlot(sourceFormat), destinationSlot = IntegerSlot(destinationFormat);
        const int sourceFloat = FloatSlot(sourceFormat), destinationFloat = FloatSlot(destinationFormat);
        // Both are cleared first, because the return value is worked out from which of them got
        // set.
        m_First = m_Second = nullptr;
        if (sourceSlot != 0 && destinationSlot != 0)
        {
            m_IntermediateBytes = 4;
            // An ARGB32 source is already in the working form and skips the first step. RGB565 to
            // BGR24 uses both steps, RGB565 to ARGB32 only the first, ARGB32 to BGR24 only the
            // second.
            if (sourceSlot != 7)
                m_First = kToARGB32[sourceSlot];
            // With ARGB32 on both sides the first step stays empty, so the copy routine has to be
            // chosen here or the pair would look unsupported.
            if (destinationSlot != 7 || sourceSlot == 7)
                m_Second = kFromARGB32[destinationSlot];
        }
        else if (sourceFloat >= 0 && destinationFloat >= 0)
        {
            m_IntermediateBytes = 16;
            // Same scheme with RGBAFloat (slot 3) as the working form, so float pairs never pass
            // through bytes and keep values outside 0 to 1.
            if (sourceFloat != 3)
                m_First = kFloatToRGBAFloat[sourceFloat];
            if (destinationFloat != 3 || sourceFloat == 3)
                m_Second = kRGBAFloatToFloat[destinationFloat];
        }
        else if (sourceSlot != 0 && destinationFloat >= 0)
        {
            m_IntermediateBytes = 4;
            if (sourceSlot != 7)
                m_First = kToARGB32[sourceSlot];
            // This step is needed even when the source is ARGB32, since no float format shares the
            // byte layout.
            m_Second = kARGB32ToFloat[destinationFloat];
        }
        else if (sourceFloat >= 0 && destinationSlot != 0)
        {
            m_IntermediateBytes = 4;
            // Values are clamped and rounded to bytes here, before any further narrowing by the
            // second step.
            m_First = kFloatToARGB32[sourceFloat];
            if (destinationSlot != 7)
                m_Second = kFromARGB32[destinationSlot];
        }
        return m_First != nullptr || m_Second != nullptr;
    }

    // Converts count pixels. With a single step it writes directly to the destination; only a
    // two-step pair touches the temporary row. Because that row is a member, one converter must
    // not run on two threads at once.
    void Run(const uint8_t* source, uint8_t* destination, size_t count)
    {
        if (m_First == nullptr)
            return m_Second(source, destination, count);
        if (m_Second == nullptr)
            return m_First(source, destination, count);
        // A converter kept for a whole image therefore allocates once, at its first row, and
        // reuses the memory for the others.
        if (count + 1 > m_TemporaryPixels)
        {
            m_TemporaryPixels = count + 1;
            m_Temporary.reset(new uint8_t[m_TemporaryPixels * m_IntermediateBytes]);
        }
        // Cleared on every run, because after a longer row the place just past this one still
        // holds old pixels.
        memset(m_Temporary.get() + count * m_IntermediateBytes, 0, m_IntermediateBytes);
        m_First(source, m_Temporary.get(), count);
        m_Second(m_Temporary.get(), destination, count);
    }

  private:
    RowFunction m_First = nullptr;
    RowFunction m_Second = nullptr;
    // Bytes per pixel of the temporary row: 4 for ARGB32, 16 for RGBAFloat.
    size_t m_IntermediateBytes = 4;
    // Capacity in pixels, including the extra one, not the length of the last row.
    size_t m_TemporaryPixels = 0;
    std::unique_ptr<uint8_t[]> m_Temporary;
};

// ---- scalers: x in 16.16 fixed point; y fraction 16 bits (integer) ----
struct ScaleRow
{
    uint8_t* destination;
    // The source rows above and below the sample position. On the last source row both point to
    // the same one, so the y weight has no effect.
    const uint8_t* row0;
    const uint8_t* row1;
    size_t count;
    // Used by the bilinear scalers to keep the right-hand neighbour inside the row.
    size_t sourceWidth;
    // The upper bits of a position are the pixel index and the lower 16 the fraction; 98304 means
    // pixel 1 plus one half.
    uint64_t xStart, xStep;
    uint32_t yFraction;
};
// Writes count pixels at destination. Source and destination share one format, so a scaler never
// converts.
typedef void (*ScaleFunction)(const ScaleRow& job);

// Copies whole pixels by size alone, so it works for any layout of 1 to 4 bytes. The fraction is
// dropped and row1 is not read.
template <int Bytes> void PointScaler(const ScaleRow& job)
{
    uint64_t x = job.xStart;
    uint8_t* d = job.destination;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, d += Bytes)
        memcpy(d, job.row0 + (x >> 16) * Bytes, Bytes);
}
// Indexed by bytes per pixel, not by format slot.
const ScaleFunction kPointScalers[5] = {nullptr, PointScaler<1>, PointScaler<2>, PointScaler<3>, PointScaler<4>};

// The two weights add up to 1 << bits, so equal inputs come back unchanged and the result never
// lies outside a and b; fractions are cut off. The weight w must not exceed 1 << bits, or the
// subtraction wraps.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w, uint32_t bits)
{
    return (a * ((1u << bits) - w) + b * w) >> bits;
}

// The pixel right of the last one takes weight 0; its index is clamped so that a reference
// without the zeroed tail is never read past its row.
#define TARVO_BILINEAR_PIXELS(Bytes)                                                                                   \
    const size_t i0 = static_cast<size_t>(x >> 16);                                                                    \
    const size_t i1 = i0 + 1 < job.sourceWidth ? i0 + 1 : i0;                                                          \
    const uint8_t* p00 = job.row0 + i0 * (Bytes);                                                                      \
    const uint8_t* p10 = job.row0 + i1 * (Bytes);                                                                      \
    const uint8_t* p01 = job.row1 + i0 * (Bytes);                                                                      \
    const uint8_t* p11 = job.row1 + i1 * (Bytes);

// 8-bit weights; two channels per 32-bit word.
void Bilinear32(const ScaleRow& job)
{
    // Keeps the top 8 of the 16 fraction bits, so a weight runs from 0 to 255 out of 256.
    const uint32_t wy = job.yFraction >> 8;
    // Selects bytes 0 and 2; the other two are shifted down to the same places. The empty byte
    // above each channel holds the product, at most 255 x 256 = 65280, so nothing carries into the
    // neighbour.
    const uint32_t mask = 0x00FF00FFu;
    uint64_t x = job.xStart;
    uint8_t* d = job.destination;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, d += 4)
    {
        TARVO_BILINEAR_PIXELS(4)
        const uint32_t wx = static_cast<uint32_t>(x >> 8) & 255;
        const uint32_t a = LoadU32(p00), b = LoadU32(p10), c = LoadU32(p01), e = LoadU32(p11);
        // The shift binds tighter than the &, so each sum is shifted down first and the mask then
        // removes the fraction bits that the upper channel leaves behind. Every channel is treated
        // alike, so the order of the channels doesn't matter and all four 32-bit formats can share
        // this scaler.
        const uint32_t top0 = ((a & mask) * (256 - wx) + (b & mask) * wx) >> 8 & mask;
        const uint32_t bottom0 = ((c & mask) * (256 - wx) + (e & mask) * wx) >> 8 & mask;
        const uint32_t top1 = (((a >> 8) & mask) * (256 - wx) + ((b >> 8) & mask) * wx) >> 8 & mask;
        const uint32_t bottom1 = (((c >> 8) & mask) * (256 - wx) + ((e >> 8) & mask) * wx) >> 8 & mask;
        const uint32_t low = (top0 * (256 - wy) + bottom0 * wy) >> 8 & mask;
        const uint32_t high = (top1 * (256 - wy) + bottom1 * wy) >> 8 & mask;
        StoreU32(d, low | (high << 8));
    }
}

// Blends each byte by itself, first along x in both rows and then along y. This only holds for
// formats in which a byte is a whole channel.
template <int Bytes> void BilinearBytes(const ScaleRow& job)
{
    const uint32_t wy = job.yFraction >> 8;
    uint64_t x = job.xStart;
    uint8_t* d = job.destination;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, d += Bytes)
    {
        TARVO_BILINEAR_PIXELS(Bytes)
        const uint32_t wx = static_cast<uint32_t>(x >> 8) & 255;
        for (int k = 0; k < Bytes; ++k)
            d[k] = static_cast<uint8_t>(Lerp(Lerp(p00[k], p10[k], wx, 8), Lerp(p01[k], p11[k], wx, 8), wy, 8));
    }
}

// 16-bit words of packed fields; Bits-bit weights.
template <int Bits, int FieldCount> void BilinearPacked16(const ScaleRow& job)
{
    // 565: r at 11 (5 bits), g at 5 (6 bits), b at 0 (5 bits); 4444: four 4-bit fields.
    static constexpr uint32_t kShift565[3] = {11, 5, 0}, kMask565[3] = {31, 63, 31};
    // Only read when FieldCount is 4. The position of alpha is irrelevant, so ARGB4444 and
    // RGBA4444 use the same table.
    static constexpr uint32_t kShift4444[4] = {12, 8, 4, 0};
    // The weight has as many bits as asked for: with Bits = 5 a fraction of 32768 becomes 16 out
    // of 32, so fields of 31 and 0 blend to 31 x 16 >> 5 = 15.
    const uint32_t wy = job.yFraction >> (16 - Bits);
    uint64_t x = job.xStart;
    uint8_t* d = job.destination;
    for (size_t i = 0; i < job.count; ++i, x += job.xStep, d += 2)
    {
        TARVO_BILINEAR_PIXELS(2)
        const uint32_t wx = static_cast<uint32_t>(x >> (16 - Bits)) & ((1u << Bits) - 1);
        const uint32_t a = LoadU16(p00), b = LoadU16(p10), c = LoadU16(p01), e = LoadU16(p11);
        uint32_t out = 0;
        for (int f = 0; f < FieldCount; ++f)
        {
            const uint32_t shift = FieldCount == 3 ? kShift565[f] : kShift4444[f];
            const uint32_t mask = FieldCount == 3 ? kMask565[f] : 15u;
            const uint32_t top = Lerp((a >> shift) & mask, (b >> shift) & mask, wx, Bits);
            const uint32_t bottom = Lerp((c >> shift) & mask, (e >> shift) & mask, wx, Bits);
            // Lerp never exceeds its larger input, so the result still fits its field and can be
            // OR-ed in without a mask.
            out |= Lerp(top, bottom, wy, Bits) << shift;
        }
        StoreU16(d, out);
    }
}
#undef TARVO_BILINEAR_PIXELS

// Null means the format can't be blended directly; BlitIntegerScaled then works in ARGB32.
// ARGB1555 is such a case.
ScaleFunction BilinearScalerForSlot(int slot)
{
    switch (slot)
    {
    case 1:
    case 2:
        return BilinearBytes<1>;
    case 3:
        return BilinearPacked16<5, 3>;
    case 4:
    case 8:
        return BilinearBytes<3>;
    case 6:
    case 10:
        return BilinearPacked16<4, 4>;
    case 7:
    case 9:
    case 11:
    case 12:
        return Bilinear32;
    default:
        return nullptr;
    }
}

// The first sample position and the distance between samples along one axis, both in 16.16 fixed
// point.
struct AxisStepping
{
    uint64_t start, step;
};
// Samples at the centre of each destination pixel. From 4 to 2 pixels the step is 131072 and the
// start 65536, which picks pixels 1 and 3; from 2 to 4 it picks 0, 0, 1, 1. The step is rounded
// down, so the last position stays inside the source. destination must not be 0.
AxisStepping PointStepping(int source, int destination)
{
    const uint64_t step = (static_cast<uint64_t>(source) << 16) / static_cast<uint64_t>(destination);
    return {step / 2, step};
}
// Shrinking lines up pixel centres, while growing or keeping the size lines up the first and last
// pixels of both images.
AxisStepping BilinearStepping(int source, int destination)
{
    if (destination < source)
    {
        const uint64_t step = (static_cast<uint64_t>(source) << 16) / static_cast<uint64_t>(destination);
        // The step is at least 65536 here, so the unsigned subtraction can't go below zero. From 4
        // to 2 pixels the positions are 0.5 and 2.5, which average pixels 0 and 1, then 2 and 3.
        return {step / 2 - 32768, step};
    }
    // Avoids a division by zero for a single destination pixel; the source then has one pixel too
    // and the step comes out as 0.
    const uint64_t span = destination > 1 ? static_cast<uint64_t>(destination - 1) : 1;
    // From 2 to 3 pixels the step is 65536 / 2 = 32768, giving positions 0, 0.5 and 1. Equal sizes
    // give exactly 65536, so an axis that isn't scaled is passed through unchanged.
    return {0, ((static_cast<uint64_t>(source) << 16) - 65536) / span};
}

void CopyRows(const ImageReference& destination, const ImageReference& source, int width, int height)
{
    // Bytes per pixel from the format table: the RGBA32 record of code 21 and L8 would say 4.
    const size_t bytes = static_cast<size_t>(width) * GetBytesPerPixel(source.GetFormat());
    // memmove lets the two sides of a row overlap. The width and height must already be limited to
    // both images.
    for (int y = 0; y < height; ++y)
        memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

// Leaves the destination untouched if the pair of formats has no conversion. One converter serves
// all rows, so its temporary row is shared between them.
void ConvertRows(const ImageReference& destination, const ImageReference& source, int width, int height)
{
    RowConverter converter;
    if (!converter.Init(source.GetFormat(), destination.GetFormat()))
        return;
    for (int y = 0; y < height; ++y)
        converter.Run(source.GetRowPtr(y), destination.GetRowPtr(y), static_cast<size_t>(width));
}

// Keeps the two most recently converted source rows, so each is converted once while in use.
class SourceRowCache
{
  public:
    // Keeps a reference to the source, which must outlive the cache. A null converter means the
    // source is already in the working format and needs no storage.
    SourceRowCache(RowConverter* converter, const ImageReference& source, size_t rowBytes)
        : m_Converter(converter), m_Source(source), m_RowBytes(rowBytes)
    {
        if (converter != nullptr)
            m_Storage.reset(new uint8_t[rowBytes * 2]);
    }
    // Returns the row in the working format. keep names a row whose pointer the caller still holds
    // and which must not be overwritten; -1 means there is none.
    const uint8_t* Row(int index, int keep)
    {
        if (m_Converter == nullptr)
            return m_Source.GetRowPtr(index);
        for (int i = 0; i < 2; ++i)
            if (m_Index[i] == index)
                return Slot(i);
        // Starting empty, Row(0, -1) fills slot 1 and Row(1, 0) slot 0. When sampling moves on to
        // rows 1 and 2, row 1 is found in slot 0 and row 2 replaces row 0 in slot 1.
        const int slot = m_Index[0] == keep ? 1 : 0;
        m_Index[slot] = index;
        m_Converter->Run(m_Source.GetRowPtr(index), Slot(slot), static_cast<size_t>(m_Source.GetWidth()));
        return Slot(slot);
    }

  private:
    uint8_t* Slot(int i) { return m_Storage.get() + m_RowBytes * i; }
    RowConverter* m_Converter;
    const ImageReference& m_Source;
    size_t m_RowBytes;
    std::unique_ptr<uint8_t[]> m_Storage;
    // Source row held by each slot; -1 matches no real row, so an empty slot is never returned.
    int m_Index[2] = {-1, -1};
};

// Scales in one working format and converts rows before or after as needed. Works row by row, so
// the temporary memory is a few rows and not a whole image.
void BlitIntegerScaled(const ImageReference& destination, const ImageReference& source, int mode)
{
    const int sourceFormat = source.GetFormat(), destinationFormat = destination.GetFormat();
    const int sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(),
              dh = destination.GetHeight();
    const bool point = mode == kBlitPoint;

    int working = 0;
    if (sourceFormat == destinationFormat)
        working = sourceFormat;
    else if (point)
        working = dw < sw ? sourceFormat : destinationFormat;
    else
    {
        // Used when the two formats differ: the first entry that is either of them wins, so 32-bit
        // formats come before narrower ones. L8 to RGB565 is blended in RGB565, after the source
        // is converted.
        static const int kBilinearOrder[] = {kTexFormatARGB32,   kTexFormatABGR32, kTexFormatBGRA32, kTexFormatRGBA32,
                                             kTexFormatRGB24,    kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444,
                                             kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatL8};
        for (int candidate : kBilinearOrder)
        {
            if (candidate == sourceFormat || candidate == destinationFormat)
            {
                working = candidate;
                break;
            }
        }
    }
    ScaleFunction scaler = nullptr;
    if (working != 0)
    {
        const int bytes = GetBytesPerPixel(working);
        scaler = point ? (bytes >= 1 && bytes <= 4 ? kPointScalers[bytes] : nullptr)
                       : BilinearScalerForSlot(IntegerSlot(working));
    }
    // Reached when neither format can be scaled directly; both sides may then need a conversion.
    if (scaler == nullptr)
    {
        working = kTexFormatARGB32;
        scaler = point ? kPointScalers[4] : Bilinear32;
    }

    RowConverter sourceConverter, destinationConverter;
    const bool convertSource = sourceFormat != working;
    const bool convertDestination = working != destinationFormat;
    // Both converters are set up before any row is written, so an unsupported pair leaves the
    // destination as it was.
    if (convertSource && !sourceConverter.Init(sourceFormat, working))
        return;
    if (convertDestination && !destinationConverter.Init(working, destinationFormat))
        return;

    const size_t workingBytes = static_cast<size_t>(GetBytesPerPixel(working));
    // Sized for the wider of the two images plus one pixel, because the same size serves the
    // cached source rows and the scaled row.
    const size_t temporaryRow = (static_cast<size_t>(std::max(sw, dw)) + 1) * workingBytes;
    SourceRowCache rows(convertSource ? &sourceConverter : nullptr, source, temporaryRow);
    std::unique_ptr<uint8_t[]> scaled;
    if (convertDestination)
        scaled.reset(new uint8_t[temporaryRow]());

    const AxisStepping xs = point ? PointStepping(sw, dw) : BilinearStepping(sw, dw);
    const AxisStepping ys = point ? PointStepping(sh, dh) : BilinearStepping(sh, dh);
    ScaleRow job = {};
    job.count = static_cast<size_t>(dw);
    job.sourceWidth = static_cast<size_t>(sw);
    job.xStart = xs.start;
    job.xStep = xs.step;
    for (int r = 0; r < dh; ++r)
    {
        // Worked out from r in 64 bits, so a large row number times the step can't overflow.
        const uint64_t y = ys.start + static_cast<uint64_t>(r) * ys.step;
        const int row0 = static_cast<int>(y >> 16);
        const int row1 = row0 + 1 < sh ? row0 + 1 : row0;
        // row0 has to be fetched first and then named as the row to keep; otherwise fetching row1
        // could overwrite the data job.row0 points to.
        job.row0 = rows.Row(row0, -1);
        job.row1 = point ? job.row0 : rows.Row(row1, row0);
        job.yFraction = static_cast<uint32_t>(y & 65535);
        job.destination = convertDestination ? scaled.get() : destination.GetRowPtr(r);
        scaler(job);
        if (convertDestination)
            destinationConverter.Run(scaled.get(), destination.GetRowPtr(r), job.count);
    }
}

// Bilinear scaling of one float format into the same format; halves interpolated in float and
// narrowed with the truncating conversion.
void ScaleFloatBilinear(const ImageReference& destination, const ImageReference& source)
{
    // Both images must have the same float format, since this slot sets the pixel size for reading
    // and writing alike; BlitFloat makes sure of it.
    const int slot = FloatSlot(source.GetFormat());
    const int elements = kFloatElements[slot];
    const bool half = kFloatIsHalf[slot];
    const size_t bytes = static_cast<size_t>(FloatBytesPerPixel(slot));
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const AxisStepping xs = BilinearStepping(sw, destination.GetWidth());
    const AxisStepping ys = BilinearStepping(sh, destination.GetHeight());
    for (int r = 0; r < destination.GetHeight(); ++r)
    {
        const uint64_t y = ys.start + static_cast<uint64_t>(r) * ys.step;
        const int y0 = static_cast<int>(y >> 16);
        const uint8_t* row0 = source.GetRowPtr(y0);
        const uint8_t* row1 = source.GetRowPtr(y0 + 1 < sh ? y0 + 1 : y0);
        // Uses all 16 fraction bits, unlike the integer scalers, and always stays below 1.
        const float fy = static_cast<float>(y & 65535) / 65536.0f;
        uint8_t* d = destination.GetRowPtr(r);
        uint64_t x = xs.start;
        for (int i = 0; i < destination.GetWidth(); ++i, x += xs.step, d += bytes)
        {
            const size_t i0 = static_cast<size_t>(x >> 16);
            const size_t i1 = i0 + 1 < static_cast<size_t>(sw) ? i0 + 1 : i0;
            const float fx = static_cast<float>(x & 65535) / 65536.0f;
            for (int e = 0; e < elements; ++e)
            {
                const float p00 = LoadElement(row0 + i0 * bytes, e, half),
                            p10 = LoadElement(row0 + i1 * bytes, e, half);
                const float p01 = LoadElement(row1 + i0 * bytes, e, half),
                            p11 = LoadElement(row1 + i1 * bytes, e, half);
                const float v = (1 - fy) * ((1 - fx) * p00 + fx * p10) + fy * ((1 - fx) * p01 + fx * p11);
                if (half)
                    StoreU16(d + e * 2, FloatToHalfTruncated(v));
                else
                    memcpy(d + e * 4, &v, 4);
            }
        }
    }
}

// The blit mode isn't passed on, so scaling here is bilinear for kBlitPoint as well.
void BlitFloat(const ImageReference& destination, const ImageReference& source, bool scaling)
{
    const int sourceFormat = source.GetFormat(), destinationFormat = destination.GetFormat();
    const bool sourceFloat = FloatSlot(sourceFormat) >= 0, destinationFloat = FloatSlot(destinationFormat) >= 0;
    if (!scaling)
    {
        ConvertRows(destination, source, std::min(source.GetWidth(), destination.GetWidth()),
                    std::min(source.GetHeight(), destination.GetHeight()));
        return;
    }
    if (sourceFloat && destinationFloat)
    {
        if (sourceFormat != destinationFormat)
        {
            ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
            return;
        }
        ScaleFloatBilinear(destination, source);
        return;
    }
    // Tests the pair before a whole temporary image is allocated for it; the converter itself
    // isn't run.
    RowConverter probe;
    if (!probe.Init(sourceFormat, destinationFormat))
        return;
    if (destinationFloat)
    {
        // Integer to float: convert at the source size, then scale in the destination format.
        ImageBuffer converted(source.GetWidth(), source.GetHeight(), destinationFormat);
        ConvertRows(converted, source, source.GetWidth(), source.GetHeight());
        ScaleFloatBilinear(destination, converted);
        return;
    }
    // Float to integer: scale in the source format at the destination size, then convert.
    ImageBuffer scaled(destination.GetWidth(), destination.GetHeight(), sourceFormat);
    ScaleFloatBilinear(scaled, source);
    ConvertRows(destination, scaled, destination.GetWidth(), destination.GetHeight());
}

// Sizes that differ count as scaling only in point and bilinear mode; in any other mode the shared
// top-left area is copied or converted at its original size. Both images must hold data.
void BlitCore(const ImageReference& destination, const ImageReference& source, int mode)
{
    const int sourceFormat = source.GetFormat(), destinationFormat = destination.GetFormat();
    const bool scaling =
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) &&
        (mode == kBlitPoint || mode == kBlitBilinear);
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    // Tested first because a plain copy needs only the pixel size, not a slot.
    if (sourceFormat == destinationFormat && !scaling)
        CopyRows(destination, source, width, height);
    else if (FloatSlot(sourceFormat) >= 0 || FloatSlot(destinationFormat) >= 0)
        BlitFloat(destination, source, scaling);
    else if (!scaling)
        ConvertRows(destination, source, width, height);
    else
        BlitIntegerScaled(destination, source, mode);
}

// Mode 3's working format: one the resampler takes, preferring no conversion.
int HighQualityWorkingFormat(int sourceFormat, int destinationFormat)
{
    static const int kOrder[] = {kTexFormatAlpha8,   kTexFormatRGB24,     kTexFormatBGR24,
                                 kTexFormatRGBA32,   kTexFormatBGRA32,    kTexFormatARGB32,
                                 kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    // A destination without alpha is ruled out for a source that has it, so alpha still takes part
    // in the resampling. RGBA32 to RGB24 therefore works in RGBA32.
    const bool destinationAllowed = !(HasAlphaChannel(sourceFormat) && !HasAlphaChannel(destinationFormat));
    for (int candidate : kOrder)
    {
        if (candidate == sourceFormat || (destinationAllowed && candidate == destinationFormat))
            return candidate;
    }
    // Packed formats are not in the list, so they are expanded to whole bytes: ARGB4444 to RGB24
    // gets ARGB32.
    if (sourceFormat == kTexFormatARGB4444 || destinationFormat == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (sourceFormat == kTexFormatRGBA4444 || destinationFormat == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (sourceFormat == kTexFormatRGB565 || destinationFormat == kTexFormatRGB565)
        return kTexFormatRGB24;
    return 0;
}

void BlitHighQuality(const ImageReference& destination, const ImageReference& source)
{
    const int working = HighQualityWorkingFormat(source.GetFormat(), destination.GetFormat());
    if (working == 0)
        return;
    // Nothing to resample at equal sizes, so the conversion is done directly and without temporary
    // images.
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight())
    {
        BlitCore(destination, source, kBlitCopy);
        return;
    }
    const bool convertSource = working != source.GetFormat();
    const bool convertDestination = working != destination.GetFormat();
    // Width 0 when no conversion is needed, so the buffer stays empty and the caller's image is
    // used instead.
    ImageBuffer sourceInWorking(convertSource ? source.GetWidth() : 0, source.GetHeight(), working);
    ImageBuffer resampled(convertDestination ? destination.GetWidth() : 0, destination.GetHeight(), working);
    // The cast gives both branches the same type, so the reference binds to the existing image
    // rather than to a temporary copy.
    const ImageReference& from = convertSource ? static_cast<const ImageReference&>(sourceInWorking) : source;
    const ImageReference& into = convertDestination ? static_cast<const ImageReference&>(resampled) : destination;
    if (convertSource)
        BlitCore(sourceInWorking, source, kBlitCopy);
    // On failure the converted result is not written back, as resampled may hold no usable pixels.
    if (!ResampleImage(from, into))
        return;
    if (convertDestination)
        BlitCore(destination, resampled, kBlitCopy);
}
} // namespace

// Returns false, with nothing written, for null pointers, a count of 0 or less, or an unsupported
// pair of formats.
bool ConvertPixelRow(int sourceFormat, const void* source, int destinationFormat, void* destination, int count)
{
    if (source == nullptr || destination == nullptr || count <= 0)
        return false;
    if (sourceFormat == destinationFormat)
    {
        const int bytes = GetBytesPerPixel(sourceFormat);
        if (bytes == 0)
            return false;
        // Equal formats need no slot, only a known pixel size, and the rows may overlap.
        memmove(destination, source, static_cast<size_t>(count) * bytes);
        return true;
    }
    // Built anew on each call, so a pair that takes two steps allocates its temporary row every
    // time.
    RowConverter converter;
    if (!converter.Init(sourceFormat, destinationFormat))
        return false;
    converter.Run(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), static_cast<size_t>(count));
    return true;
}

void BlitImage(const ImageReference& destination, const ImageReference& source, int mode)
{
    if (!HasImageData(destination) || !HasImageData(source))
        return;
    if (mode == kBlitHighQuality)
        BlitHighQuality(destination, source);
    else
        BlitCore(destination, source, mode);
}

// Places the source with its top-left corner at (x, y), without scaling, and cuts off what falls
// outside the destination. x and y may be negative.
void BlitImage(const ImageReference& destination, int x, int y, const ImageReference& source)
{
    if (!HasImageData(destination) || !HasImageData(source))
        return;
    if (x == 0 && y == 0)
    {
        BlitCore(destination, source, kBlitCopy);
        return;
    }
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    // 64-bit sums keep x plus the width from overflowing. With x = -10, a source 50 wide and a
    // destination 100 wide, left is 0 and right is 40.
    const int64_t right = std::min<int64_t>(destination.GetWidth(), static_cast<int64_t>(x) + source.GetWidth());
    const int64_t bottom = std::min<int64_t>(destination.GetHeight(), static_cast<int64_t>(y) + source.GetHeight());
    if (right <= left || bottom <= top)
        return;
    const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
    // A view into the source that starts at the first visible pixel. In the example above it skips
    // left - x = 10 pixels; keeping the full row size makes each step land on the next row.
    const ImageReference from(width, height, source.GetRowBytes(), source.GetFormat(),
                              source.GetRowPtr(static_cast<int>(top - y)) +
                                  (left - x) * GetBytesPerPixel(source.GetFormat()));
    const ImageReference into(width, height, destination.GetRowBytes(), destination.GetFormat(),
                              destination.GetRowPtr(static_cast<int>(top)) +
                                  left * GetBytesPerPixel(destination.GetFormat()));
    BlitCore(into, from, kBlitCopy);
}

void ClearImage(const ImageReference& image, const ColorRGBA32& color, int clearFlags)
{
    if (!HasImageData(image))
        return;
    const int format = image.GetFormat();
    if (IsHalfFormat(format) || IsFloatFormat(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const PixelLayout& layout = GetPixelLayout(format);
    const int bytes = GetBytesPerPixel(format);
    if (bytes < 1 || bytes > 4)
        return;
    // The order a, r, g, b must match layout.channels, where index 0 is taken as alpha.
    const uint8_t channelBytes[4] = {color.a, color.r, color.g, color.b};
    uint32_t mask = 0, value = 0;
    for (int c = 0; c < 4; ++c)
    {
        const PixelChannel& channel = layout.channels[c];
        if (channel.bits == 0)
            continue;
        // The byte's top bit lands on the field's top bit.
        const int shift = static_cast<int>(channel.shift + channel.bits) - 8;
        // A 5-bit field at bit 11 gives a shift of 8, so 255 becomes 0xFF00 and the mask leaves
        // 0xF800. At bit 0 the shift is -3 and 255 becomes 31.
        const uint32_t field = shift >= 0 ? static_cast<uint32_t>(channelBytes[c]) << shift
                                          : static_cast<uint32_t>(channelBytes[c]) >> -shift;
        value |= field & channel.mask;
        if ((c == 0 && (clearFlags & kClearImageAlpha)) || (c != 0 && (clearFlags & kClearImageColor)))
            mask |= channel.mask;
    }
    // Drops the channels that clearFlags leaves out; their bits would otherwise be OR-ed into the
    // pixels that must keep them.
    value &= mask;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += bytes)
        {
            // Starts at 0 because memcpy fills only the first bytes of the word for formats
            // narrower than four bytes.
            uint32_t pixel = 0;
            memcpy(&pixel, p, static_cast<size_t>(bytes));
            pixel = value | (pixel & ~mask);
            memcpy(p, &pixel, static_cast<size_t>(bytes));
        }
    }
}
