// In this file: integer sequences (trits, quints) and unquantization; block modes; bit reading; endpoint decoding (LDR,
// HDR); partition selection; void extents; tables; physical to symbolic blocks; block decompression; image writes.

#include "Platform/ASTC/ASTCCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace astc
{
namespace
{
// Holds a whole 16-byte block as one number, so a field can be cut out at any bit position without
// regard to byte boundaries. The type is a GCC and Clang extension.
typedef unsigned __int128 Bits128;

// Null means that internal errors are not reported; decoding goes on in either case.
InternalErrorHook g_InternalErrorHook = nullptr;
// Opaque magenta, written for blocks that fail to decode and for texels of HDR partitions.
const uint8_t kErrorColor[4] = {255, 0, 255, 255};
// Only reports and then falls through, so the code after it still has to deal with the failure.
// The hook receives the place where the macro is used.
#define ASTC_INTERNAL_ERROR()                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (g_InternalErrorHook != nullptr)                                                                            \
            g_InternalErrorHook(__FILE__, __LINE__);                                                                   \
    } while (0)

// Quantisation ranges in ascending order: trits, quints and plain bits of each.
struct Range
{
    // Levels is 2^bits, times 3 with a trit or 5 with a quint: one trit and two bits give 3 * 4 =
    // 12.
    uint8_t trits, quints, bits;
    int levels;
};
// The ascending order matters: the endpoint search walks down from index 20 and takes the first
// range that fits, and block modes compute an index from 0 to 11.
constexpr Range kRanges[21] = {
    {0, 0, 1, 2},  {1, 0, 0, 3},  {0, 0, 2, 4},  {0, 1, 0, 5},   {1, 0, 1, 6},   {0, 0, 3, 8},   {0, 1, 1, 10},
    {1, 0, 2, 12}, {0, 0, 4, 16}, {0, 1, 2, 20}, {1, 0, 3, 24},  {0, 0, 5, 32},  {0, 1, 3, 40},  {1, 0, 4, 48},
    {0, 0, 6, 64}, {0, 1, 4, 80}, {1, 0, 5, 96}, {0, 0, 7, 128}, {0, 1, 5, 160}, {1, 0, 6, 192}, {0, 0, 8, 256}};
constexpr int kLowestColorRange = 4; // 0..5: colour endpoints never use fewer levels
// The largest weight range, index 11, has 32 levels, which is the second dimension of
// weightUnquantize.
constexpr int kWeightRangeCount = 12;

// The decoded form of the low 11 bits of a block. weightBits already counts both planes of a
// dual-plane mode; when valid is false the other fields are zero.
struct BlockMode
{
    bool valid;
    bool dualPlane;
    uint8_t width, height;
    uint8_t weightRange;
    uint8_t weightBits;
};

// trits is indexed by an 8-bit group code and quints by a 7-bit one, modes by the 11 mode bits.
// The unquantize tables are indexed by range and then by packed value.
struct Tables
{
    uint8_t trits[256][5];
    uint8_t quints[128][3];
    uint8_t colorUnquantize[21][256];
    uint8_t weightUnquantize[kWeightRangeCount][32];
    BlockMode modes[2048];
    bool quantizationReady;
    bool modesReady;
};
// Static storage starts at zero, so both ready flags are false until the two Init functions have
// run.
Tables g_Tables;

// Five trits share 8 bits and three quints share 7, with a shortened last group rounded up. Seven
// values of range 7 (one trit, two bits) take 7 * 2 + (56 + 4) / 5 = 26 bits.
int IntegerSequenceBits(int range, int count)
{
    const Range& r = kRanges[range];
    if (r.trits)
        return count * r.bits + (8 * count + 4) / 5;
    if (r.quints)
        return count * r.bits + (7 * count + 2) / 3;
    return count * r.bits;
}

int Bit(int value, int index)
{
    return (value >> index) & 1;
}

// Unpacks five base-3 digits from 8 bits; 243 combinations share 256 codes, so some codes decode
// alike. For t = 0x64 bits 5 and 6 are both set, giving t4 = 2 and t3 = 0; c is 4, so the result
// is 0, 1, 0, 0, 2.
void DecodeTritBlock(int t, uint8_t out[5])
{
    int c, t3, t4;
    if (((t >> 2) & 7) == 7)
    {
        // Bits 2 to 4 all set mean that the last two trits are both 2; c is then put together from
        // the top three bits and the low two.
        c = ((t >> 5) & 7) << 2 | (t & 3);
        t4 = 2;
        t3 = 2;
    }
    else
    {
        c = t & 31;
        if (((t >> 5) & 3) == 3)
        {
            t4 = 2;
            t3 = Bit(t, 7);
        }
        else
        {
            t4 = Bit(t, 7);
            t3 = (t >> 5) & 3;
        }
    }
    int t0, t1, t2;
    if ((c & 3) == 3)
    {
        t2 = 2;
        t1 = Bit(c, 4);
        // Masking the low bit with the inverse of the high one keeps the digit within 0 to 2: the
        // bit pair 11 gives 2, not 3.
        t0 = (Bit(c, 3) << 1) | (Bit(c, 2) & ~Bit(c, 3) & 1);
    }
    else if (((c >> 2) & 3) == 3)
    {
        t2 = 2;
        t1 = 2;
        t0 = c & 3;
    }
    else
    {
        t2 = Bit(c, 4);
        t1 = (c >> 2) & 3;
        t0 = (Bit(c, 1) << 1) | (Bit(c, 0) & ~Bit(c, 1) & 1);
    }
    out[0] = static_cast<uint8_t>(t0), out[1] = static_cast<uint8_t>(t1), out[2] = static_cast<uint8_t>(t2);
    out[3] = static_cast<uint8_t>(t3), out[4] = static_cast<uint8_t>(t4);
}

// Unpacks three base-5 digits from 7 bits. For q = 37 the third digit is 1 and c is 5, the mark
// for a second digit of 4, so the result is 0, 4, 1.
void DecodeQuintBlock(int q, uint8_t out[3])
{
    int q0, q1, q2;
    if (((q >> 1) & 3) == 3 && ((q >> 5) & 3) == 0)
    {
        // The first two digits are 4 here. Bit 0 makes the third one 4 as well, and otherwise bits
        // 4 and 3 give it as 0 to 3, so q = 7 yields 4, 4, 4.
        q2 = (Bit(q, 0) << 2) | ((Bit(q, 4) & ~Bit(q, 0) & 1) << 1) | (Bit(q, 3) & ~Bit(q, 0) & 1);
        q1 = 4;
        q0 = 4;
    }
    else
    {
        int c;
        if (((q >> 1) & 3) == 3)
        {
            q2 = 4;
            // Bits 5 and 6 are not both zero on this path, so their inverse is at most 2 and the
            // low three bits of c at most 5. That keeps the first digit from exceeding 4.
            c = (((q >> 3) & 3) << 3) | ((~(q >> 5) & 3) << 1) | Bit(q, 0);
        }
        else
        {
            q2 = (q >> 5) & 3;
            c = q & 31;
        }
        if ((c & 7) == 5)
        {
            q1 = 4;
            q0 = (c >> 3) & 3;
        }
        else
        {
            q1 = (c >> 3) & 3;
            q0 = c & 7;
        }
    }
    out[0] = static_cast<uint8_t>(q0), out[1] = static_cast<uint8_t>(q1), out[2] = static_cast<uint8_t>(q2);
}

// Repeats the pattern until it covers toBits and drops the surplus low bits: 101 widened to 8 bits
// becomes 101101101, then 10110110 = 182. Zero bits return early because the loop would never
// advance.
int ReplicateBits(int value, int bits, int toBits)
{
    if (bits == 0)
        return 0;
    int result = 0;
    int filled = 0;
    while (filled < toBits)
    {
        result = (result << bits) | value;
        filled += bits;
    }
    return result >> (filled - toBits);
}

// Maps a packed endpoint value to 0..255. Ranges of plain bits are replicated; the others split
// into the low bits m and the trit or quint d above them. In range 4 (one trit, one bit) value 2
// gives 204 >> 2 = 51, and value 3 gives 204 ^ 511 = 307, so 128 | 76 = 204.
int UnquantizeColor(int range, int value)
{
    const Range& r = kRanges[range];
    if (!r.trits && !r.quints)
        return ReplicateBits(value, r.bits, 8);
    const int m = value & ((1 << r.bits) - 1);
    const int d = value >> r.bits;
    // The lowest bit mirrors the scale: values that differ only in it come out as x and 255 - x.
    // Packed values therefore do not ascend with the colours they stand for.
    const int a = (m & 1) ? 0x1FF : 0;
    const int b = Bit(m, 1), c = Bit(m, 2), e = Bit(m, 3), f = Bit(m, 4), g = Bit(m, 5);
    int B = 0, C = 0;
    if (r.trits)
    {
        switch (r.bits)
        {
        case 1:
            C = 204;
            break;
        case 2:
            B = b * 0x116, C = 93;
            break;
        case 3:
            B = c * 0x10A + b * 0x085, C = 44;
            break;
        case 4:
            B = e * 0x104 + c * 0x082 + b * 0x041, C = 22;
            break;
        case 5:
            B = f * 0x102 + e * 0x081 + c * 0x040 + b * 0x020, C = 11;
            break;
        default:
            B = g * 0x101 + f * 0x080 + e * 0x040 + c * 0x020 + b * 0x010, C = 5;
            break;
        }
    }
    else
    {
        switch (r.bits)
        {
        case 1:
            C = 113;
            break;
        case 2:
            B = b * 0x10C, C = 54;
            break;
        case 3:
            B = c * 0x105 + b * 0x082, C = 26;
            break;
        case 4:
            B = e * 0x102 + c * 0x081 + b * 0x040, C = 13;
            break;
        default:
            B = f * 0x101 + e * 0x080 + c * 0x040 + b * 0x020, C = 6;
            break;
        }
    }
    int t = d * C + B;
    t ^= a;
    return (a & 0x80) | (t >> 2);
}

// Maps a packed weight to 0..64 by the same scheme as UnquantizeColor, on a 6-bit scale. The
// ranges of a lone trit or quint have no low bits to mirror and use fixed tables.
int UnquantizeWeight(int range, int value)
{
    const Range& r = kRanges[range];
    int t;
    if (!r.trits && !r.quints)
        t = ReplicateBits(value, r.bits, 6);
    else if (r.bits == 0)
    {
        static const int kTritValues[3] = {0, 32, 63};
        static const int kQuintValues[5] = {0, 16, 32, 47, 63};
        t = r.trits ? kTritValues[value] : kQuintValues[value];
    }
    else
    {
        const int m = value & ((1 << r.bits) - 1);
        const int d = value >> r.bits;
        const int a = (m & 1) ? 0x7F : 0;
        const int b = Bit(m, 1), c = Bit(m, 2);
        int B = 0, C = 0;
        if (r.trits)
        {
            if (r.bits == 1)
                C = 50;
            else if (r.bits == 2)
                B = b * 0x45, C = 23;
            else
                B = c * 0x42 + b * 0x21, C = 11;
        }
        else
        {
            if (r.bits == 1)
                C = 28;
            else
                B = b * 0x42, C = 13;
        }
        t = d * C + B;
        t ^= a;
        t = (a & 0x20) | (t >> 2);
    }
    // Stretches 0..63 to 0..64 by leaving out 33, so the largest weight selects the second
    // endpoint exactly when the blend divides by 64.
    return t > 32 ? t + 1 : t;
}

// Turns 11 mode bits into weight grid size, weight range and plane count; an early return leaves
// valid false. Mode 0x53 has r = 7, a = 2 and b = 0: a 4 by 4 grid in range 5 (3 bits each), which
// takes 48 weight bits.
BlockMode DecodeBlockMode(int mode)
{
    BlockMode result = {};
    int r, width, height;
    bool precision, dual;
    const int a = (mode >> 5) & 3;
    if ((mode & 3) != 0)
    {
        r = Bit(mode, 4) | ((mode & 3) << 1);
        int b = (mode >> 7) & 3;
        precision = Bit(mode, 9);
        dual = Bit(mode, 10);
        switch ((mode >> 2) & 3)
        {
        case 0:
            width = b + 4, height = a + 2;
            break;
        case 1:
            width = b + 8, height = a + 2;
            break;
        case 2:
            width = a + 2, height = b + 8;
            break;
        default:
            // Bit 8 chooses the layout here, so only bit 7 is left for the size: width 2 or 3 when
            // bit 8 is set, otherwise height 6 or 7.
            b &= 1;
            if (Bit(mode, 8))
                width = b + 2, height = a + 2;
            else
                width = a + 2, height = b + 6;
            break;
        }
    }
    else
    {
        r = Bit(mode, 4) | (((mode >> 2) & 3) << 1);
        // With the low four bits all zero no layout is defined.
        if (((mode >> 2) & 3) == 0)
            return result;
        precision = Bit(mode, 9);
        dual = Bit(mode, 10);
        switch ((mode >> 7) & 3)
        {
        case 0:
            width = 12, height = a + 2;
            break;
        case 1:
            width = a + 2, height = 12;
            break;
        case 2:
            // The height takes bits 9 and 10 in this layout, so the precision and dual flags read
            // from those same bits have to be cleared.
            width = a + 6, height = ((mode >> 9) & 3) + 6;
            precision = false;
            dual = false;
            break;
        default:
            if (a == 0)
                width = 6, height = 10;
            else if (a == 1)
                width = 10, height = 6;
            else
                return result;
            break;
        }
    }
    // The values 0 and 1 of r are reserved; 2 to 7 become ranges 0 to 5, or 6 to 11 with the
    // precision bit.
    if (r < 2)
        return result;
    const int range = (r - 2) + (precision ? 6 : 0);
    const int count = width * height * (dual ? 2 : 1);
    // Also keeps the count within the weights array that PhysicalToSymbolic decodes into.
    if (count > kMaxWeights)
        return result;
    const int bits = IntegerSequenceBits(range, count);
    // With at most 96 weight bits, 32 or more remain for the header and the endpoints.
    if (bits < 24 || bits > 96)
        return result;
    result.valid = true;
    result.dualPlane = dual;
    result.width = static_cast<uint8_t>(width);
    result.height = static_cast<uint8_t>(height);
    result.weightRange = static_cast<uint8_t>(range);
    result.weightBits = static_cast<uint8_t>(bits);
    return result;
}

// Byte 0 supplies the lowest bits, whatever the byte order of the machine.
Bits128 LoadBlock(const uint8_t bytes[16])
{
    Bits128 v = 0;
    for (int i = 15; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return v;
}

// Weights are stored from the block's top bit downwards. Reversing the block lets
// DecodeIntegerSequence read them upwards from position 0, just like the endpoints.
Bits128 ReverseBits(Bits128 v)
{
    Bits128 r = 0;
    for (int i = 0; i < 128; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// Cuts out a field, with zero for a position outside the block. The counts used here go up to 16,
// so the result fits an int.
int ReadBits(Bits128 v, int position, int count)
{
    if (count <= 0 || position >= 128 || position < 0)
        return 0;
    return static_cast<int>((v >> position) & ((static_cast<Bits128>(1) << count) - 1));
}

// Reads count values of a range from an integer sequence in [start, start + its length); the
// missing bits of a shortened last group read as zero.
void DecodeIntegerSequence(Bits128 data, int start, int range, int count, uint8_t* out)
{
    const Range& r = kRanges[range];
    // Bits from end onwards belong to other fields of the block, so the reader has to stop here
    // and not at the end of a full group.
    const int end = start + IntegerSequenceBits(range, count);
    int position = start;
    auto read = [&](int bits)
    {
        int value = 0;
        for (int i = 0; i < bits; ++i, ++position)
            if (position < end)
                value |= ReadBits(data, position, 1) << i;
        return value;
    };
    const int b = r.bits;
    if (r.trits)
    {
        for (int first = 0; first < count; first += 5)
        {
            // The group's 8-bit code is spread out: 2, 2, 1, 2 and 1 bits of it follow the plain
            // bits of the five values in turn. The order of these reads is the storage format and
            // cannot be changed.
            int m[5];
            int t = 0;
            m[0] = read(b);
            t |= read(2);
            m[1] = read(b);
            t |= read(2) << 2;
            m[2] = read(b);
            t |= read(1) << 4;
            m[3] = read(b);
            t |= read(2) << 5;
            m[4] = read(b);
            t |= read(1) << 7;
            // The last group may have fewer than five values, and the test on count keeps the
            // surplus ones out of the caller's array. Trit 2 with plain bits 3 in a two-bit range
            // is stored as 2 << 2 | 3 = 11.
            for (int i = 0; i < 5 && first + i < count; ++i)
                out[first + i] = static_cast<uint8_t>((g_Tables.trits[t][i] << b) | m[i]);
        }
    }
    else if (r.quints)
    {
        for (int first = 0; first < count; first += 3)
        {
            int m[3];
            int q = 0;
            // The same interleaving for quints: 3, 2 and 2 bits of the 7-bit code after the plain
            // bits of three values.
            m[0] = read(b);
            q |= read(3);
            m[1] = read(b);
            q |= read(2) << 3;
            m[2] = read(b);
            q |= read(2) << 5;
            for (int i = 0; i < 3 && first + i < count; ++i)
                out[first + i] = static_cast<uint8_t>((g_Tables.quints[q][i] << b) | m[i]);
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>(read(b));
    }
}

// Rounds to nearest. A byte widened by 257 comes back unchanged, and the largest product plus the
// rounding term still fits 32 bits.
uint8_t Unorm16ToUnorm8(uint32_t v)
{
    return static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
}

int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Turns a base and offset pair into an 8-bit base and a signed 6-bit offset, both in place. The
// offset is the first argument and lends its top bit to the base, which must happen before it is
// shifted: a = 96 and b = 100 become -16 and 50.
void BitTransferSigned(int& a, int& b)
{
    b >>= 1;
    b |= a & 0x80;
    a >>= 1;
    a &= 0x3F;
    if (a & 0x20)
        a -= 0x40;
}

// Endpoints are kept as 16-bit values: LDR bytes widened by replication (x 257), HDR 12-bit values
// shifted up by 4.
void SetEndpoint(uint16_t e[4], int r, int g, int b, int a)
{
    e[0] = static_cast<uint16_t>(Clamp255(r) * 257);
    e[1] = static_cast<uint16_t>(Clamp255(g) * 257);
    e[2] = static_cast<uint16_t>(Clamp255(b) * 257);
    e[3] = static_cast<uint16_t>(Clamp255(a) * 257);
}

// Blue contraction pulls red and green halfway towards blue.
void SetContracted(uint16_t e[4], int r, int g, int b, int a)
{
    SetEndpoint(e, (r + b) >> 1, (g + b) >> 1, b, a);
}

int Clamp4095(int v)
{
    return v < 0 ? 0 : (v > 0xFFF ? 0xFFF : v);
}

constexpr int kHDROne = 0x780; // the HDR alpha of modes without alpha

void SetHDREndpoint(uint16_t e[4], int r, int g, int b, int a)
{
    e[0] = static_cast<uint16_t>(Clamp4095(r) << 4);
    e[1] = static_cast<uint16_t>(Clamp4095(g) << 4);
    e[2] = static_cast<uint16_t>(Clamp4095(b) << 4);
    e[3] = static_cast<uint16_t>(Clamp4095(a) << 4);
}

// Drops the bits above the field first, since callers keep other data there. The value 0x1E with 5
// bits gives (30 ^ 16) - 16 = -2.
int SignExtend(int value, int bits)
{
    const int sign = 1 << (bits - 1);
    value &= (1 << bits) - 1;
    return (value ^ sign) - sign;
}

// HDR RGB, base and scale (mode 7).
void DecodeHDRRGBScale(const int* v, uint16_t e0[4], uint16_t e1[4])
{
    // The selector is gathered from the top bits of the first three values. Selector 6 is major
    // channel 1 with mode 2; 12 to 14 mean mode 4 with major channel 0 to 2, and 15 is mode 5.
    const int modeValue = ((v[0] & 0xC0) >> 6) | ((v[1] & 0x80) >> 5) | ((v[2] & 0x80) >> 4);
    int major, mode;
    if ((modeValue & 0xC) != 0xC)
        major = modeValue >> 2, mode = modeValue & 3;
    else if (modeValue != 0xF)
        major = modeValue & 3, mode = 4;
    else
        major = 0, mode = 5;
    int red = v[0] & 0x3F, green = v[1] & 0x1F, blue = v[2] & 0x1F, scale = v[3] & 0x1F;
    const int x0 = Bit(v[1], 6), x1 = Bit(v[1], 5), x2 = Bit(v[2], 6), x3 = Bit(v[2], 5);
    const int x4 = Bit(v[3], 7), x5 = Bit(v[3], 6), x6 = Bit(v[3], 5);
    // One bit stands for the mode, so each mask below names the modes in which a spare bit goes to
    // that place: 0x30 is modes 4 and 5, 0x3A is modes 1, 3, 4 and 5.
    const int ohm = 1 << mode;
    if (ohm & 0x30)
        green |= x0 << 6;
    if (ohm & 0x3A)
        green |= x1 << 5;
    if (ohm & 0x30)
        blue |= x2 << 6;
    if (ohm & 0x3A)
        blue |= x3 << 5;
    if (ohm & 0x3D)
        scale |= x6 << 5;
    if (ohm & 0x2D)
        scale |= x5 << 6;
    if (ohm & 0x04)
        scale |= x4 << 7;
    if (ohm & 0x3B)
        red |= x4 << 6;
    if (ohm & 0x04)
        red |= x3 << 6;
    if (ohm & 0x10)
        red |= x5 << 7;
    if (ohm & 0x0F)
        red |= x2 << 7;
    if (ohm & 0x05)
        red |= x1 << 8;
    if (ohm & 0x0A)
        red |= x0 << 8;
    if (ohm & 0x05)
        red |= x0 << 9;
    if (ohm & 0x02)
        red |= x6 << 9;
    if (ohm & 0x01)
        red |= x3 << 10;
    if (ohm & 0x02)
        red |= x5 << 10;
    // The shift brings red to 12 bits in each mode: mode 0 has 11 bits shifted by 1, mode 5 has 7
    // bits shifted by 5.
    static const int kShifts[6] = {1, 1, 2, 3, 4, 5};
    const int shift = kShifts[mode];
    red <<= shift, green <<= shift, blue <<= shift, scale <<= shift;
    // Outside mode 5 green and blue are stored as distances below red. They must be resolved
    // before the swap, while red still holds the major channel.
    if (mode != 5)
        green = red - green, blue = red - blue;
    if (major == 1)
        std::swap(red, green);
    else if (major == 2)
        std::swap(red, blue);
    SetHDREndpoint(e1, red, green, blue, kHDROne);
    // The lower endpoint is the upper one minus a common scale; a negative result is clamped to 0
    // by SetHDREndpoint.
    SetHDREndpoint(e0, red - scale, green - scale, blue - scale, kHDROne);
}

// HDR RGB, direct (mode 11; also the colour of modes 14 and 15).
void DecodeHDRRGBDirect(const int* v, uint16_t e0[4], uint16_t e1[4])
{
    // The top bits of the last two values name the major channel, and 3 means that there is none:
    // the six values are then plain 8-bit or 7-bit numbers shifted up to 12 bits.
    const int major = ((v[4] & 0x80) >> 7) | ((v[5] & 0x80) >> 6);
    if (major == 3)
    {
        SetHDREndpoint(e0, v[0] << 4, v[2] << 4, (v[4] & 0x7F) << 5, kHDROne);
        SetHDREndpoint(e1, v[1] << 4, v[3] << 4, (v[5] & 0x7F) << 5, kHDROne);
        return;
    }
    const int mode = ((v[1] & 0x80) >> 7) | ((v[2] & 0x80) >> 6) | ((v[3] & 0x80) >> 5);
    int va = v[0] | ((v[1] & 0x40) << 2);
    int vb0 = v[2] & 0x3F, vb1 = v[3] & 0x3F, vc = v[1] & 0x3F;
    static const int kDeltaBits[8] = {7, 6, 7, 6, 5, 6, 5, 6};
    // The offsets differ in width by mode. The bits above that width are used below as x2 to x5,
    // so SignExtend has to drop them here.
    int vd0 = SignExtend(v[4] & 0x7F, kDeltaBits[mode]), vd1 = SignExtend(v[5] & 0x7F, kDeltaBits[mode]);
    const int x0 = Bit(v[2], 6), x1 = Bit(v[3], 6), x2 = Bit(v[4], 6), x3 = Bit(v[5], 6), x4 = Bit(v[4], 5),
              x5 = Bit(v[5], 5);
    // As in DecodeHDRRGBScale, each mask lists the modes that use a spare bit at the given place.
    const int ohm = 1 << mode;
    if (ohm & 0xA4)
        va |= x0 << 9;
    if (ohm & 0x08)
        va |= x2 << 9;
    if (ohm & 0x50)
        va |= x4 << 9;
    if (ohm & 0x50)
        va |= x5 << 10;
    if (ohm & 0xA0)
        va |= x1 << 10;
    if (ohm & 0xC0)
        va |= x2 << 11;
    if (ohm & 0x04)
        vc |= x1 << 6;
    if (ohm & 0xE8)
        vc |= x3 << 6;
    if (ohm & 0x20)
        vc |= x2 << 7;
    if (ohm & 0x5B)
        vb0 |= x0 << 6;
    if (ohm & 0x5B)
        vb1 |= x1 << 6;
    if (ohm & 0x12)
        vb0 |= x2 << 7;
    if (ohm & 0x12)
        vb1 |= x3 << 7;
    // Modes 0 and 1 shift by 3, then 2, 1 and 0 for each following pair, so that va reaches 12
    // bits: 9 bits shifted by 3 in mode 0, a full 12 bits in mode 7.
    const int shift = (mode >> 1) ^ 3;
    va <<= shift, vb0 <<= shift, vb1 <<= shift, vc <<= shift;
    // Multiplied and not shifted because the offsets can be negative.
    vd0 *= 1 << shift, vd1 *= 1 << shift;
    int r1 = va, g1 = va - vb0, b1 = va - vb1;
    int r0 = va - vc, g0 = va - vb0 - vc - vd0, b0 = va - vb1 - vc - vd1;
    if (major == 1)
        std::swap(r0, g0), std::swap(r1, g1);
    else if (major == 2)
        std::swap(r0, b0), std::swap(r1, b1);
    SetHDREndpoint(e0, r0, g0, b0, kHDROne);
    SetHDREndpoint(e1, r1, g1, b1, kHDROne);
}

void DecodeHDRAlpha(int v6, int v7, uint16_t e0[4], uint16_t e1[4])
{
    // Mode 3 holds two plain 7-bit alphas. The other modes hold a base, which borrows upper bits
    // from v7, and a signed offset. With v6 = 16 and v7 = 63 the mode is 0 and the offset -1, so
    // the alphas are 256 and 256 - 16 = 240.
    const int mode = ((v6 >> 7) & 1) | ((v7 >> 6) & 2);
    v6 &= 0x7F;
    v7 &= 0x7F;
    int a0, a1;
    if (mode == 3)
    {
        a0 = v6 << 5;
        a1 = v7 << 5;
    }
    else
    {
        v6 |= (v7 << (mode + 1)) & 0x780;
        v7 &= 0x3F >> mode;
        v7 ^= 0x20 >> mode;
        v7 -= 0x20 >> mode;
        v6 <<= 4 - mode;
        v7 *= 1 << (4 - mode);
        a0 = v6;
        a1 = Clamp4095(v7 + v6);
    }
    e0[3] = static_cast<uint16_t>(Clamp4095(a0) << 4);
    e1[3] = static_cast<uint16_t>(Clamp4095(a1) << 4);
}

// Every endpoint mode; v holds the unquantised values (2, 4, 6 or 8 of them). False for the HDR
// modes (their endpoints are still unpacked).
bool DecodeEndpoints(int mode, int* v, uint16_t e0[4], uint16_t e1[4])
{
    switch (mode)
    {
    case 0:
        SetEndpoint(e0, v[0], v[0], v[0], 255);
        SetEndpoint(e1, v[1], v[1], v[1], 255);
        return true;
    case 1:
    {
        // The second value lends its top two bits to the base and keeps six as the offset: 200 and
        // 133 give 50 | 128 = 178 and 178 + 5 = 183.
        const int l0 = (v[0] >> 2) | (v[1] & 0xC0);
        const int l1 = std::min(l0 + (v[1] & 0x3F), 255);
        SetEndpoint(e0, l0, l0, l0, 255);
        SetEndpoint(e1, l1, l1, l1, 255);
        return true;
    }
    case 2:
    {
        int y0, y1;
        if (v[1] >= v[0])
            y0 = v[0] << 4, y1 = v[1] << 4;
        else
            y0 = (v[1] << 4) + 8, y1 = (v[0] << 4) - 8;
        SetHDREndpoint(e0, y0, y0, y0, kHDROne);
        SetHDREndpoint(e1, y1, y1, y1, kHDROne);
        return false;
    }
    case 3:
    {
        // The top bit of v[0] trades reach for precision: set, the offset has 5 bits in steps of
        // 4; clear, it has 4 bits in steps of 2.
        int y0, d;
        if (v[0] & 0x80)
            y0 = ((v[1] & 0xE0) << 4) | ((v[0] & 0x7F) << 2), d = (v[1] & 0x1F) << 2;
        else
            y0 = ((v[1] & 0xF0) << 4) | ((v[0] & 0x7F) << 1), d = (v[1] & 0x0F) << 1;
        const int y1 = std::min(y0 + d, 0xFFF);
        SetHDREndpoint(e0, y0, y0, y0, kHDROne);
        SetHDREndpoint(e1, y1, y1, y1, kHDROne);
        return false;
    }
    case 4:
        SetEndpoint(e0, v[0], v[0], v[0], v[2]);
        SetEndpoint(e1, v[1], v[1], v[1], v[3]);
        return true;
    case 5:
        BitTransferSigned(v[1], v[0]);
        BitTransferSigned(v[3], v[2]);
        SetEndpoint(e0, v[0], v[0], v[0], v[2]);
        SetEndpoint(e1, v[0] + v[1], v[0] + v[1], v[0] + v[1], v[2] + v[3]);
        return true;
    case 6:
        SetEndpoint(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, 255);
        SetEndpoint(e1, v[0], v[1], v[2], 255);
        return true;
    case 7:
        DecodeHDRRGBScale(v, e0, e1);
        return false;
    case 8:
    case 12:
    {
        const int a0 = mode == 12 ? v[6] : 255, a1 = mode == 12 ? v[7] : 255;
        // The order of the two sums carries one extra flag. When the second colour is darker, the
        // endpoints change places, alpha included, and blue contraction is undone: 200, 160, 100
        // against 100, 80, 60 makes e0 (80, 70, 60).
        if (v[1] + v[3] + v[5] >= v[0] + v[2] + v[4])
        {
            SetEndpoint(e0, v[0], v[2], v[4], a0);
            SetEndpoint(e1, v[1], v[3], v[5], a1);
        }
        else
        {
            SetContracted(e0, v[1], v[3], v[5], a1);
            SetContracted(e1, v[0], v[2], v[4], a0);
        }
        return true;
    }
    case 9:
    case 13:
    {
        BitTransferSigned(v[1], v[0]);
        BitTransferSigned(v[3], v[2]);
        BitTransferSigned(v[5], v[4]);
        int a0 = 255, a1 = 255;
        if (mode == 13)
        {
            BitTransferSigned(v[7], v[6]);
            a0 = v[6];
            a1 = v[6] + v[7];
        }
        // Here the offsets decide: a negative sum means swapped and contracted endpoints, as in
        // modes 8 and 12.
        if (v[1] + v[3] + v[5] >= 0)
        {
            SetEndpoint(e0, v[0], v[2], v[4], a0);
            SetEndpoint(e1, v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
        }
        else
        {
            SetContracted(e0, v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
            SetContracted(e1, v[0], v[2], v[4], a0);
        }
        return true;
    }
    case 10:
        SetEndpoint(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, v[4]);
        SetEndpoint(e1, v[0], v[1], v[2], v[5]);
        return true;
    case 11:
        DecodeHDRRGBDirect(v, e0, e1);
        return false;
    case 14:
        DecodeHDRRGBDirect(v, e0, e1);
        // Mode 14 pairs HDR colour with an LDR alpha, which replaces the kHDROne just written. It
        // still counts as HDR.
        e0[3] = static_cast<uint16_t>(Clamp255(v[6]) * 257);
        e1[3] = static_cast<uint16_t>(Clamp255(v[7]) * 257);
        return false;
    case 15:
        DecodeHDRRGBDirect(v, e0, e1);
        DecodeHDRAlpha(v[6], v[7], e0, e1);
        return false;
    default:
        ASTC_INTERNAL_ERROR();
        return false;
    }
}

// The partition patterns follow from these exact steps, so an encoder and this decoder have to
// agree on each one. The arithmetic depends on unsigned wraparound at 32 bits.
uint32_t Hash52(uint32_t p)
{
    p ^= p >> 15;
    p -= p << 17;
    p += p << 7;
    p += p << 4;
    p ^= p >> 5;
    p += p << 16;
    p ^= p >> 7;
    p ^= p >> 3;
    p ^= p << 6;
    p ^= p >> 17;
    return p;
}

// Computes a texel's partition instead of looking it up: a hash of the seed gives the slopes and
// offsets of up to four functions of position, and the function with the largest value wins.
int SelectPartition(int seed, int x, int y, int z, int partitionCount, bool smallBlock)
{
    if (smallBlock)
    {
        x <<= 1;
        y <<= 1;
        z <<= 1;
    }
    // Gives each partition count patterns of its own: index 5 with three partitions uses seed
    // 2053. The low ten bits stay as they were, so the seed tests below still see the stored
    // index.
    seed += (partitionCount - 1) * 1024;
    const uint32_t rnum = Hash52(static_cast<uint32_t>(seed));
    int s[12] = {static_cast<int>(rnum & 0xF),         static_cast<int>((rnum >> 4) & 0xF),
                 static_cast<int>((rnum >> 8) & 0xF),  static_cast<int>((rnum >> 12) & 0xF),
                 static_cast<int>((rnum >> 16) & 0xF), static_cast<int>((rnum >> 20) & 0xF),
                 static_cast<int>((rnum >> 24) & 0xF), static_cast<int>((rnum >> 28) & 0xF),
                 static_cast<int>((rnum >> 18) & 0xF), static_cast<int>((rnum >> 22) & 0xF),
                 static_cast<int>((rnum >> 26) & 0xF), static_cast<int>(((rnum >> 30) | (rnum << 2)) & 0xF)};
    for (int& v : s)
        v *= v;
    int sh1, sh2;
    if (seed & 1)
    {
        sh1 = (seed & 2) ? 4 : 5;
        sh2 = partitionCount == 3 ? 6 : 5;
    }
    else
    {
        sh1 = partitionCount == 3 ? 6 : 5;
        sh2 = (seed & 2) ? 4 : 5;
    }
    const int sh3 = (seed & 0x10) ? sh1 : sh2;
    for (int i = 0; i < 8; ++i)
        s[i] >>= (i & 1) ? sh2 : sh1;
    for (int i = 8; i < 12; ++i)
        s[i] >>= sh3;
    int a = s[0] * x + s[1] * y + s[10] * z + static_cast<int>(rnum >> 14);
    int b = s[2] * x + s[3] * y + s[11] * z + static_cast<int>(rnum >> 10);
    int c = s[4] * x + s[5] * y + s[8] * z + static_cast<int>(rnum >> 6);
    int d = s[6] * x + s[7] * y + s[9] * z + static_cast<int>(rnum >> 2);
    // Keeping six bits makes the functions wrap, which turns straight gradients into repeating
    // bands.
    a &= 0x3F;
    b &= 0x3F;
    c &= 0x3F;
    d &= 0x3F;
    // Unused functions are set to zero. Ties go to the lower number, so with two partitions c and
    // d can never win.
    if (partitionCount < 4)
        d = 0;
    if (partitionCount < 3)
        c = 0;
    if (a >= b && a >= c && a >= d)
        return 0;
    if (b >= c && b >= d)
        return 1;
    if (c >= d)
        return 2;
    return 3;
}

// Fields filled before the failure keep their values; DecompressSymbolicBlock looks at the error
// flag before it uses them.
void MarkError(SymbolicBlock* symbolic)
{
    symbolic->error = true;
}

void DecodeVoidExtent(Bits128 v, SymbolicBlock* symbolic)
{
    // HDR void extents carry half floats, which the LDR profile does not take.
    if (ReadBits(v, 9, 1))
        return MarkError(symbolic);
    // Four 13-bit limits fill bits 12 to 63. All ones means that no extent is given; otherwise
    // each minimum must lie below its maximum. They are only checked, not stored.
    const int minS = ReadBits(v, 12, 13), maxS = ReadBits(v, 25, 13);
    const int minT = ReadBits(v, 38, 13), maxT = ReadBits(v, 51, 13);
    const bool allOnes = minS == 0x1FFF && maxS == 0x1FFF && minT == 0x1FFF && maxT == 0x1FFF;
    if (!allOnes && (minS >= maxS || minT >= maxT))
        return MarkError(symbolic);
    symbolic->voidExtent = true;
    // The constant colour is four 16-bit channels from bit 64 upwards, each rounded to a byte:
    // 32768 becomes 128.
    for (int c = 0; c < 4; ++c)
        symbolic->constant[c] = Unorm16ToUnorm8(static_cast<uint32_t>(ReadBits(v, 64 + 16 * c, 16)));
}
} // namespace

// Must run, together with InitBlockModeTables, before the first block is decoded; until then
// PhysicalToSymbolic reports an error for each block. The flag is set only after the four tables
// are filled.
void InitQuantizationTables()
{
    for (int t = 0; t < 256; ++t)
        DecodeTritBlock(t, g_Tables.trits[t]);
    for (int q = 0; q < 128; ++q)
        DecodeQuintBlock(q, g_Tables.quints[q]);
    for (int range = 0; range < 21; ++range)
        for (int value = 0; value < kRanges[range].levels; ++value)
            g_Tables.colorUnquantize[range][value] = static_cast<uint8_t>(UnquantizeColor(range, value));
    for (int range = 0; range < kWeightRangeCount; ++range)
        for (int value = 0; value < kRanges[range].levels; ++value)
            g_Tables.weightUnquantize[range][value] = static_cast<uint8_t>(UnquantizeWeight(range, value));
    g_Tables.quantizationReady = true;
}

// The table does not depend on the block footprint; whether a grid fits is tested for each block.
void InitBlockModeTables()
{
    for (int mode = 0; mode < 2048; ++mode)
        g_Tables.modes[mode] = DecodeBlockMode(mode);
    g_Tables.modesReady = true;
}

bool TablesReady()
{
    return g_Tables.quantizationReady && g_Tables.modesReady;
}

// Returns a zeroed image of four bytes per texel, or null for a size that is not positive, a
// border other than 0, a size over the limit or failed memory. The caller owns the result and
// gives it back through FreeImage8.
Image8* AllocateImage8(int width, int height, int depth, int border)
{
    if (width <= 0 || height <= 0 || depth <= 0 || border != 0)
        return nullptr;
    // Each factor is below 2^31, so the first product fits; the limit check divides instead of
    // multiplying further.
    const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t perTexelRow = static_cast<uint64_t>(depth) * 4;
    if (texels > (std::numeric_limits<size_t>::max() / 2) / perTexelRow)
        return nullptr;
    const uint64_t bytes = texels * perTexelRow;
    Image8* image = static_cast<Image8*>(malloc(sizeof(Image8)));
    if (image == nullptr)
        return nullptr;
    image->data = static_cast<uint8_t*>(calloc(static_cast<size_t>(bytes), 1));
    if (image->data == nullptr)
    {
        // The header is given back when the texel memory cannot be had, so a failed call leaves
        // nothing allocated.
        free(image);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->depth = depth;
    return image;
}

// Takes null without effect. The texels go first, because their address is stored in the header.
void FreeImage8(Image8* image)
{
    if (image == nullptr)
        return;
    free(image->data);
    free(image);
}

// Unpacks one 16-byte block: mode, partitions and endpoint modes from the bottom, weights from the
// top, and the endpoints in what is left between. The result is meant for DecompressSymbolicBlock;
// failures are reported only through its error flag.
void PhysicalToSymbolic(const BlockFootprint& footprint, const PhysicalBlock& physical, SymbolicBlock* symbolic)
{
    memset(symbolic, 0, sizeof(*symbolic));
    if (!TablesReady())
    {
        ASTC_INTERNAL_ERROR();
        return MarkError(symbolic);
    }
    const Bits128 v = LoadBlock(physical.bytes);
    const int modeBits = ReadBits(v, 0, 11);
    // This pattern marks a block of constant colour. It has to be caught before the table lookup,
    // where the same bits count as an invalid mode.
    if ((modeBits & 0x1FF) == 0x1FC)
        return DecodeVoidExtent(v, symbolic);
    const BlockMode& mode = g_Tables.modes[modeBits];
    if (!mode.valid || mode.width > footprint.x || mode.height > footprint.y)
        return MarkError(symbolic);
    const int partitions = ReadBits(v, 11, 2) + 1;
    if (mode.dualPlane && partitions == 4)
        return MarkError(symbolic);

    // Marks the lowest bit taken from the top of the block. It starts under the weights and moves
    // down past the extra mode bits and then the plane selector, so the order of those two steps
    // matters.
    int belowWeights = 128 - mode.weightBits;
    int endpointModes[kMaxPartitions] = {};
    int colorStart;
    if (partitions == 1)
    {
        endpointModes[0] = ReadBits(v, 13, 4);
        colorStart = 17;
    }
    else
    {
        symbolic->partitionIndex = ReadBits(v, 13, 10);
        const int low = ReadBits(v, 23, 6);
        colorStart = 29;
        // Two zero bits mean that all partitions share the 4-bit mode stored above them.
        if ((low & 3) == 0)
        {
            for (int i = 0; i < partitions; ++i)
                endpointModes[i] = low >> 2;
        }
        else
        {
            // The rest of the per-partition modes sits right below the weights.
            const int extra = 3 * partitions - 4;
            // Two, three or four partitions need 2, 5 or 8 bits beyond the six already read.
            belowWeights -= extra;
            const int encoded = low | (ReadBits(v, belowWeights, extra) << 6);
            const int baseClass = (encoded & 3) - 1;
            for (int i = 0; i < partitions; ++i)
            {
                // Each partition has one class bit, followed by two mode bits for each. With two
                // partitions, encoded 0xCA has base class 1, class bits 0 and 1 and low parts 0
                // and 3: modes 4 and 11.
                const int classOffset = (encoded >> (2 + i)) & 1;
                const int modeLow = (encoded >> (2 + partitions + 2 * i)) & 3;
                endpointModes[i] = ((baseClass + classOffset) << 2) | modeLow;
            }
        }
    }
    if (mode.dualPlane)
    {
        belowWeights -= 2;
        symbolic->dualPlaneComponent = ReadBits(v, belowWeights, 2);
    }

    int valueCount = 0;
    for (int i = 0; i < partitions; ++i)
    {
        // Modes 0 to 3 use 2 values, and each further group of four modes uses 2 more, up to 8.
        valueCount += ((endpointModes[i] >> 2) + 1) * 2;
        symbolic->endpointModes[i] = endpointModes[i];
    }
    // Matches the size of colorValues below.
    if (valueCount > 18)
        return MarkError(symbolic);
    const int colorBits = belowWeights - colorStart;
    int colorRange = -1;
    // The range is not stored: it is the finest one whose sequence fits the space left. With 48
    // weight bits, one partition and 6 values, 80 - 17 = 63 bits remain and range 20 needs 48. If
    // too little is left, even the lowest range fails and the block is an error.
    for (int range = 20; range >= kLowestColorRange; --range)
    {
        if (IntegerSequenceBits(range, valueCount) <= colorBits)
        {
            colorRange = range;
            break;
        }
    }
    if (colorRange < 0)
        return MarkError(symbolic);

    uint8_t colorValues[18];
    DecodeIntegerSequence(v, colorStart, colorRange, valueCount, colorValues);
    int next = 0;
    for (int i = 0; i < partitions; ++i)
    {
        int values[8];
        const int count = ((endpointModes[i] >> 2) + 1) * 2;
        for (int k = 0; k < count; ++k)
            values[k] = g_Tables.colorUnquantize[colorRange][colorValues[next + k]];
        next += count;
        symbolic->hdrPartition[i] =
            !DecodeEndpoints(endpointModes[i], values, symbolic->endpoints[i][0], symbolic->endpoints[i][1]);
    }

    const int planes = mode.dualPlane ? 2 : 1;
    const int gridCount = mode.width * mode.height;
    uint8_t weights[kMaxWeights];
    DecodeIntegerSequence(ReverseBits(v), 0, mode.weightRange, gridCount * planes, weights);
    // With two planes the weights alternate, so grid point i has its pair at 2i and 2i + 1.
    for (int i = 0; i < gridCount; ++i)
        for (int p = 0; p < planes; ++p)
            symbolic->weights[p][i] = g_Tables.weightUnquantize[mode.weightRange][weights[i * planes + p]];
    symbolic->partitionCount = partitions;
    symbolic->gridWidth = mode.width;
    symbolic->gridHeight = mode.height;
    symbolic->dualPlane = mode.dualPlane;
}

void DecompressSymbolicBlock(const BlockFootprint& footprint, int xpos, int ypos, int zpos,
                             const SymbolicBlock& symbolic, ImageBlock* block)
{
    block->xpos = xpos;
    block->ypos = ypos;
    block->zpos = zpos;
    // Keeps the loops within the texel array of ImageBlock. WriteImageBlock limits the footprint
    // in the same way and so finds texels at the same index.
    const int bw = std::min(std::max(footprint.x, 1), kMaxBlockEdge);
    const int bh = std::min(std::max(footprint.y, 1), kMaxBlockEdge);
    const int texels = bw * bh;
    if (symbolic.error || symbolic.voidExtent)
    {
        const uint8_t* color = symbolic.error ? kErrorColor : symbolic.constant;
        for (int i = 0; i < texels; ++i)
            memcpy(block->texels[i], color, 4);
        return;
    }
    const int gw = symbolic.gridWidth, gh = symbolic.gridHeight;
    // Scales texel positions to about 0..1024; an edge of one texel gets 0 instead of a division
    // by zero. With width 4 and a grid 4 wide, ds is 342, and texel 3 gives gs = 48: grid column 3
    // with fraction 0.
    const int ds = bw > 1 ? (1024 + bw / 2) / (bw - 1) : 0;
    const int dt = bh > 1 ? (1024 + bh / 2) / (bh - 1) : 0;
    const bool smallBlock = texels < 31;
    for (int t = 0; t < bh; ++t)
    {
        for (int s = 0; s < bw; ++s)
        {
            // Weight infill: bilinear between the four grid weights around the texel.
            const int gs = (ds * s * (gw - 1) + 32) >> 6;
            const int gt = (dt * t * (gh - 1) + 32) >> 6;
            const int js = gs >> 4, fs = gs & 15, jt = gt >> 4, ft = gt & 15;
            // The four shares always add up to 16. With both fractions at 8 each is 4.
            const int w11 = (fs * ft + 8) >> 4, w10 = ft - w11, w01 = fs - w11, w00 = 16 - fs - ft + w11;
            const int v0 = js + jt * gw;
            int weight[2] = {0, 0};
            for (int p = 0; p < (symbolic.dualPlane ? 2 : 1); ++p)
            {
                const uint8_t* w = symbolic.weights[p];
                weight[p] = (w[v0] * w00 + w[v0 + 1] * w01 + w[v0 + gw] * w10 + w[v0 + gw + 1] * w11 + 8) >> 4;
            }
            const int partition = symbolic.partitionCount > 1 ? SelectPartition(symbolic.partitionIndex, s, t, zpos,
                                                                                symbolic.partitionCount, smallBlock)
                                                              : 0;
            uint8_t* out = block->texels[t * bw + s];
            // Only the texels of the HDR partition get the error colour; LDR partitions of the
            // same block are drawn as usual.
            if (symbolic.hdrPartition[partition])
            {
                memcpy(out, kErrorColor, 4);
                continue;
            }
            const uint16_t* e0 = symbolic.endpoints[partition][0];
            const uint16_t* e1 = symbolic.endpoints[partition][1];
            for (int c = 0; c < 4; ++c)
            {
                // The second plane's weight drives one component, and the first plane's weight the
                // others.
                const int w = symbolic.dualPlane && c == symbolic.dualPlaneComponent ? weight[1] : weight[0];
                // Blends in 16 bits and narrows last, so rounding to a byte happens once. Weight 0
                // gives e0 and weight 64 gives e1 exactly.
                out[c] = Unorm16ToUnorm8((static_cast<uint32_t>(e0[c]) * (64 - w) + e1[c] * w + 32) >> 6);
            }
        }
    }
}

// Copies a decoded block into the image and drops texels outside it, as happens where the image
// size is not a multiple of the footprint.
void WriteImageBlock(Image8* image, const ImageBlock& block, const BlockFootprint& footprint, int xpos, int ypos,
                     int zpos, const Swizzle& swizzle)
{
    if (image == nullptr || image->data == nullptr || zpos < 0 || zpos >= image->depth)
        return;
    const int bw = std::min(std::max(footprint.x, 1), kMaxBlockEdge);
    const int bh = std::min(std::max(footprint.y, 1), kMaxBlockEdge);
    // Reads the selectors as four consecutive bytes starting at r, so they have to stay adjacent
    // and in output order.
    const uint8_t* order = &swizzle.r;
    for (int t = 0; t < bh; ++t)
    {
        const int y = ypos + t;
        if (y < 0 || y >= image->height)
            continue;
        // The first factor is widened to size_t, so the offset is not computed in 32-bit int for
        // large images.
        uint8_t* row = image->data + ((static_cast<size_t>(zpos) * image->height + y) * image->width) * 4;
        for (int s = 0; s < bw; ++s)
        {
            const int x = xpos + s;
            if (x < 0 || x >= image->width)
                continue;
            const uint8_t* texel = block.texels[t * bw + s];
            uint8_t* out = row + static_cast<size_t>(x) * 4;
            // Selectors 0 to 3 copy that channel of the texel, 5 writes 255 and other values write
            // 0.
            for (int c = 0; c < 4; ++c)
                out[c] = order[c] < 4 ? texel[order[c]] : (order[c] == 5 ? 255 : 0);
        }
    }
}

// Replaces the hook used by the whole codec; null switches reporting off.
void SetInternalErrorHook(InternalErrorHook hook)
{
    g_InternalErrorHook = hook;
}
} // namespace astc
