// Walks the object graph from given roots or from all statics and reports each reachable object of
// a filter class once. LivenessBegin stops the collector and gathers the known classes, the root
// functions may then be called repeatedly, and LivenessEnd frees the state and lets the collector
// run again. The visited set spans all these calls, so an object reached from two roots is
// reported for the first only.
#define GC_THREADS 1
#define GC_NO_THREAD_REDIRECTS 1
#include "Platform/Qorvex/Liveness.h"

#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Statics.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gc/gc.h>
#include <unordered_set>
#include <vector>

namespace qv
{
void ForEachRegisteredClass(void (*fn)(const TypeInfo*, void*), void* user);

struct LivenessState
{
    const TypeInfo* filter;
    // Limits the callbacks, not the walk, which goes on to the end.
    uint32_t maxCount;
    uint32_t reported;
    LivenessCallback callback;
    void* userData;
    // Native sets are safe here: the collector does not run while the walk holds them.
    std::unordered_set<const void*> visited;
    std::unordered_set<const TypeInfo*> knownClasses;
    // An explicit stack instead of recursion, so a long linked list cannot exhaust the native one.
    std::vector<void*> pending;
};

namespace
{
void CollectKnownClasses(LivenessState& s)
{
    // Every registered class and its array class, if made.
    ForEachRegisteredClass(
        [](const TypeInfo* t, void* user)
        {
            auto* st = static_cast<LivenessState*>(user);
            st->knownClasses.insert(t);
            // Arrays of arrays too: the walk never reads a class it does not know.
            for (const TypeInfo* a = t->arrayClass.load(std::memory_order_acquire); a != nullptr;
                 a = a->arrayClass.load(std::memory_order_acquire))
                if (!st->knownClasses.insert(a).second)
                    break;
        },
        &s);
}

bool IsManagedObject(LivenessState& s, void* base)
{
    // A native block's second word may point anywhere: it is only compared, never followed.
    const TypeInfo* cls = *reinterpret_cast<const TypeInfo* const*>(static_cast<char*>(base) + 8);
    return s.knownClasses.count(cls) != 0;
}

void Visit(LivenessState& s, void* candidate)
{
    // Interior pointers become the start of their block, so both forms count as one object; a
    // pointer outside the collector's heap gives null. Marking on queueing, not on popping, makes
    // cycles end.
    void* base = GC_base(candidate);
    if (base == nullptr || !s.visited.insert(base).second)
        return;
    s.pending.push_back(base);
}

void Drain(LivenessState& s)
{
    while (!s.pending.empty())
    {
        void* base = s.pending.back();
        s.pending.pop_back();
        size_t size = GC_size(base);
        // The class pointer is the second word, so a block under 16 bytes cannot be asked for it.
        bool managed = size >= 16 && IsManagedObject(s, base);
        if (managed)
        {
            auto* o = static_cast<System::Object*>(base);
            // A null filter reports nothing, though the walk still runs.
            if (s.filter != nullptr && o->GetClass()->HasParent(s.filter) && s.reported < s.maxCount)
            {
                s.reported++;
                s.callback(o, s.userData);
            }
            if (o->GetClass()->flags & kTypeAtomic)
                continue;
        }
        auto* words = static_cast<void**>(base);
        // Skips the two header words of a managed object: of a 48-byte block, words 2 to 5 are
        // read, or 0 to 5 if it is native. Words that are not heap pointers drop out in Visit.
        for (size_t i = managed ? 2 : 0; i < size / sizeof(void*); ++i)
            if (words[i] != nullptr)
                Visit(s, words[i]);
    }
}
} // namespace

LivenessState* LivenessBegin(const TypeInfo* filter, uint32_t maxCount, LivenessCallback callback, void* userData)
{
    // The sets hold bare addresses the collector does not see; a collection could free a block and
    // reuse its address for another. Disables are counted, so each Begin needs its End.
    GC_disable();
    auto* s = TARVO_NEW(LivenessState,
                        kMemScriptingNativeRuntime)(LivenessState{filter, maxCount, 0, callback, userData, {}, {}, {}});
    CollectKnownClasses(*s);
    return s;
}

void LivenessFromRoot(System::Object* root, LivenessState* state)
{
    if (root == nullptr || state == nullptr)
        return;
    Visit(*state, root);
    Drain(*state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    // A statics block is a root, not an object: its words are queued directly and the block itself
    // is never reported.
    ForEachStaticsBlock(
        [](const TypeInfo*, void* block, size_t size, void* user)
        {
            auto* s = static_cast<LivenessState*>(user);
            auto* words = static_cast<void**>(block);
            for (size_t i = 0; i < size / sizeof(void*); ++i)
                if (words[i] != nullptr)
                    Visit(*s, words[i]);
        },
        state);
    Drain(*state);
}

void LivenessEnd(LivenessState* state)
{
    // The state goes first, while collection is still off; the pointer is invalid afterwards.
    TARVO_DELETE(state, kMemScriptingNativeRuntime);
    GC_enable();
}
} // namespace qv
