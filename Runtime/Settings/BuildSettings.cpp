/*
 * Answers questions about the recorded build: which scene has which index, which layout hash
 * belongs to a class or script, and whether the data is recent enough to run. While reading,
 * Transfer calls CheckVersionOrExit as soon as the version is known and SortHashes once the tables
 * are filled. The hash lookups are binary searches, so they depend on that sorting and on using
 * the same orders. Scene lookups scan the list in build order and ignore ASCII case.
 */
#include "Runtime/Settings/BuildSettings.h"

#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
// The two 64-bit words a script hash is ordered by: bytes 0-7, then 8-15, each little-endian.
std::pair<uint64_t, uint64_t> ScriptHashKey(const SerializedHash128& h)
{
    // Going from byte 7 down leaves byte 0 lowest: bytes 01 02 followed by zeros give 0x0201,
    // whatever the machine's byte order. This differs from memcmp order, which would put 01 02
    // before 02 01.
    uint64_t lo = 0, hi = 0;
    for (int i = 7; i >= 0; --i)
    {
        lo = lo << 8 | h.bytes[i];
        hi = hi << 8 | h.bytes[8 + i];
    }
    return {lo, hi};
}

// std::less gives unrelated pointers a total order, which plain < does not promise. The hash
// decides between entries of the same class, so duplicates end up in a fixed order.
bool RuntimeClassLess(const std::pair<RuntimeClassKey, SerializedHash128>& a,
                      const std::pair<RuntimeClassKey, SerializedHash128>& b)
{
    if (a.first.type != b.first.type)
        return std::less<const TypeRecord*>()(a.first.type, b.first.type);
    return memcmp(a.second.bytes, b.second.bytes, 16) < 0;
}

// Looks at the keys only, so a search probe can carry any value.
bool ScriptHashLess(const std::pair<SerializedHash128, SerializedHash128>& a,
                    const std::pair<SerializedHash128, SerializedHash128>& b)
{
    return ScriptHashKey(a.first) < ScriptHashKey(b.first);
}

// Bytes outside A to Z, including those of UTF-8 sequences, pass unchanged, and the locale plays
// no part.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Equal length and equal letters, ASCII case ignored.
bool EqualsIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(const core::string& s, const char* prefix)
{
    const size_t n = strlen(prefix);
    return s.size() >= n && EqualsIgnoringCase(s.c_str(), n, prefix, n);
}

bool EndsWithIgnoringCase(const core::string& s, const char* suffix)
{
    const size_t n = strlen(suffix);
    return s.size() >= n && EqualsIgnoringCase(s.c_str() + s.size() - n, n, suffix, n);
}

// Length of `path` without the extension of its last component.
size_t LengthWithoutExtension(const char* path, size_t length, size_t componentStart)
{
    // Stopping at componentStart keeps dots in folder names out: "Assets/v1.2/Main" keeps all 16
    // characters. With several dots only the part from the last one is dropped.
    for (size_t i = length; i-- > componentStart;)
        if (path[i] == '.')
            return i;
    return length;
}

size_t LastComponentStart(const char* path, size_t length)
{
    for (size_t i = length; i-- > 0;)
        if (path[i] == '/')
            return i + 1;
    return 0;
}
} // namespace

// The initial version is below the 5.0.0a1 minimum, so a record that stores no m_Version keeps it
// and is refused by CheckVersionOrExit.
BuildSettings::BuildSettings(MemLabel label)
    : GlobalGameManager(label), scenes(label), preloadedPlugins(label), enabledVRDevices(label), buildTags(label),
      m_Version("1.6.0"), runtimeClassHashes(label), scriptHashes(label), m_GraphicsAPIs(kMemDynamicArray),
      m_LevelNames(label)
{
}

BuildSettings::~BuildSettings() = default;

void BuildSettings::OnAfterLoad(uint32_t)
{
    // Names follow the build index, not the scene's path, and are rebuilt on each call. A later
    // change to `scenes` does not show until then.
    m_LevelNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        char name[32];
        snprintf(name, sizeof name, "level%zu", i);
        m_LevelNames[i] = name;
    }
}

core::string BuildSettings::GetScenePathAt(int index) const
{
    if (index < 0 || index >= GetSceneCount())
        return core::string();
    return scenes[static_cast<size_t>(index)];
}

