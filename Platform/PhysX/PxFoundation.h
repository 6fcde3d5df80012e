#pragma once
// The physics kit's base layer: scalar names, the version word, the two callbacks the host gives the
// kit (errors and memory), the foundation object and the byte streams used for cooked data.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace physx
{
using PxU8 = uint8_t;
using PxU16 = uint16_t;
using PxU32 = uint32_t;
using PxI32 = int32_t;
using PxU64 = uint64_t;
using PxReal = float;

// 3.3.3: the only version the kit accepts from its creation functions.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030300;
constexpr PxReal PX_MAX_F32 = 3.40282346639e+38F;

struct PxErrorCode
{
    enum Enum : PxI32
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1
    };
};

class PxErrorCallback
{
  public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// Every kit object is allocated through this callback (16-byte aligned blocks).
class PxAllocatorCallback
{
  public:
    virtual ~PxAllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxOutputStream
{
  public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};

class PxInputStream
{
  public:
    virtual ~PxInputStream() = default;
    virtual PxU32 read(void* destination, PxU32 count) = 0;
};

class PxFoundation
{
  public:
    // Only codes in the mask reach the error callback.
    void setErrorLevel(PxU32 mask);
    PxU32 getErrorLevel() const;
    PxErrorCallback& getErrorCallback() const { return *m_ErrorCallback; }
    PxAllocatorCallback& getAllocatorCallback() const { return *m_Allocator; }
    // Refused (with an error) while objects made on the foundation still use it.
    void release();

    // Kit-internal: formats and reports through the error callback when the code passes the mask.
    void report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    // Kit-internal: objects that keep a pointer to the foundation (the physics object) count themselves.
    std::atomic<PxU32> m_Users{0};

  private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors);
    ~PxFoundation() = default;

    PxAllocatorCallback* m_Allocator;
    PxErrorCallback* m_ErrorCallback;
    PxU32 m_ErrorMask = 0xFFFFFFFFu;
};

// Null when the version is not PX_PHYSICS_VERSION or a foundation already exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The one live foundation, or null.
PxFoundation* PxGetFoundation();

// Kit-internal allocation through the live foundation's allocator (plain heap without one).
void* PxAllocate(size_t size, const char* typeName);
void PxDeallocate(void* pointer);

template <typename T, typename... Args> T* PxNew(const char* typeName, Args&&... args);
template <typename T> void PxDelete(T* object);
} // namespace physx

#include <new>
#include <utility>

namespace physx
{
template <typename T, typename... Args> T* PxNew(const char* typeName, Args&&... args)
{
    void* memory = PxAllocate(sizeof(T), typeName);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void PxDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    PxDeallocate(object);
}
} // namespace physx
