/*
 * Stores short strings either as pointers into one constant block of built-in names or as
 * reference-counted heap copies. A hash pool over the block, fronted by a bit filter, tells
 * whether a text is built in. InternedString asks it on creation, so built-in names keep no heap
 * copy and need no counting. The other methods use IsCommonString to tell the two kinds apart
 * before touching a count.
 */
#include "Runtime/Core/Strings/CommonString.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/StaticInitializer.h"

#include <cstring>

namespace
{
struct PoolEntry
{
    // The full hash is kept so that a lookup can skip strcmp for other names in the same bucket.
    uint32_t hash;
    const char* name;
};

// One bit per (length, first character) pair some built-in name has: most other names (object
// names read from files) are turned away by it before they are hashed.
constexpr uint32_t kFilterBits = 4096;
// For "int", 3 * 131 + 105 gives bit 498, which is bit 50 of filter word 7. Different pairs can
// share a bit, so a set bit means only "maybe", while a clear bit is a sure no.
inline uint32_t FilterBit(size_t length, char first)
{
    return static_cast<uint32_t>(length * 131 + static_cast<unsigned char>(first)) % kFilterBits;
}

struct CommonStringPool
{
    MemLabel label;
    uint64_t filter[kFilterBits / 64] = {};
    dynamic_array<PoolEntry, 8> buckets[kCommonStringBucketCount];

    CommonStringPool() : label(kMemString)
    {
        for (auto& b : buckets)
            b.set_memory_label(kMemString);
    }
};

CommonStringPool* s_CommonStringPool = nullptr;

void CreateCommonStringPoolStatic(void*)
{
    CreateCommonStringPool();
}
void DestroyCommonStringPoolStatic(void*)
{
    DestroyCommonStringPool();
}
StaticInitRegistrar s_CommonStringPoolInit(CreateCommonStringPoolStatic, DestroyCommonStringPoolStatic, 0);

// Covers lookups made before the static initialisers have run. The local static creates the pool
// at most once, so after a later destroy this can return null and callers must handle that.
CommonStringPool* GetPool()
{
    if (s_CommonStringPool == nullptr)
    {
        static const bool s_Created = (CreateCommonStringPool(), true);
        (void)s_Created;
    }
    return s_CommonStringPool;
}

// False when no built-in name has this length and first character (a bit per pair).
bool MayBeCommonString(size_t length, char first)
{
    const CommonStringPool* pool = GetPool();
    // Without a pool nothing can be ruled out, so the caller goes on to the full lookup.
    if (pool == nullptr)
        return true;
    const uint32_t bit = FilterBit(length, first);
    return (pool->filter[bit / 64] >> (bit % 64) & 1) != 0;
}

const char* FindInBlockLinear(const char* name)
{
    // The names lie back to back, each with its terminator, so length plus one steps to the next.
    for (const char* p = kCommonStringBegin; p < kCommonStringEnd; p += strlen(p) + 1)
        if (strcmp(p, name) == 0)
            return p;
    return nullptr;
}
} // namespace

