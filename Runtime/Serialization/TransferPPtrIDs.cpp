#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferStream.h"

int32_t TransferFileAndPathIDToInstanceID(int32_t fileID, int64_t pathID)
{
    PersistentManager* pm = GetPersistentManagerPtr();
    return pm ? pm->FileAndPathIDToInstanceID(fileID, pathID) : 0;
}

void TransferInstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm)
        pm->InstanceIDToFileAndPathID(instanceID, fileID, pathID);
    else
    {
        fileID = 0;
        pathID = 0;
    }
}
