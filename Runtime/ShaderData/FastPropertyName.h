#pragma once
// Shader property names as one 32-bit ID. The top two bits say what the ID is: 00 an interned
// name (its position in the process-wide registry), 01 a built-in vector parameter, 10 a built-in
// matrix parameter, 11 a built-in texture name. -1 is the unset name "<noninit>". Interned IDs
// depend on the order names are first seen, so files store names, never IDs.
#include <cstdint>

enum : uint32_t
{
    kFastPropertyBuiltinVector = 0x40000000u,
    kFastPropertyBuiltinMatrix = 0x80000000u,
    kFastPropertyBuiltinTexture = 0xC0000000u,
    kFastPropertyTypeMask = 0xC0000000u,
    kFastPropertyIndexMask = 0x3FFFFFFFu,
};

struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Same name, same ID, from any thread. Case-sensitive; "<noninit>" gives -1.
    void Init(const char* name);
    // Never null: the registry's or the built-in table's text, "<noninit>" for -1 or an unknown ID.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyTypeMask) != 0; }
    bool IsBuiltinVector() const
    {
        return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyTypeMask) == kFastPropertyBuiltinVector;
    }
    bool IsBuiltinMatrix() const
    {
        return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyTypeMask) == kFastPropertyBuiltinMatrix;
    }
    bool IsBuiltinTexture() const
    {
        return index != -1 && (static_cast<uint32_t>(index) & kFastPropertyTypeMask) == kFastPropertyBuiltinTexture;
    }
    int BuiltinIndex() const { return static_cast<int>(static_cast<uint32_t>(index) & kFastPropertyIndexMask); }

    // CRC-32 of the name's bytes masked to 28 bits (animated properties bind by it).
    static uint32_t GetNameHash(const char* name);
    // The ID of an initialised name with that hash (last in strcmp order on collisions), else -1.
    void InitFromNameHash(uint32_t hash);

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }
};

int32_t PropertyIDFromName(const char* name);

// The number of interned (non built-in) names; tests and diagnostics.
uint32_t GetInternedPropertyNameCount();
