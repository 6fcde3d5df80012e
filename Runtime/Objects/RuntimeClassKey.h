#pragma once
// A reference to a class record stored as its persistent class ID ("Type*", 4 bytes).
#include "Runtime/Serialization/SerializeTraits.h"

#include <cstdint>

struct TypeRecord;

// A class in memory (a class-ID field, a key of the build's class hashes), its persistent class ID when stored
// ("Type*", 4 bytes). Unknown IDs resolve to placeholder records, -1 to null.
struct RuntimeClassKey
{
    const TypeRecord* type = nullptr;
    bool operator==(const RuntimeClassKey& o) const { return type == o.type; }
};
int32_t RuntimeClassKeyToID(const RuntimeClassKey& key);
RuntimeClassKey RuntimeClassKeyFromID(int32_t persistentTypeID);

template <> struct ExternalTransfer<RuntimeClassKey>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Type*"; }
    template <typename TF> static void Transfer(RuntimeClassKey& key, TF& t)
    {
        int32_t id = RuntimeClassKeyToID(key);
        t.TransferBasicData(id);
        if constexpr (TF::IsReading())
            key = RuntimeClassKeyFromID(id);
    }
};
