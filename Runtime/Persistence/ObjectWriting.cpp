/*
 * Writes an object as a type entry plus raw bytes, and registers external files so that references
 * between files are written with the right file ID.
 */
#include "Runtime/Persistence/ObjectWriting.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

bool WriteObject(SerializedFileWriter& writer, int64_t pathID, Object& object, uint32_t flags, int16_t scriptIndex)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0);
    const int type = writer.AddType(object.GetTypeRecord()->persistentTypeID, tree, scriptIndex);
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemTempAlloc)};
    BinaryStreamWriter stream(flags, bytes, 0);
    object.TransferBinaryStreamWriter(stream);
    return writer.AddRawObject(pathID, type, bytes.data(), bytes.size());
}

int32_t AddExternalStream(SerializedFileWriter& writer, PersistentManager& manager, int selfStream, int externalStream)
{
    writer.AddExternal(manager.GetFileIdentifier(externalStream));
    // Counted after the addition, so file IDs start at 1: the third external gets 3, and 0 is left
    // for the file itself.
    const int32_t fileID = static_cast<int32_t>(writer.GetExternalCount());
    manager.SetFileIDMapping(selfStream, externalStream, fileID);
    manager.SetFileIDMapping(selfStream, selfStream, 0);
    return fileID;
}
