#pragma once
// The inputs of a procedural material as stored and used at run time: the value (four floats or a
// texture), the kit's type code and index, bounds, enumeration choices and the outputs an input
// affects. Every reader marks a loaded input changed so it is pushed at the next generation.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

class Texture2D;

// A set of UIDs is stored as an array of its values in ascending order under the type "set";
// reading inserts them (repeats collapse).
template <> struct ExternalTransfer<std::set<uint32_t>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "set"; }
    template <typename TF> static void Transfer(std::set<uint32_t>& set, TF& transfer)
    {
        std::vector<uint32_t> values(set.begin(), set.end());
        transfer.TransferSTLStyleArray(values, 0);
        if constexpr (TF::IsReading())
        {
            set.clear();
            set.insert(values.begin(), values.end());
        }
    }
};

enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNeverHint = 0x1,
    kSubstanceInputValueSet = 0x2,
    kSubstanceInputPushHint = 0x4,
    kSubstanceInputChanged = 0x8,
    kSubstanceInputClamped = 0x10,
};

// Kit types 4 and 8-10 hold integers.
inline bool IsIntegerKitType(int32_t type)
{
    return type == 4 || type == 8 || type == 9 || type == 10;
}
// Truncation toward zero saturated to the int32 range (NaN gives 0).
inline int32_t TruncateToInt32(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

// Kit type codes past the last known one load as this (unsupported) code.
constexpr int32_t kSubstanceInternalTypeUnsupported = 6;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    core::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    core::string name;
    core::string label;
    core::string group;
    core::string visibleIf;
    int32_t type = 1; // 7 an enumeration, 8 a texture
    SubstanceValue value;
    int32_t internalType = 0; // the kit type code, 0..10
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0; // the package UID
    uint32_t linkedIdentifier = 0;   // not stored: the UID after linking
    std::vector<core::string> componentLabels;
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputChanged;
    std::set<uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(visibleIf, "visibleIf");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        if constexpr (TransferFunction::IsReading())
        {
            flags = (flags & ~uint32_t(kSubstanceInputPushHint)) | kSubstanceInputChanged;
            // The component table has the codes 0..10 only.
            if (internalType < 0 || internalType > 10)
                internalType = kSubstanceInternalTypeUnsupported;
        }
    }
    // Components of the kit type's value; 0 for image, string and font (and unknown codes).
    int GetComponentCount() const;
    bool IsFixedForLink() const { return name == "$outputsize" || name == "$randomseed"; }
};
