#pragma once
// What GameBehaviour needs of the script cache and the script assets, in one place (internal to
// the behaviour's files) until they are in.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

class GameScript;
class Object;
struct GameScriptCache;

// Script cache.
ScriptingClassPtr CacheClass(const GameScriptCache* cache);
int32_t CacheKind(const GameScriptCache* cache);
bool CacheIsStateMachine(const GameScriptCache* cache);
bool CacheSharedBetweenAnimators(const GameScriptCache* cache);
int32_t CacheExecutionOrder(const GameScriptCache* cache);
void CacheMethodTable(const GameScriptCache* cache, const ScriptingMethodPtr** methods, uint32_t* count);
// The cache of the script asset's class (with its execution order), else of `klass` (order 0),
// with one reference taken for the caller; null only when no cache can be made.
GameScriptCache* AcquireCacheReference(ScriptingClassPtr klass, Object* context, GameScript* script);
void ReleaseCacheReference(GameScriptCache* cache);
core::string ScriptValidationText(int32_t kind, const core::string& className);

// Script assets.
// The script asset of that ID, loading it when needed; null for another class or none.
GameScript* ScriptOf(int32_t instanceID);
int32_t ScriptInstanceIDOf(GameScript* script);
// The script asset of that ID when it is loaded (never loads it).
GameScript* LoadedScriptOf(int32_t instanceID);
core::string ScriptFullClassName(GameScript* script);
int32_t ScriptKindOf(GameScript* script);
ScriptingClassPtr ScriptClassOf(GameScript* script);
void ReleaseScriptCacheOf(GameScript* script);
GameScript* FindLoadedScriptByClass(ScriptingClassPtr klass);
