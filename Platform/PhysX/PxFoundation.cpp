// The foundation: the one live set of host callbacks every kit object allocates and reports through.
#include "Platform/PhysX/PxFoundation.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace physx
{
namespace
{
std::atomic<PxFoundation*> g_LiveFoundation{nullptr};

// Every block starts with a header naming the allocator that made it, so a block made before the
// foundation existed (or by an earlier one) goes back where it came from.
struct alignas(16) PxBlockHeader
{
    PxAllocatorCallback* allocator;
};
static_assert(sizeof(PxBlockHeader) == 16);
} // namespace

PxFoundation::PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors)
    : m_Allocator(&allocator), m_ErrorCallback(&errors)
{
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "PxCreateFoundation: the version does not match this kit", __FILE__, __LINE__);
        return nullptr;
    }
    if (g_LiveFoundation.load() != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (!memory)
    {
        errorCallback.reportError(PxErrorCode::eOUT_OF_MEMORY, "PxCreateFoundation: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    PxFoundation* foundation = new (memory) PxFoundation(allocator, errorCallback);
    PxFoundation* expected = nullptr;
    if (!g_LiveFoundation.compare_exchange_strong(expected, foundation))
    {
        foundation->~PxFoundation();
        allocator.deallocate(memory);
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    return foundation;
}

PxFoundation* PxGetFoundation()
{
    return g_LiveFoundation.load();
}

void PxFoundation::release()
{
    if (const PxU32 users = m_Users.load())
    {
        report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
               "PxFoundation::release: %u objects made on the foundation still use it", users);
        return;
    }
    PxFoundation* self = this;
    g_LiveFoundation.compare_exchange_strong(self, nullptr);
    PxAllocatorCallback* allocator = m_Allocator;
    this->~PxFoundation();
    allocator->deallocate(this);
}

void PxFoundation::setErrorLevel(PxU32 mask)
{
    m_ErrorMask = mask;
}

PxU32 PxFoundation::getErrorLevel() const
{
    return m_ErrorMask;
}

void PxFoundation::report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) const
{
    if ((static_cast<PxU32>(code) & m_ErrorMask) == 0)
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    m_ErrorCallback->reportError(code, message, file, line);
}

void* PxAllocate(size_t size, const char* typeName)
{
    if (size > SIZE_MAX - sizeof(PxBlockHeader))
        return nullptr;
    const size_t total = sizeof(PxBlockHeader) + size;
    PxFoundation* foundation = g_LiveFoundation.load();
    PxAllocatorCallback* allocator = foundation ? &foundation->getAllocatorCallback() : nullptr;
    void* block = allocator ? allocator->allocate(total, typeName, __FILE__, __LINE__)
                            : std::aligned_alloc(16, (total + 15) & ~size_t(15));
    if (!block)
    {
        if (foundation)
            foundation->report(PxErrorCode::eOUT_OF_MEMORY, __FILE__, __LINE__,
                               "Out of memory allocating %zu bytes (%s)", size, typeName ? typeName : "");
        return nullptr;
    }
    static_cast<PxBlockHeader*>(block)->allocator = allocator;
    return static_cast<PxBlockHeader*>(block) + 1;
}

void PxDeallocate(void* pointer)
{
    if (!pointer)
        return;
    PxBlockHeader* header = static_cast<PxBlockHeader*>(pointer) - 1;
    if (PxAllocatorCallback* allocator = header->allocator)
        allocator->deallocate(header);
    else
        std::free(header);
}
} // namespace physx
