/*
 * Copies an object's state by writing it to a byte buffer and reading the bytes back into another
 * object, and walks strong references to collect instance IDs. Copying compares types first, then
 * writes and reads with the same flags, then runs the destination's after-load steps. Collecting
 * feeds the root through GenerateInstanceID, which queues each new ID, and Run expands the queue
 * by sending the references of each queued object through that same method.
 */
#include "Runtime/Persistence/ObjectCopying.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"

void WriteObjectToBuffer(Object& object, LabelVector<uint8_t>& buffer, uint32_t flags)
{
    buffer.clear();
    BinaryStreamWriter writer(flags, buffer, 0);
    object.TransferBinaryStreamWriter(writer);
    if (writer.GetPosition() != buffer.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromBuffer(Object& object, const LabelVector<uint8_t>& buffer, uint32_t flags)
{
    BinaryStreamReader reader(flags, object.GetMemoryLabel());
    MemoryRangeCacher readerSource(buffer.data(), buffer.size(), "MemoryStream");
    reader.GetCursor().Begin(readerSource, 0, buffer.size());
    object.TransferBinaryStreamReader(reader);
    if (reader.GetCursor().End() > buffer.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetTypeRecord() != destination.GetTypeRecord())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Such a layout can differ between two instances of one class, so equal type records are not
    // enough and the generated type trees are compared as well.
    if (source.HasInstanceDefinedLayout())
    {
        TypeTree a(kMemTypeTree), b(kMemTypeTree);
        GenerateTypeTree(source, a, kDontTransferComponentGameObject);
        GenerateTypeTree(destination, b, kDontTransferComponentGameObject);
        if (!TypeTreeEqual(a, b))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    LabelVector<uint8_t> buffer{LabelAllocator<uint8_t>(kMemTempAlloc)};
    WriteObjectToBuffer(source, buffer, kDontTransferComponentGameObject);
    ReadObjectFromBuffer(destination, buffer, kDontTransferComponentGameObject);
    destination.CheckConsistency();
    destination.OnAfterLoad(0);
}

IDCollectorFunctor::IDCollectorFunctor(InstanceIDSet& ids)
    : m_IDs(&ids), m_Pending(LabelAllocator<int32_t>(kMemTempAlloc))
{
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kStrongPPtrMetaFlag) == 0 || instanceID == 0)
        return instanceID;
    if (DereferencePPtr(instanceID) == nullptr)
        return instanceID;
    // The set decides what gets queued: in a cycle A to B to A, the second visit to A inserts
    // nothing, so the walk ends.
    if (m_IDs->insert(instanceID).second)
        m_Pending.push_back(instanceID);
    // The ID goes back unchanged, so the remapper's walk leaves the references as they were.
    return instanceID;
}

void IDCollectorFunctor::Run()
{
    while (!m_Pending.empty())
    {
        const int32_t id = m_Pending.back();
        m_Pending.pop_back();
        Object* object = DereferencePPtr(id);
        if (object == nullptr)
            continue;
        PPtrRemapper remapper(*this, 0, false);
        object->TransferPPtrRemapper(remapper);
    }
}

void CollectObjectReferences(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMetaFlag);
    collector.Run();
}
