#pragma once
// Calls of script methods by name and with one argument: the engine-wide method lookup cache and
// the conversions of an argument to the method's parameter.
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstddef>
#include <cstdint>

// The instance method of that name on the class or a base class, through an engine-wide cache
// keyed by {class, XXH32 of the name}; the name is compared too, so two names with equal hashes
// never share an entry. Misses are cached. Main thread only.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
// Empties the cache (managed classes may have changed).
void ClearMethodLookupCache();
// Entries, buckets and class searches of the cache (tests and diagnostics).
size_t GetMethodLookupCacheCount();
size_t GetMethodLookupCacheBucketCount();
uint64_t GetMethodLookupCacheSearchCount();
// Replaces the name hash (tests force collisions); null restores XXH32. Empties the cache.
void SetMethodLookupHashForTests(uint32_t (*hash)(const char* name, size_t length));
