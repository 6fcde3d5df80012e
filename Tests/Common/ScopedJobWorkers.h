#pragma once
// A job system with a chosen number of workers for one scope (0: jobs run on the waiting thread),
// destroyed at its end.
#include "Runtime/Jobs/Jobs.h"

class ScopedJobWorkers
{
  public:
    explicit ScopedJobWorkers(unsigned workers) { CreateJobSystemWithWorkers(workers); }
    ~ScopedJobWorkers() { DestroyJobSystem(); }
    ScopedJobWorkers(const ScopedJobWorkers&) = delete;
    ScopedJobWorkers& operator=(const ScopedJobWorkers&) = delete;
};
