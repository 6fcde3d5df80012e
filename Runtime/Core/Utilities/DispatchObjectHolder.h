#pragma once
// A record whose second word is a platform dispatch object (a semaphore), or null.
#include "Runtime/Core/Threads/PlatformSemaphore.h"

struct DispatchObjectHolder
{
    void* owner = nullptr;
    PlatformSemaphore* object = nullptr;
};

// Creates the semaphore (label kMemThread) when the holder has none.
void CreateDispatchObjectHolder(DispatchObjectHolder& holder);
// Releases the held dispatch object, if any, and clears the word.
void ReleaseDispatchObjectHolder(DispatchObjectHolder& holder);
