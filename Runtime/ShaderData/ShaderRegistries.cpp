// The keyword and tag registries: created by the shader module's start-up (or on first use from
// any thread), destroyed by its clean-up.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderTags.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace
{
// Interns shader keyword and tag texts as small integer IDs, so other code can store and compare
// numbers instead of strings. Both registries share one template; they differ in how texts compare
// and in whether the number of entries is capped. A lookup goes through a lazily created registry,
// which registers its built-in table first, so table order fixes the built-in IDs and new texts
// continue after them. The keyword string functions convert between space-separated text and a set
// of these IDs.
const char* const kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "TARVO_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "TARVO_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

// Lookup ignores ASCII case, so a repeated text takes no new ID: "VERTEX" resolves to 4, the entry
// of "Vertex", and the second "SHADOWCASTER" to 2. "FORWARDBASE" therefore gets 19, right after
// "ALWAYS" at 18, and not its array index. Inserting or reordering entries shifts the IDs that
// follow.
const char* const kBuiltinTagTexts[] = {
    "<invalid>",
    "LIGHTMODE",
    "SHADOWCASTER",
    "SHADOWCOLLECTOR",
    "Vertex",
    "VertexLM",
    "VertexLMRGBM",
    "true",
    "QUEUE",
    "REQUIREOPTIONS",
    "FORCENOSHADOWCASTING",
    "IGNOREPROJECTOR",
    "SHADOWSUPPORT",
    "PASSFLAGS",
    "RenderType",
    "DisableBatching",
    "LodFading",
    "RenderPipeline",
    // Pass types, the values of "LIGHTMODE".
    "ALWAYS",
    "VERTEX",
    "VERTEXLM",
    "VERTEXLMRGBM",
    "FORWARDBASE",
    "FORWARDADD",
    "PREPASSBASE",
    "PREPASSFINAL",
    "SHADOWCASTER",
    "SHADOWCOLLECTOR",
    "DEFERRED",
    "META",
    "MOTIONVECTORS",
    "NEVEREXECUTED",
};

char* CopyRegistryText(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(TARVO_MALLOC_ALIGNED(kMemShader, n, 16));
    memcpy(copy, text, n);
    return copy;
}

// Compares the characters, not the pointers, and is case-sensitive: "Spot" and "SPOT" are two
// keywords.
struct KeywordLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

struct TagLess
{
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            // Unsigned bytes give values above 127 a consistent order; only A to Z are folded.
            const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
            const unsigned char lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
            const unsigned char ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
            if (lx != ly)
                return lx < ly;
            // Reached only when both folded bytes are equal, so a zero here means both texts ended
            // together and neither is less.
            if (x == 0)
                return false;
        }
    }
};

// Name -> ID map with private copies of the texts and a by-ID list; IDs are given in order.
template <typename Less> struct TextRegistry
{
    using Map = std::map<const char*, int32_t, Less, stl_allocator<std::pair<const char* const, int32_t>, kMemShader>>;
    // Keys are the same pointers that byID holds, so each copy is freed once, through byID.
    Map map;
    dynamic_array<const char*> byID = dynamic_array<const char*>(kMemShader);
    ReadWriteLock lock;

    ~TextRegistry()
    {
        for (const char* text : byID)
            TARVO_FREE(kMemShader, const_cast<char*>(text));
    }

    // -1 when the text is new and `limit` texts are registered already.
    int32_t GetID(const char* text, size_t limit)
    {
        {
            // The common case, a known text, needs only the shared lock. The limit is checked
            // after the search, so registered texts are still found when the registry is full.
            ReadWriteLock::AutoReadLock read(lock);
            auto it = map.find(text);
            if (it != map.end())
                return it->second;
            if (byID.size() >= limit)
                return -1;
        }
        // Copied between the two locks, so the allocation does not hold up other threads.
        char* copy = CopyRegistryText(text);
        ReadWriteLock::AutoWriteLock write(lock);
        // Another thread may have registered the same text, or taken the last free place, after
        // the read lock was released. Both checks are repeated here, and the unused copy is freed.
        auto it = map.find(text);
        if (it != map.end())
        {
            TARVO_FREE(kMemShader, copy);
            return it->second;
        }
        if (byID.size() >= limit)
        {
            TARVO_FREE(kMemShader, copy);
            return -1;
        }
        // The ID is the position in byID, which GetName relies on: entries must never be removed
        // or reordered.
        const int32_t id = static_cast<int32_t>(byID.size());
        byID.push_back(copy);
        map.emplace(copy, id);
        return id;
    }

    // The returned pointer outlives the lock, because texts stay in place until the registry is
    // destroyed. Negative or too large IDs give `missing`.
    const char* GetName(int32_t id, const char* missing)
    {
        ReadWriteLock::AutoReadLock read(lock);
        return id >= 0 && static_cast<size_t>(id) < byID.size() ? byID[static_cast<size_t>(id)] : missing;
    }
};

using KeywordRegistry = TextRegistry<KeywordLess>;
using TagRegistry = TextRegistry<TagLess>;

