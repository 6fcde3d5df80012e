#pragma once
// The compiled variants of one pass stage. A request with the current keyword set scores every
// variant (matched keywords count 1, extra ones -16), remembers the answer in a hash cache, and
// keeps the keyword sets whose GPU programs the device refused so that they are never picked again.
// GPU programs are created through the device on first use; the code is freed once they exist.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <atomic>
#include <cstdint>

namespace Pallastre
{
enum
{
    kVertexChannelCount = 8,
};

class SubProgram
{
  public:
    // `code` is the program text or bytes (copied); `passReferences` (may be null) collects the
    // property names the device reports the program uses.
    SubProgram(const char* shaderName, int32_t gpuProgramType, const uint8_t* code, size_t codeLength,
               const ShaderKeywordSet& keywords, dynamic_array<int32_t>* passReferences);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the device program once; any thread. Null when the device makes none.
    GpuProgram* CreateGpuProgram();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // The program exists and the device reports it unsupported.
    bool IsGpuProgramUnsupported() const;

    // The parameter lists: built from the stored record, replaced by the device's after creation.
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const GpuProgramParameters* GetParametersPtr() const { return m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetGpuProgramType() const { return m_GpuProgramType; }
    int32_t GetSourceChannelMask() const { return m_SourceChannelMask; }
    void SetSourceChannelMask(int32_t mask) { m_SourceChannelMask = mask; }
    int32_t* GetChannelMap() { return m_ChannelMap; }
    const char* GetProgramName() const { return m_ProgramName.c_str(); }
    bool HasProgramCode() const { return !m_ProgramCode.empty(); }

  private:
    GpuProgramParameters* m_Parameters;
    int32_t m_SourceChannelMask = 0;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    int32_t m_ChannelMap[kVertexChannelCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_GpuProgramType;
    dynamic_array<uint8_t> m_ProgramCode{kMemShader};
    core::string m_ProgramName;
    dynamic_array<int32_t>* m_PassReferences;
};

// Open-addressing map from keyword set to variant (null allowed): 48-byte entries of the key, its
// XXH32 and the value; the all-ones key marks an empty bucket. Power-of-two bucket counts from 32,
// probing with growing steps (1, 2, 3, ...); grows before it would be more than half full.
class VariantCache
{
  public:
    VariantCache();
    ~VariantCache();
    VariantCache(const VariantCache&) = delete;
    VariantCache& operator=(const VariantCache&) = delete;

    static uint32_t Hash(const ShaderKeywordSet& key);
    // True with the cached value when the key is present.
    bool Find(const ShaderKeywordSet& key, uint32_t hash, SubProgram*& value) const;
    void Insert(const ShaderKeywordSet& key, uint32_t hash, SubProgram* value);
    void Clear();
    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_Mask + 1; }

  private:
    struct Entry
    {
        ShaderKeywordSet key;
        uint32_t hash;
        SubProgram* value;
    };
    static_assert(sizeof(Entry) == 48, "cache entries are 48 bytes");
    void Allocate(size_t buckets);
    Entry* m_Buckets = nullptr;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};

class Program : public ThreadSharedObject
{
  public:
    Program(int stage, int32_t gpuProgramID, size_t expectedVariants);
    ~Program() override;

    enum
    {
        kStatusUsable = 0,
        kStatusUnsupported = 2,
    };

    // Keeps a variant whose GPU program is not known to fail; a refused one only adds its keyword
    // set to the unsupported list and is destroyed.
    void AddSubProgram(SubProgram* subProgram);
    // The best variant for `keywords` (cached). When its GPU program turns out unsupported the
    // status is 2, the requested set (and the variant's own set, copied into `fallbackKeywords`
    // when given) become unsupported and nothing is cached.
    SubProgram* GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* fallbackKeywords, int& status);
    // Index of the best-scoring variant not listed unsupported; earlier wins ties; -1 for none.
    int FindBestSubProgram(const ShaderKeywordSet& keywords);
    void AddUnsupportedKeywords(const ShaderKeywordSet& keywords);
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const;
    // Destroys every variant whose keyword set is listed (order not kept), clears the cache and
    // moves the variant generation on.
    void RemoveSubPrograms(const dynamic_array<ShaderKeywordSet>& sets);
    // Copies the unsupported list (under its lock).
    void CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const;

    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgramAt(size_t index) const { return m_SubPrograms[index]; }
    const ShaderKeywordSet& GetKeywordSetAt(size_t index) const { return m_KeywordSets[index]; }
    bool HasSubPrograms() const { return m_HasSubPrograms && !m_SubPrograms.empty(); }
    int GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    size_t GetCachedVariantCount() const;

    bool hasShadowVariants = false;

  private:
    bool IsUnsupported(const ShaderKeywordSet& keywords) const;
    void AddUnsupportedLocked(const ShaderKeywordSet& keywords);

    dynamic_array<SubProgram*> m_SubPrograms{kMemDynamicArray};
    dynamic_array<ShaderKeywordSet> m_KeywordSets{kMemDynamicArray};
    VariantCache m_Cache;
    mutable ReadWriteLock m_CacheLock;
    dynamic_array<ShaderKeywordSet> m_Unsupported{kMemDynamicArray};
    mutable ReadWriteLock m_Lock;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    bool m_HasSubPrograms = false;
};

// Destroys a variant (the device's DestroySubProgram reaches this through the installed deleter).
void DestroySubProgram(SubProgram* subProgram);
// Installs the deleter above in the device layer.
void InstallSubProgramDeleter();
// Moves on whenever a cached variant choice may no longer hold (variants removed, programs
// attached); a remembered selection made in an older generation is not used.
// Inline: every set-pass reads it, and a call would cost the memo's look-up its leaf frame.
inline std::atomic<uint32_t> g_VariantGeneration{0};
inline uint32_t GetVariantGeneration()
{
    return g_VariantGeneration.load(std::memory_order_acquire);
}
void AdvanceVariantGeneration();

} // namespace Pallastre