void CreateCommonStringPool()
{
    // Both the static initialiser and GetPool may call this; the second call keeps the existing
    // pool.
    if (s_CommonStringPool != nullptr)
        return;
    CommonStringPool* pool = TARVO_NEW(CommonStringPool, kMemString)();
    for (const char* p = kCommonStringBegin; p < kCommonStringEnd; p += strlen(p) + 1)
    {
        const uint32_t hash = HashStringFNV1a(p);
        pool->buckets[hash % kCommonStringBucketCount].push_back(PoolEntry{hash, p});
        const uint32_t bit = FilterBit(strlen(p), p[0]);
        pool->filter[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    for (auto& b : pool->buckets)
        b.shrink_to_fit();
    // Set only once the buckets and filter are filled, so GetPool does not return a half-built
    // pool.
    s_CommonStringPool = pool;
}

void DestroyCommonStringPool()
{
    // Names already handed out stay valid, because entries point into the constant block and the
    // pool owns no text.
    TARVO_DELETE(s_CommonStringPool, kMemString);
    s_CommonStringPool = nullptr;
}

const char* FindCommonString(const char* name)
{
    if (name == nullptr || IsCommonString(name))
        return name;
    const CommonStringPool* pool = GetPool();
    if (pool == nullptr)
        return FindInBlockLinear(name);
    if (!MayBeCommonString(strlen(name), name[0]))
        return nullptr;
    const uint32_t hash = HashStringFNV1a(name);
    for (const PoolEntry& e : pool->buckets[hash % kCommonStringBucketCount])
        if (e.hash == hash && strcmp(e.name, name) == 0)
            return e.name;
    return nullptr;
}

namespace
{
// Sits directly in front of the characters, while m_Text points past it. The label is stored so
// that whichever string drops the last reference can free the block correctly.
struct HeapHeader
{
    uint32_t count;
    MemLabel label;
};

// Valid only for heap text. A built-in name has no header, so callers test IsCommonString first.
inline HeapHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<HeapHeader*>(const_cast<char*>(text) - sizeof(HeapHeader));
}

// A counted copy of `length` characters on the heap, terminated.
char* NewHeapText(const char* text, size_t length, MemLabel label)
{
    char* block = static_cast<char*>(
        MallocWithLabel(length + 1 + sizeof(HeapHeader), 16, label, kAllocateOptionNone, "", __LINE__));
    HeapHeader* header = reinterpret_cast<HeapHeader*>(block);
    header->count = 1;
    header->label = label;
    char* copy = block + sizeof(HeapHeader);
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}
} // namespace

// The old value is released before text is read, so text must not point into this string's own
// heap copy.
void InternedString::Create(const char* text, MemLabel label)
{
    Release();
    if (text == nullptr)
        return;
    if (const char* builtin = FindCommonString(text))
    {
        m_Text = builtin;
        return;
    }
    m_Text = NewHeapText(text, strlen(text), label);
}

void InternedString::Create(const char* text, size_t length, MemLabel label)
{
    Release();
    if (text == nullptr)
        return;
    // Lets the input lack a terminator and stops early at one: "abc" with length 10 is stored as 3
    // characters.
    length = strnlen(text, length);
    char* copy = NewHeapText(text, length, label);
    // A built-in name is looked up on the terminated copy.
    if (MayBeCommonString(length, length != 0 ? text[0] : '\0'))
    {
        if (const char* builtin = FindCommonString(copy))
        {
            // Nobody else has seen this copy yet, so it is freed directly without going through
            // the count.
            FreeWithLabel(HeaderOf(copy), label);
            m_Text = builtin;
            return;
        }
    }
    m_Text = copy;
}

void InternedString::Assign(const InternedString& other)
{
    const char* text = other.m_Text;
    // The new reference is taken before the old one is dropped. On self-assignment a count of 1
    // goes to 2 and back to 1; the other order would free the text first.
    if (text != nullptr && !IsCommonString(text))
        __atomic_add_fetch(&HeaderOf(text)->count, 1, __ATOMIC_SEQ_CST);
    Release();
    m_Text = text;
}

void InternedString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    HeapHeader* header = HeaderOf(text);
    // The atomic decrement gives zero to exactly one caller, so strings sharing a text across
    // threads free it once.
    if (__atomic_sub_fetch(&header->count, 1, __ATOMIC_SEQ_CST) == 0)
        FreeWithLabel(header, header->label);
}

void InternedString::InitEmpty()
{
    Release();
    m_Text = kCommonStringEmpty;
}

// Zero means null or built-in text, which is not counted; heap text held here reports at least 1.
uint32_t InternedString::GetRefCount() const
{
    if (m_Text == nullptr || IsCommonString(m_Text))
        return 0;
    return __atomic_load_n(&HeaderOf(m_Text)->count, __ATOMIC_SEQ_CST);
}
