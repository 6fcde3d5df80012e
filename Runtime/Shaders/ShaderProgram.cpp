/*
 * Holds shader variants, creates their GPU programs on first use and finds the best variant for a
 * set of keywords. Program::GetSubProgram looks in its VariantCache, then scores the variants, has
 * the chosen SubProgram create its GPU program, and caches the answer unless the device does not
 * support it. m_Lock guards the list of unsupported keyword sets and m_CacheLock the cache, while
 * one global mutex serializes GPU program creation. The cache holds plain pointers owned by the
 * Program, so it has to be cleared before variants are destroyed.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <climits>
#include <cstring>
#include <mutex>

namespace Pallastre
{
namespace
{
const uint32_t kVariantHashSeed = 0x8F37154Bu;
// Must be a power of two, because m_Mask is the bucket count minus 1 and is used to wrap indices.
const size_t kMinVariantBuckets = 32;

// One lock for every first creation: rare, and it keeps the code alive until the winner is stored.
std::mutex g_GpuProgramCreation;

// A key with all 256 bits set marks a free bucket.
bool IsEmptyKey(const ShaderKeywordSet& key)
{
    return (key.words[0] & key.words[1] & key.words[2] & key.words[3]) == ~uint64_t(0);
}

// Without a real renderer a program reported as unsupported says nothing about the variant, so
// callers keep it.
bool RunsOnNullDevice()
{
    return !IsGfxDeviceCreated() || GetGfxDevice().GetRenderer() == kGfxRendererNone;
}

bool ListHas(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keywords)
{
    for (const ShaderKeywordSet& s : list)
        if (s == keywords)
            return true;
    return false;
}

void DeleteSubProgramObject(SubProgram* subProgram)
{
    TARVO_DELETE(subProgram, kMemShader);
}
} // namespace

SubProgram::SubProgram(const char* shaderName, int32_t gpuProgramType, const uint8_t* code, size_t codeLength,
                       const ShaderKeywordSet& keywords, dynamic_array<int32_t>* passReferences)
    : m_Parameters(TARVO_NEW(GpuProgramParameters, kMemGfxDevice)()), m_Keywords(keywords),
      m_GpuProgramType(gpuProgramType), m_ProgramName(shaderName != nullptr ? shaderName : ""),
      m_PassReferences(passReferences)
{
    for (int32_t& slot : m_ChannelMap)
        slot = -1;
    // Kept with a terminator: the device takes program text as a C string.
    m_ProgramCode.resize_uninitialized(codeLength + 1);
    // The guard allows code to be null when the length is 0.
    if (codeLength != 0)
        memcpy(m_ProgramCode.data(), code, codeLength);
    m_ProgramCode[codeLength] = 0;
}

SubProgram::~SubProgram()
{
    // Programs go back through the device while there is one; after that they are deleted
    // directly.
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr))
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().DestroyGpuProgram(program);
        else
            TARVO_DELETE(program, kMemGfxDevice);
    }
    TARVO_DELETE(m_Parameters, kMemGfxDevice);
}

// Safe to call repeatedly and from several threads: the first load is the fast path, the second,
// under the mutex, catches a creation that finished while this call waited. If the device returns
// null nothing is published and the code is kept, so a later call tries again.
GpuProgram* SubProgram::CreateGpuProgram()
{
    if (GpuProgram* existing = m_GpuProgram.load(std::memory_order_acquire))
        return existing;
    if (!IsGfxDeviceCreated())
        return nullptr;
    std::lock_guard<std::mutex> guard(g_GpuProgramCreation);
    if (GpuProgram* existing = m_GpuProgram.load(std::memory_order_relaxed))
        return existing;
    GfxDevice& device = GetGfxDevice();
    GpuProgramOutput output;
    output.shaderName = m_ProgramName.c_str();
    output.usedNames = m_PassReferences;
    // The code without the terminator kept after it.
    output.sourceSize = m_ProgramCode.empty() ? 0 : m_ProgramCode.size() - 1;
    output.channelMap = m_ChannelMap;
    output.givenParameters = m_Parameters;
    const char* source = m_ProgramCode.empty() ? "" : reinterpret_cast<const char*>(m_ProgramCode.data());
    GpuProgram* program = device.CreateGpuProgram(m_GpuProgramType, source, &output);
    if (program == nullptr)
    {
        if (output.parameters != nullptr)
            TARVO_DELETE(output.parameters, kMemGfxDevice);
        return nullptr;
    }
    if (program->IsSupported())
        device.SetGpuProgramName(program, m_ProgramName.c_str());
    // Parameters from the device replace the loader's and become owned here, so they must be a
    // separate object from the ones given. References to the old object end at this point.
    if (output.parameters != nullptr)
    {
        TARVO_DELETE(m_Parameters, kMemGfxDevice);
        m_Parameters = output.parameters;
    }
    // A mask of 0 means the device reported none, and the loader's mask stays.
    if (output.channelMask != 0)
        m_SourceChannelMask = static_cast<int32_t>(output.channelMask);
    // Published last: whoever sees the program sees its parameters and channels.
    m_GpuProgram.store(program, std::memory_order_release);
    m_ProgramCode.clear_dealloc();
    m_ProgramName.clear();
    m_ProgramName.shrink_to_fit();
    return program;
}

// A program that has not been created yet does not count as unsupported.
bool SubProgram::IsGpuProgramUnsupported() const
{
    const GpuProgram* program = GetGpuProgram();
    return program != nullptr && !program->IsSupported();
}

VariantCache::VariantCache()
{
    Allocate(kMinVariantBuckets);
}

VariantCache::~VariantCache()
{
    // Frees the buckets alone; the variants in them belong to the Program.
    TARVO_FREE(kMemSTL, m_Buckets);
}

uint32_t VariantCache::Hash(const ShaderKeywordSet& key)
{
    return HashXXH32(key.words, sizeof(key.words), kVariantHashSeed);
}

// Overwrites m_Buckets without freeing it, so callers first free the old table or keep a pointer
// to it.
void VariantCache::Allocate(size_t buckets)
{
    m_Buckets = static_cast<Entry*>(TARVO_MALLOC(kMemSTL, buckets * sizeof(Entry)));
    for (size_t i = 0; i < buckets; ++i)
    {
        Entry& e = m_Buckets[i];
        e.key.words[0] = e.key.words[1] = e.key.words[2] = e.key.words[3] = ~uint64_t(0);
        e.hash = 0;
        e.value = nullptr;
    }
    m_Mask = buckets - 1;
    m_Count = 0;
}

// The step grows by one each time: from 30 in a table of 32 the probes go to 31, 1 and 4. With a
// power-of-two size this reaches every bucket, and the search ends because Insert keeps at least
// half of them free. True with a null value is a valid answer: no variant fits.
bool VariantCache::Find(const ShaderKeywordSet& key, uint32_t hash, SubProgram*& value) const
{
    size_t index = hash & m_Mask;
    for (size_t step = 1;; ++step)
    {
        const Entry& e = m_Buckets[index];
        if (e.hash == hash && e.key == key && !IsEmptyKey(key))
        {
            value = e.value;
            return true;
        }
        if (IsEmptyKey(e.key))
            return false;
        index = (index + step) & m_Mask;
    }
}

void VariantCache::Insert(const ShaderKeywordSet& key, uint32_t hash, SubProgram* value)
{
    // The empty marker cannot be stored; such a request is simply never cached.
    if (IsEmptyKey(key))
        return;
    // At most half the buckets are used: 32 hold 16 entries, and the next insert doubles the table
    // to 64. The stored hashes are reused, and the nested inserts cannot grow it again.
    if ((m_Count + 1) * 2 > m_Mask + 1)
    {
        Entry* old = m_Buckets;
        const size_t oldCount = m_Mask + 1;
        Allocate(oldCount * 2);
        for (size_t i = 0; i < oldCount; ++i)
            if (!IsEmptyKey(old[i].key))
                Insert(old[i].key, old[i].hash, old[i].value);
        TARVO_FREE(kMemSTL, old);
    }
    size_t index = hash & m_Mask;
    for (size_t step = 1;; ++step)
    {
        Entry& e = m_Buckets[index];
        if (IsEmptyKey(e.key))
        {
            e.key = key;
            e.hash = hash;
            e.value = value;
            ++m_Count;
            return;
        }
        // Two threads can miss on the same key and both insert it; the second overwrites and the
        // count stays right.
        if (e.hash == hash && e.key == key)
        {
            e.value = value;
            return;
        }
        index = (index + step) & m_Mask;
    }
}

void VariantCache::Clear()
{
    TARVO_FREE(kMemSTL, m_Buckets);
    Allocate(kMinVariantBuckets);
}

Program::Program(int stage, int32_t gpuProgramID, size_t expectedVariants)
    : ThreadSharedObject(1), m_GpuProgramID(gpuProgramID), m_Stage(stage)
{
    m_SubPrograms.reserve(expectedVariants);
    m_KeywordSets.reserve(expectedVariants);
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        DestroySubProgram(subProgram);
}

// Takes ownership. A variant without a GPU program yet is kept, as its support is still unknown; a
// rejected one leaves its keywords behind and is destroyed.
void Program::AddSubProgram(SubProgram* subProgram)
{
    m_HasSubPrograms = true;
    if (subProgram->GetGpuProgram() == nullptr || !subProgram->IsGpuProgramUnsupported() || RunsOnNullDevice())
    {
        m_SubPrograms.push_back(subProgram);
        m_KeywordSets.push_back(subProgram->GetKeywords());
        return;
    }
    AddUnsupportedKeywords(subProgram->GetKeywords());
    DestroySubProgram(subProgram);
}

// Takes no lock itself, because FindBestSubProgram and AddUnsupportedLocked call it with m_Lock
// held.
bool Program::IsUnsupported(const ShaderKeywordSet& keywords) const
{
    return ListHas(m_Unsupported, keywords);
}

void Program::AddUnsupportedLocked(const ShaderKeywordSet& keywords)
{
    if (!IsUnsupported(keywords))
        m_Unsupported.push_back(keywords);
}

void Program::AddUnsupportedKeywords(const ShaderKeywordSet& keywords)
{
    ReadWriteLock::AutoWriteLock write(m_Lock);
    AddUnsupportedLocked(keywords);
}

// Appends to out without clearing it, so the sets of several programs can be gathered in one list.
void Program::CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadWriteLock::AutoReadLock read(m_Lock);
    for (const ShaderKeywordSet& s : m_Unsupported)
        out.push_back(s);
}

int Program::FindBestSubProgram(const ShaderKeywordSet& keywords)
{
    ReadWriteLock::AutoReadLock read(m_Lock);
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_KeywordSets.size(); ++i)
    {
        const ShaderKeywordSet& v = m_KeywordSets[i];
        int matched = 0, extra = 0;
        for (int w = 0; w < 4; ++w)
        {
            matched += __builtin_popcountll(v.words[w] & keywords.words[w]);
            extra += __builtin_popcountll(v.words[w] & ~keywords.words[w]);
        }
        // A keyword the variant has but the request lacks costs as much as 16 matches gain. For a
        // request of A, B and C, a variant with A and B scores 2, one with none scores 0 and one
        // with A and D scores -15. On a tie the earlier variant stays.
        const int score = matched - 16 * extra;
        if (score > bestScore && !IsUnsupported(v))
        {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

// Null with a usable status means no variant fits. With kStatusUnsupported the chosen variant is
// returned but not cached, and fallbackKeywords, if given, receives its keywords.
SubProgram* Program::GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* fallbackKeywords, int& status)
{
    status = kStatusUsable;
    if (m_SubPrograms.empty() && m_GpuProgramID == -1)
        return nullptr;
    const uint32_t hash = VariantCache::Hash(keywords);
    {
        ReadWriteLock::AutoReadLock read(m_CacheLock);
        SubProgram* cached;
        if (m_Cache.Find(keywords, hash, cached))
            return cached;
    }
    const int index = FindBestSubProgram(keywords);
    SubProgram* chosen = index >= 0 ? m_SubPrograms[static_cast<size_t>(index)] : nullptr;
    if (chosen != nullptr)
    {
        chosen->CreateGpuProgram();
        if (chosen->IsGpuProgramUnsupported() && !RunsOnNullDevice())
        {
            ReadWriteLock::AutoWriteLock write(m_Lock);
            AddUnsupportedLocked(keywords);
            if (fallbackKeywords != nullptr)
            {
                // The search tests the variants' own sets, so recording this one is what makes the
                // next search pass over the variant.
                AddUnsupportedLocked(chosen->GetKeywords());
                *fallbackKeywords = chosen->GetKeywords();
            }
            status = kStatusUnsupported;
            return chosen;
        }
    }
    ReadWriteLock::AutoWriteLock write(m_CacheLock);
    // Null is cached too, which spares later requests a search that finds nothing.
    m_Cache.Insert(keywords, hash, chosen);
    return chosen;
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const
{
    for (const ShaderKeywordSet& s : m_KeywordSets)
        if (ListHas(sets, s))
            return true;
    return false;
}

void Program::RemoveSubPrograms(const dynamic_array<ShaderKeywordSet>& sets)
{
    AdvanceVariantGeneration();
    {
        ReadWriteLock::AutoWriteLock write(m_CacheLock);
        // Has to happen before the variants are destroyed, or a lookup could return a dangling
        // pointer.
        m_Cache.Clear();
    }
    for (const ShaderKeywordSet& set : sets)
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (m_KeywordSets[i] != set)
            {
                ++i;
                continue;
            }
            // The last variant fills the gap, and i stays put so that the moved one is tested too.
            // Both arrays change alike because an index must name the same variant in each.
            DestroySubProgram(m_SubPrograms[i]);
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
}

size_t Program::GetCachedVariantCount() const
{
    ReadWriteLock::AutoReadLock read(m_CacheLock);
    return m_Cache.GetCount();
}

void DestroySubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        DeleteSubProgramObject(subProgram);
}

// DeleteSubProgramObject is local to this file, so registering it is how code elsewhere gets to
// call it.
void InstallSubProgramDeleter()
{
    SetSubProgramDeleter(&DeleteSubProgramObject);
}

void AdvanceVariantGeneration()
{
    // Atomic, so removals running at the same time in different programs are each counted.
    g_VariantGeneration.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace Pallastre
