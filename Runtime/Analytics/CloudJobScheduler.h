#pragma once
// The cloud service's worker: one job queue of one thread ("Worker Thread", queue
// "CloudJobScheduler", priority below normal), alive from Start to Stop. Jobs run one at a time
// in the order they were scheduled; Stop lets every queued job finish, then joins the thread.
#include "Runtime/Jobs/JobTypes.h"

class JobQueue;

namespace TarvoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler
{
  public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Requires a started scheduler; the callers only schedule while their own state is started.
    virtual bool Schedule(JobFunc function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler : public ICloudJobScheduler
{
  public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override { Stop(); }
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    bool Start() override;
    bool Stop() override;
    bool Schedule(JobFunc function, void* userData) override;
    bool IsStarted() const { return m_Started; }

  private:
    bool m_Started = false;
    JobQueue* m_Queue = nullptr;
};
} // namespace CloudWebService
} // namespace TarvoEngine
