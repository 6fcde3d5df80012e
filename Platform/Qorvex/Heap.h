#pragma once
// The collector's heap, attached threads and GC handles. Only Platform/Qorvex/*.cpp include the
// collector's own header.
#include "Platform/Qorvex/Object.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qv
{
// Starts the collector on the calling (main) thread and attaches it. Idempotent. Returns false
// when the collector could not start.
bool Start();
bool IsStarted();

// Per-thread runtime state, in scanned memory that is never collected.
struct ThreadState
{
    void* pendingNative;
    // Exceptions in flight (thrown, handler not yet entered), oldest first, in scanned memory of
    // their own: C++ keeps the thrown pointer in memory the collector does not see while it
    // unwinds. Entries above the number in flight were caught (their handlers hold them).
    System::Object** inFlight;
    uint32_t inFlightCount;
    uint32_t inFlightCapacity;
    qv::Ref<System::Object> managedThread;
    bool isMain;
    // Small objects with references, by size in 16-byte steps: lists the collector hands out a
    // block at a time (linked through their first word, the rest cleared). Kept here, in scanned
    // memory, so the listed objects stay the thread's.
    static constexpr size_t kSmallStep = 16;
    static constexpr size_t kSmallClasses = 16;
    static constexpr size_t kSmallLargest = kSmallStep * kSmallClasses - 1;
    void* smallFree[kSmallClasses];
    // The collector keeps a byte past every object (a pointer just past one keeps it, not its
    // neighbour, alive), so a class of n bytes holds objects up to n - 1, as its own allocation
    // would round them. A 16-byte object is a header alone, which nothing points past: it takes
    // the 16-byte class, half the memory of the next (every event raise makes one).
    static constexpr size_t SmallClassOf(size_t size) { return size <= kSmallStep ? 0 : size / kSmallStep; }
    // What to ask the collector for, for the objects of a class.
    static constexpr size_t SmallRequestOf(size_t index) { return (index + 1) * kSmallStep - 1; }

    static ThreadState* Current(); // null when the thread is not attached
    static ThreadState& Get();     // aborts when the thread is not attached
};

namespace detail
{
extern thread_local constinit ThreadState* t_State __attribute__((tls_model("initial-exec")));
extern std::atomic<int> g_TortureInterval;
} // namespace detail

namespace Heap
{
// Zeroed memory for a managed object. `hasRefs` false gives memory the collector does not scan.
// Under QV_GC_TORTURE=n, every n-th allocation first runs a full collection. Unscanned memory
// keeps the bytes [keepFrom, keepTo) as they were, for a caller that writes them at once (a grown
// array's copied elements).
void* Alloc(size_t size, bool hasRefs, size_t keepFrom = 0, size_t keepTo = 0);
// Alloc for an object (no kept bytes): a small object with references comes straight off the
// thread's list when there is one and the torture mode is off; everything else takes Alloc.
inline void* AllocObject(size_t size, bool hasRefs)
{
    if (hasRefs && size <= ThreadState::kSmallLargest)
    {
        ThreadState* state = detail::t_State;
        if (state != nullptr && detail::g_TortureInterval.load(std::memory_order_relaxed) == 0) [[likely]]
        {
            void*& list = state->smallFree[ThreadState::SmallClassOf(size)];
            void* p = list;
            if (p != nullptr) [[likely]]
            {
                list = *static_cast<void**>(p);
                *static_cast<void**>(p) = nullptr; // the link word; the rest came cleared
                return p;
            }
        }
    }
    return Alloc(size, hasRefs);
}
// Scanned memory the collector never frees (roots); released with FreeRoot.
void* AllocRoot(size_t size);
void FreeRoot(void* p);
// Finalizers run only when invoked (main thread), never from the collector itself.
void RegisterFinalizer(System::Object* o);
void Collect();
int InvokeFinalizers();
size_t HeapSize();
// Usable bytes of the heap block holding `object` (tests).
size_t BlockSize(const void* object);
// The torture interval in effect (0 = off).
int TortureInterval();
void SetTortureInterval(int n);
// Marking follows the work: a parallel collection wakes every marker thread and waits for the last
// (milliseconds on a nearly empty heap, several times one marker's whole pause), while one marker
// takes twice as long over a million objects. A collection marks with every marker when the one
// before it left at least this much of the heap in use, otherwise on the collecting thread alone.
constexpr size_t kParallelMarkingFrom = size_t(8) << 20;
// Marker threads the next collection uses: 1, or the collector's count when the heap in use after
// the last collection was large enough (tests, benchmarks).
int NextCollectionMarkers();
// Marker threads the collector has (1 without parallel marking).
int MarkerThreads();
} // namespace Heap

// Attaches the calling thread (idempotent): afterwards it may hold managed references on its stack
// and run managed code.
ThreadState* AttachCurrentThread();
void DetachCurrentThread();
bool IsCurrentThreadAttached();

// GC handles: 64-bit, -1 for none. A strong handle keeps its target alive (and at its address: the
// collector never moves objects); a weak handle's target reads null once the object is collected.
enum class HandleKind : int32_t
{
    Weak = 0,
    Strong = 2,
};
constexpr int64_t kInvalidHandle = -1;
int64_t NewHandle(Ref<System::Object> target, HandleKind kind);
Ref<System::Object> HandleTarget(int64_t handle);
// Freeing a handle that is not live (freed twice, never made) is refused and logged: it returns
// false and changes nothing.
bool FreeHandle(int64_t handle);
size_t LiveHandleCount();

// Sets the class of the next object constructed on this thread.
inline void SetPendingClass(const TypeInfo* type)
{
    detail::t_PendingClass = type;
}

// Records an exception being thrown so that it stays visible while C++ unwinds it, however many
// exceptions are thrown and caught meanwhile (in scope guards, finalizers, nested calls).
void NoteThrown(System::Object* exception);
// Exceptions currently kept for unwinding (tests).
uint32_t InFlightExceptionCount();
} // namespace qv
