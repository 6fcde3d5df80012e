/*
 * Describes how small value types are read and written, one ExternalTransfer specialisation per
 * type. Each gives a stored type name and a Transfer template that visits the fields in stored
 * order; the transfer object passed in decides what a visit does, so one routine serves reading
 * and writing alike. The packed colour and the bit field also adjust the value after its transfer,
 * for byte order and for old data.
 */
#pragma once
// Stored forms of the engine's basic value types: vectors, quaternions, boxes, packed colours,
// bit fields and 128-bit hashes. Field and type names are part of the stored format.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <cstring>

// An unsigned 32-bit mask (layer masks and the like).
struct BitField
{
    uint32_t m_Bits = 0;
};

// Bytes kept outside the object, in the file named by `path`.
template <typename String> struct StreamingInfoOf
{
    // Both are 32 bits wide, so values of 4 GiB or more cannot be expressed.
    uint32_t offset = 0;
    uint32_t size = 0;
    String path;
};

// 16 bytes stored one by one.
struct SerializedHash128
{
    // Single bytes have no byte order, so the hash reads the same from data of either order.
    uint8_t bytes[16] = {};
};

// A 128-bit identity stored as four 32-bit words.
struct SerializedGUID
{
    // Unlike the hash above, each word is subject to byte swapping when the data has the other
    // order.
    uint32_t data[4] = {};
    bool operator==(const SerializedGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
};

template <> struct ExternalTransfer<Vector2f>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Vector2f"; }
    template <typename TF> static void Transfer(Vector2f& v, TF& t)
    {
        // The flag marks the vector's own node and is added before its components are visited.
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
    }
};

template <> struct ExternalTransfer<Vector3f>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Vector3f"; }
    template <typename TF> static void Transfer(Vector3f& v, TF& t)
    {
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
        t.Transfer(v.z, "z");
    }
};

// Shared body for four-component types. The derived specialisations add the type name alone, so a
// vector and a quaternion have the same fields and differ in name.
template <typename V> struct Vector4Transfer
{
    static constexpr bool kEnabled = true;
    template <typename TF> static void Transfer(V& v, TF& t)
    {
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(v.x, "x");
        t.Transfer(v.y, "y");
        t.Transfer(v.z, "z");
        t.Transfer(v.w, "w");
    }
};
template <> struct ExternalTransfer<Vector4f> : Vector4Transfer<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
};
template <> struct ExternalTransfer<Quaternionf> : Vector4Transfer<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
};

template <> struct ExternalTransfer<AABB>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "AABB"; }
    template <typename TF> static void Transfer(AABB& box, TF& t)
    {
        // Accepted by name whatever type the stored vectors have.
        t.Transfer(box.m_Center, "m_Center", 0, 1);
        t.Transfer(box.m_Extent, "m_Extent", 0, 1);
    }
};

// Stored row by row ("e00", "e01", ... "e33": row, then column) although held column-major.
template <> struct ExternalTransfer<Matrix4x4f>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <typename TF> static void Transfer(Matrix4x4f& m, TF& t)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // The loops visit rows first and Get hides the column-major layout. For row 1, column 2
        // the name index is 1 * 4 + 2 = 6, which is "e12".
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                t.Transfer(m.Get(row, column), kNames[row * 4 + column]);
    }
};
template <> struct ExternalTransfer<ColorRGBA32>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <typename TF> static void Transfer(ColorRGBA32& c, TF& t)
    {
        t.SetVersion(2);
        // Going through a byte array fixes r as the first byte in memory on any machine; shifting
        // the channels into a word would make the order depend on the processor.
        const uint8_t out[4] = {c.r, c.g, c.b, c.a};
        uint32_t rgba;
        memcpy(&rgba, out, 4);
        t.Transfer(rgba, "rgba");
        // A swapping reader has already reversed the word. Stored bytes 10 20 30 40 arrive as 40
        // 30 20 10, and the second reversal restores 10 20 30 40, so r is 10 again. Without it red
        // and alpha would change places, and green and blue too.
        if (TF::IsReading())
        {
            // The four bytes keep the order in which they were stored, whatever the byte order.
            if (t.GetFlags() & kSwapEndianess)
                SwapEndianBytes(rgba);
            uint8_t in[4];
            memcpy(in, &rgba, 4);
            c = ColorRGBA32(in[0], in[1], in[2], in[3]);
        }
    }
};

// Four floats; the packed form above shares the type name.
template <> struct ExternalTransfer<ColorRGBAf>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <typename TF> static void Transfer(ColorRGBAf& c, TF& t)
    {
        // The packed form has version 2 and a single "rgba" field; this one sets no version and
        // has four fields, so the type name alone does not tell the two apart.
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(c.r, "r");
        t.Transfer(c.g, "g");
        t.Transfer(c.b, "b");
        t.Transfer(c.a, "a");
    }
};

template <> struct ExternalTransfer<Rectf>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Rectf"; }
    template <typename TF> static void Transfer(Rectf& r, TF& t)
    {
        t.SetVersion(2);
        t.Transfer(r.x, "x");
        t.Transfer(r.y, "y");
        t.Transfer(r.width, "width");
        t.Transfer(r.height, "height");
    }
};

template <> struct ExternalTransfer<SerializedGUID>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "GUID"; }
    template <typename TF> static void Transfer(SerializedGUID& g, TF& t)
    {
        // The brackets are part of each field's name: these are four separate fields, not a stored
        // array with a count.
        t.Transfer(g.data[0], "data[0]");
        t.Transfer(g.data[1], "data[1]");
        t.Transfer(g.data[2], "data[2]");
        t.Transfer(g.data[3], "data[3]");
    }
};

template <> struct ExternalTransfer<BitField>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "BitField"; }
    template <typename TF> static void Transfer(BitField& b, TF& t)
    {
        t.SetVersion(2);
        // The word is transferred first because the upgrade below tests the value just read. An
        // old 0x21 has bit 5 set and becomes 0xFFFF0021; an old 0x01 stays as it is.
        t.Transfer(b.m_Bits, "m_Bits");
        // Version 1 stored "everything" as bit 5 alone.
        if (TF::IsVersionTolerant() && t.IsOldVersion(1) && (b.m_Bits & 0x20))
            b.m_Bits |= 0xFFFF0000u;
    }
};

template <> struct ExternalTransfer<SerializedHash128>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Hash128"; }
    template <typename TF> static void Transfer(SerializedHash128& h, TF& t)
    {
        static const char* const names[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            t.Transfer(h.bytes[i], names[i]);
    }
};

template <typename String> struct ExternalTransfer<StreamingInfoOf<String>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "StreamingInfo"; }
    template <typename TF> static void Transfer(StreamingInfoOf<String>& info, TF& t)
    {
        t.Transfer(info.offset, "offset");
        t.Transfer(info.size, "size");
        t.Transfer(info.path, "path");
    }
};
