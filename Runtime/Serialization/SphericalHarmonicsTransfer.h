#pragma once
// The stored form of SphericalHarmonicsL2: 27 floats named "sh[ 0]" to "sh[26]" (the index padded
// to two characters with a space), the last field's node carrying meta flag 0x4. Ambient probes and
// baked light probes are stored so.
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

constexpr uint32_t kSphericalHarmonicsLastFieldMetaFlag = 0x4;

// "sh[ 5]", "sh[15]": the field names, index by index.
inline const char* SphericalHarmonicsFieldName(int index)
{
    static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                           "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                           "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                           "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    return kNames[index];
}

template <> struct ExternalTransfer<SphericalHarmonicsL2>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <typename TF> static void Transfer(SphericalHarmonicsL2& s, TF& t)
    {
        for (int i = 0; i < 26; ++i)
            t.Transfer(s.sh[i], SphericalHarmonicsFieldName(i));
        t.Transfer(s.sh[26], SphericalHarmonicsFieldName(26), kSphericalHarmonicsLastFieldMetaFlag);
    }
};
