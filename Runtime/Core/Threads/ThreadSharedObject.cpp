#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void ThreadSharedObject::Release(MemLabel label)
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // The block starts at the most-derived object, which need not be this base.
        void* block = dynamic_cast<void*>(this);
        this->~ThreadSharedObject();
        FreeWithLabel(block, label);
    }
}

void ThreadSharedObject::ReleaseVirtual()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
        delete this;
}
