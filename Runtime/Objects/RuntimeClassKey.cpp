/*
 * Turns a class record pointer into its persistent class ID and back; both directions must agree
 * on -1 for null, or an empty key would come back as a placeholder.
 */
#include "Runtime/Objects/RuntimeClassKey.h"

#include "Runtime/Objects/TypeRegistry.h"

int32_t RuntimeClassKeyToID(const RuntimeClassKey& key)
{
    return key.type ? key.type->persistentTypeID : -1;
}

RuntimeClassKey RuntimeClassKeyFromID(int32_t persistentTypeID)
{
    if (persistentTypeID == -1)
        return RuntimeClassKey{};
    const TypeRecord* type = FindTypeByPersistentClassID(persistentTypeID);
    // An unknown class keeps a key of its own.
    return RuntimeClassKey{type ? type : FindOrCreatePlaceholderType(persistentTypeID)};
}
