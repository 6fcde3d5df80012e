#pragma once
// Serialization of the managed fields of script instances under every transfer kind. A script
// class's serialized fields are chosen once per (class, kind) and compiled into a flat command
// list, cached with the class's script cache; transferring an instance runs that list.
#include "Runtime/Scripting/ScriptingBackend.h"

class BinaryStreamReader;
class SwappedBinaryStreamReader;
class BinaryStreamWriter;
class TypeTreeBuilder;
class PPtrRemapper;
class VersionTolerantReader;
struct GameScriptCache;

// Builds the six command tables (stream reader, swapped reader, writer, version-tolerant reader,
// type-tree builder, reference remapper) from the core classes and installs the release of cached
// command lists; the script manager calls it after it loaded its classes. Idempotent.
void BuildManagedTransferCommandTables();
// Frees the tables; transfers of managed fields do nothing until they are built again.
void ReleaseManagedTransferCommandTables();

// Transfers the serialized fields of `instance` (of `klass`). `cache` is the class's script cache,
// which keeps the class's command lists; without one a temporary list is built for this call.
void TransferManagedObject(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
void TransferManagedObject(SwappedBinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
void TransferManagedObject(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
void TransferManagedObject(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
void TransferManagedObject(PPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
void TransferManagedObject(VersionTolerantReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache);