int BuildSettings::GetSceneIndex(const core::string& nameOrPath) const
{
    const char* query = nameOrPath.c_str();
    const size_t queryLength = nameOrPath.size();
    // Without a slash only short names are compared, so "main" finds "Assets/Levels/Main.tarvo"
    // but "Main.tarvo" does not. If two scenes share a short name, the lower index wins.
    if (memchr(query, '/', queryLength) == nullptr)
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            const char* path = scenes[i].c_str();
            const size_t start = LastComponentStart(path, scenes[i].size());
            const size_t end = LengthWithoutExtension(path, scenes[i].size(), start);
            if (EqualsIgnoringCase(path + start, end - start, query, queryLength))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Full paths are tried for all scenes first, so an exact match late in the list beats a
    // shortened match earlier on.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualsIgnoringCase(scenes[i].c_str(), scenes[i].size(), query, queryLength))
            return static_cast<int>(i);
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const char* path = scenes[i].c_str();
        const size_t length = scenes[i].size();
        const size_t end = LengthWithoutExtension(path, length, LastComponentStart(path, length));
        // Here "levels/main" finds "Assets/Levels/Main.tarvo". "Assets/Levels/Main" does not, as
        // the prefix is cut from the scene's path but not from the query.
        const size_t start = StartsWithIgnoringCase(scenes[i], "Assets/") ? 7 : 0;
        if (end >= start && EqualsIgnoringCase(path + start, end - start, query, queryLength))
            return static_cast<int>(i);
    }
    return -1;
}

// "Levels/Main" becomes "Assets/Levels/Main.tarvo", while "assets/a.TARVO" is returned with its
// case untouched. An empty name gives "Assets/.tarvo".
core::string ToSceneAssetPath(const core::string& nameOrPath)
{
    core::string result;
    if (!StartsWithIgnoringCase(nameOrPath, "Assets/"))
        result = "Assets/";
    result += nameOrPath;
    if (!EndsWithIgnoringCase(nameOrPath, ".tarvo"))
        result += ".tarvo";
    return result;
}

// Run this again after changing either table, or the binary searches below may miss entries that
// are present.
void BuildSettings::SortHashes()
{
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), &RuntimeClassLess);
    std::sort(scriptHashes.begin(), scriptHashes.end(), &ScriptHashLess);
}

SerializedHash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    const std::pair<RuntimeClassKey, SerializedHash128> probe{RuntimeClassKey{type}, SerializedHash128{}};
    // Lower bound on the key alone (the smallest hash of that key sorts first).
    const auto* it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), probe,
                                      [](const auto& a, const auto& b)
                                      { return std::less<const TypeRecord*>()(a.first.type, b.first.type); });
    // For an absent class the search stops at the next larger key or at the end, so the key must
    // be compared. Zero bytes as a result do not tell a missing entry from a stored zero hash.
    if (it != runtimeClassHashes.end() && it->first.type == type)
        return it->second;
    return SerializedHash128{};
}

SerializedHash128 BuildSettings::GetScriptHash(const SerializedHash128& script) const
{
    const std::pair<SerializedHash128, SerializedHash128> probe{script, SerializedHash128{}};
    // Must use the comparator SortHashes used; a bytewise order would search the table wrongly.
    const auto* it = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), probe, &ScriptHashLess);
    if (it != scriptHashes.end() && ScriptHashKey(it->first) == ScriptHashKey(script))
        return it->second;
    return SerializedHash128{};
}

void BuildSettings::CheckVersionOrExit() const
{
    EngineVersion stored, minimum;
    stored.Parse(m_Version.c_str());
    minimum.Parse("5.0.0a1");
    // A version equal to the minimum passes. On failure exit does not return, so the rest of the
    // record is never read.
    if (stored < minimum)
    {
        ErrorString("Incompatible build settings.");
        exit(1);
    }
}

// Dereferences the manager at once, so it may be called only while the managers exist;
// GetBuildSettingsPtr is for code that may run earlier or later.
BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerByIndex(kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerByIndexUnchecked(kBuildSettings));
}

TARVO_IMPLEMENT_TRANSFERS(BuildSettings)

void RegisterClass_BuildSettings()
{
    // Size and creating function are taken from the class itself, so new fields need no change
    // here.
    CompleteNativeClass({&TypeContainer<BuildSettings>::rtti, TypeOf<GlobalGameManager>(), "BuildSettings", "", 141,
                         sizeof(BuildSettings), &ProduceObjectOfClass<BuildSettings>, false, false, nullptr, nullptr,
                         nullptr});
}
