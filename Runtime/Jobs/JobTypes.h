#pragma once
// Small types shared by every user of the job system.
#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* data);
typedef void (*JobForEachFunc)(void* data, unsigned index);

// A scheduled group and the version it had when scheduled. The group may be recycled; the version
// then no longer matches its tag and the fence reads as done.
struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t version = 0;

    bool IsEmpty() const { return group == nullptr; }
};

enum JobScheduleFlags
{
    // Anything but exactly this value hands the group to the deferred queue, where a worker (or a
    // waiter) starts it.
    kJobScheduleStartAtOnce = 1,
    // Accepted for callers that spell it out; having no dependency is the default anyway.
    kJobScheduleNoDefaultDependency = 2,
    // The group runs on the calling thread before the call returns (its dependency waited for
    // first) and the fence is left done: for work too small to pay for waking a worker (see
    // IsJobWorkSmall).
    kJobScheduleRunHere = 4,
};

struct JobAndData
{
    JobFunc function;
    void* data;
};
