#pragma once
// State and flags shared by every transfer kind. A class's one Transfer routine is a template
// instantiated for each kind; the kind decides what a field transfer does.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kReadWriteFromSerializedFile = 0x1,
    // Readers keep the CPU pixels of textures that are not readable.
    kKeepTexturePixelData = 0x4,
    kIgnoreMarkedNodeIndices = 0x20,
    // Serialization callbacks of script instances (before writing, after reading) do not run.
    kSkipSerializationCallbacks = 0x80,
    kSwapEndianess = 0x200,
    kGenerateTypeTreeForComparison = 0x2000,
    kDontTransferComponentGameObject = 0x4000,
    kLoadForPersistentManager = 0x800000,
    kIsBuiltinResourcesFile = 0x1000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kNotEditableMetaFlag = 0x1,
    kStrongPPtrMetaFlag = 0x40,
    kIgnoreIndexMetaFlag = 0x1000,
    kAlignBytesFlag = 0x4000,
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kVectorNodeMetaFlag = 0x200000,
};

class VersionTolerantReader;
// Converts a stored value of another basic type into `data` (registered per type-name pair).
typedef bool (*ConversionFunction)(void* data, VersionTolerantReader& reader);

class TransferBase
{
  public:
    explicit TransferBase(uint32_t flags = 0, MemLabel label = kMemDefault)
        : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label)
    {
    }

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    MemLabel GetMemoryLabel() const { return m_MemLabel; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }

    // Kind queries; each kind overrides the ones that are true for it (static dispatch).
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsVersionTolerant() { return false; }

    // Stream kinds only ever see data of the current layout.
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    // Adds meta flags to the node being described (type trees only).
    void AddMetaFlag(uint32_t) {}

  protected:
    uint32_t m_Flags;
    void* m_UserData;
    MemLabel m_MemLabel;
};
