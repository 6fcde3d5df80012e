/*
 * Creates and destroys a holder's semaphore on demand; the null check and the cleared pointer make
 * repeated calls harmless, and creation and deletion must use the same memory label.
 */
#include "Runtime/Core/Utilities/DispatchObjectHolder.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void CreateDispatchObjectHolder(DispatchObjectHolder& holder)
{
    if (holder.object != nullptr)
        return;
    PlatformSemaphore* semaphore = TARVO_NEW(PlatformSemaphore, kMemThread)();
    CreateDispatchSemaphore(semaphore);
    holder.object = semaphore;
}

void ReleaseDispatchObjectHolder(DispatchObjectHolder& holder)
{
    if (holder.object == nullptr)
        return;
    DestroyDispatchSemaphore(holder.object);
    TARVO_DELETE(holder.object, kMemThread);
    holder.object = nullptr;
}
