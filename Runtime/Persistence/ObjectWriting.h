#pragma once
// The object side of the serialized-file writer: engine objects written through their own
// transfer entry points, and external files entered into the persistent manager's file-ID tables.
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>

class Object;
class PersistentManager;
class SerializedFileWriter;

// Writes `object` under `pathID`; the class ID is its persistent ID. False for a duplicate path ID.
bool WriteObject(SerializedFileWriter& writer, int64_t pathID, Object& object,
                 uint32_t flags = kReadWriteFromSerializedFile, int16_t scriptIndex = -1);

// Lists `externalStream` as the next external of the file written for `selfStream` and enters it
// into the persistent manager's file-ID tables, so references to its objects are written with
// that file ID. Returns the file ID.
int32_t AddExternalStream(SerializedFileWriter& writer, PersistentManager& manager, int selfStream, int externalStream);
