#pragma once
// Stored form of "Gradient" (version 2), shared by engine fields and script fields: the eight keys
// as four floats each, the colour and alpha times, the mode, the two key counts, then alignment.
// Version 1 stored the keys as packed 8-bit colours (read as byte / 255). Every read repairs the
// counts: above 8 is 8 (outside data), below 2 is two keys of key 0's value at times 0 and 65535.
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>

// A colour as stored in gradients and script fields: four floats, each field marked not editable.
struct StoredColorRGBA
{
    float r, g, b, a;
};
template <> struct ExternalTransfer<StoredColorRGBA>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <typename TF> static void Transfer(StoredColorRGBA& c, TF& t)
    {
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(c.r, "r", kNotEditableMetaFlag);
        t.Transfer(c.g, "g", kNotEditableMetaFlag);
        t.Transfer(c.b, "b", kNotEditableMetaFlag);
        t.Transfer(c.a, "a", kNotEditableMetaFlag);
    }
};

template <> struct ExternalTransfer<Gradient>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Gradient"; }
    template <typename TF> static void Transfer(Gradient& g, TF& t)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                   "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3",
                                                   "atime4", "atime5", "atime6", "atime7"};
        t.SetVersion(2);
        bool packedKeys = false;
        if constexpr (TF::IsVersionTolerant())
            packedKeys = t.IsVersionSmallerOrEqual(1);
        for (int i = 0; i < 8; ++i)
        {
            if (packedKeys)
            {
                ColorRGBA32 packed(static_cast<uint8_t>(g.keys[i].r * 255.0f + 0.5f),
                                   static_cast<uint8_t>(g.keys[i].g * 255.0f + 0.5f),
                                   static_cast<uint8_t>(g.keys[i].b * 255.0f + 0.5f),
                                   static_cast<uint8_t>(g.keys[i].a * 255.0f + 0.5f));
                t.Transfer(packed, kKeys[i], kNotEditableMetaFlag);
                g.keys[i] = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
                continue;
            }
            // Through a copy: the key type is not a stored record of its own.
            StoredColorRGBA key{g.keys[i].r, g.keys[i].g, g.keys[i].b, g.keys[i].a};
            t.Transfer(key, kKeys[i], kNotEditableMetaFlag);
            g.keys[i] = ColorRGBAf(key.r, key.g, key.b, key.a);
        }
        for (int i = 0; i < 8; ++i)
            t.Transfer(g.colorTimes[i], kColorTimes[i], kNotEditableMetaFlag);
        for (int i = 0; i < 8; ++i)
            t.Transfer(g.alphaTimes[i], kAlphaTimes[i], kNotEditableMetaFlag);
        int32_t mode = g.mode;
        t.Transfer(mode, "m_Mode", kNotEditableMetaFlag);
        t.Transfer(g.numColorKeys, "m_NumColorKeys", kNotEditableMetaFlag);
        t.Transfer(g.numAlphaKeys, "m_NumAlphaKeys", kNotEditableMetaFlag);
        t.Align();
        if constexpr (TF::IsReading())
        {
            g.mode = mode;
            g.numColorKeys = static_cast<uint8_t>(g.numColorKeys > 8 ? 8 : g.numColorKeys);
            g.numAlphaKeys = static_cast<uint8_t>(g.numAlphaKeys > 8 ? 8 : g.numAlphaKeys);
            g.EnsureTwoColorKeys();
            g.EnsureTwoAlphaKeys();
        }
    }
};