// Created by the module start-up, or on first use from any thread; destroyed by the clean-up.
template <typename R> struct LazyRegistry
{
    std::atomic<R*> registry{nullptr};
    std::mutex creation;

    R& Get(void (*fill)(R&))
    {
        R* r = registry.load(std::memory_order_acquire);
        if (r)
            return *r;
        std::lock_guard<std::mutex> guard(creation);
        // A thread that waited for the mutex may find the registry already made. Relaxed order is
        // enough here, as the mutex synchronises with the creator.
        r = registry.load(std::memory_order_relaxed);
        if (r == nullptr)
        {
            r = TARVO_NEW(R, kMemShader)();
            // Filled before it is published, so no thread sees a registry without its built-in
            // IDs. `fill` must use the reference it is given: calling Get for the same registry
            // would lock the mutex twice.
            fill(*r);
            registry.store(r, std::memory_order_release);
        }
        return *r;
    }
    // References and names obtained earlier dangle after this. A later Get builds a new registry
    // with the built-in texts only, so IDs of other texts may change.
    void Destroy()
    {
        std::lock_guard<std::mutex> guard(creation);
        R* r = registry.exchange(nullptr, std::memory_order_acq_rel);
        if (r)
            TARVO_DELETE(r, kMemShader);
    }
};

LazyRegistry<KeywordRegistry> gKeywordRegistry;
LazyRegistry<TagRegistry> gTagRegistry;

void FillBuiltinKeywords(KeywordRegistry& r)
{
    for (const char* name : kBuiltinKeywordNames)
        r.GetID(name, kMaxShaderKeywords);
}

void FillBuiltinTags(TagRegistry& r)
{
    for (const char* text : kBuiltinTagTexts)
        r.GetID(text, SIZE_MAX);
}

KeywordRegistry& Keywords()
{
    return gKeywordRegistry.Get(&FillBuiltinKeywords);
}

TagRegistry& Tags()
{
    return gTagRegistry.Get(&FillBuiltinTags);
}

void StartupShaderRegistries(void*)
{
    Keywords();
    Tags();
}

void ShutdownShaderRegistries(void*)
{
    gKeywordRegistry.Destroy();
    gTagRegistry.Destroy();
}

StaticInitRegistrar gShaderRegistriesInit(&StartupShaderRegistries, &ShutdownShaderRegistries, 0);

void ReportKeywordOverflow(KeywordRegistry& keywords, const char* name)
{
    core::string message;
    {
        char head[512];
        // The name is cut at 300 bytes so that the fixed text after it still fits in the buffer.
        snprintf(head, sizeof head,
                 "Maximum number (%i) of shader keywords exceeded, keyword %.300s will be ignored.\nYou will have to "
                 "delete some shaders or make them use less keywords.\nKeywords used in project now:",
                 static_cast<int>(kMaxShaderKeywords), name);
        message = head;
    }
    {
        // GetID has released its lock by now, and this one ends before the message is logged.
        ReadWriteLock::AutoReadLock read(keywords.lock);
        for (const auto& kv : keywords.map)
        {
            message += " ";
            message += kv.first;
        }
    }
    LogMessageOnce(message.c_str(), kLogModeError, 0);
}
} // namespace

// Registers unknown names as a side effect; gives -1, after logging, when the keyword limit is
// reached.
int ShaderKeywordRegistry::GetIndex(const char* name)
{
    KeywordRegistry& keywords = Keywords();
    const int32_t index = keywords.GetID(name, kMaxShaderKeywords);
    if (index < 0)
        ReportKeywordOverflow(keywords, name);
    return index;
}

const char* ShaderKeywordRegistry::GetName(int index)
{
    return Keywords().GetName(index, "");
}

void ShaderKeywordRegistry::Startup()
{
    Keywords();
}

void ShaderKeywordRegistry::Shutdown()
{
    gKeywordRegistry.Destroy();
}

int ShaderKeywordRegistry::GetCount()
{
    KeywordRegistry& keywords = Keywords();
    ReadWriteLock::AutoReadLock read(keywords.lock);
    return static_cast<int>(keywords.byID.size());
}

// Adds to `set` without clearing it. Only spaces separate words.
void ParseShaderKeywordString(const char* text, ShaderKeywordSet& set)
{
    // Most materials have no keywords: a new one made every frame builds no word buffer.
    if (*text == 0)
        return;
    core::string word;
    for (const char* p = text;; ++p)
    {
        // The terminator also ends a word, so the last one is not lost; the empty check skips
        // repeated spaces. "FOG_EXP  SPOT" enables 17, then 0.
        if (*p == ' ' || *p == 0)
        {
            if (!word.empty())
                set.Enable(ShaderKeywordRegistry::GetIndex(word.c_str()));
            word.clear();
            if (*p == 0)
                break;
        }
        else
            word += *p;
    }
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::string& out)
{
    std::vector<const char*> names;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (set.IsEnabled(i))
            names.push_back(ShaderKeywordRegistry::GetName(i));
    // Sorted by text, so the result does not depend on registration order: IDs 0 and 17 give
    // "FOG_EXP SPOT".
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    out.clear();
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i)
            out += " ";
        out += names[i];
    }
}

int32_t ShaderTagRegistry::GetID(const char* text)
{
    // Empty text shares ID 0 with "<invalid>", and GetName turns 0 back into empty text.
    if (text[0] == 0)
        return 0;
    return Tags().GetID(text, SIZE_MAX);
}

const char* ShaderTagRegistry::GetName(int32_t id)
{
    if (id == 0)
        return "";
    // Gives the spelling registered first: "queue" has ID 8, which reads back as "QUEUE".
    return Tags().GetName(id, "<unknown tag>");
}
