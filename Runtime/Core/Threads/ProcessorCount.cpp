/*
 * Works out how many processors the process can use by starting from the online count and letting
 * the affinity mask and then the cgroup quota lower it. Each of those two helpers answers 0 for no
 * known limit, and GetProcessorCount skips a 0. An unreadable file becomes an empty string, which
 * fails to parse and so ends up as that same 0.
 */
#include "Runtime/Core/Threads/ProcessorCount.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace
{
// The first line of a small file under /proc or /sys; empty when it cannot be read.
std::string ReadFirstLine(const std::string& path)
{
    std::string line;
    if (FILE* f = std::fopen(path.c_str(), "r"))
    {
        char buffer[256];
        if (std::fgets(buffer, sizeof(buffer), f) != nullptr)
            line = buffer;
        std::fclose(f);
    }
    return line;
}

// Failure is reported through end, not the value: it is null when there are no digits or the
// number overflows, else it points just past the number.
long long ParseInteger(const char* text, const char** end)
{
    // strtoll leaves errno alone on success, so an older error would look like an overflow.
    errno = 0;
    char* stop = nullptr;
    const long long value = std::strtoll(text, &stop, 10);
    *end = stop == text || errno != 0 ? nullptr : stop;
    return value;
}

int ProcessorsAllowedByAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

// The process's cgroup v2 path ("0::/path" in /proc/self/cgroup), or empty.
std::string CgroupV2Path()
{
    if (FILE* f = std::fopen("/proc/self/cgroup", "r"))
    {
        char buffer[512];
        std::string path;
        while (std::fgets(buffer, sizeof(buffer), f) != nullptr)
        {
            // Version 1 hierarchies can be listed in the same file; the version 2 entry is the one
            // with id 0 and no controller names.
            if (std::strncmp(buffer, "0::", 3) == 0)
            {
                path = buffer + 3;
                while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
                    path.pop_back();
                break;
            }
        }
        std::fclose(f);
        // A path that climbs out of the mount is not one to follow.
        if (path.find("..") != std::string::npos)
            path.clear();
        return path;
    }
    return std::string();
}

int ProcessorsAllowedByCgroup()
{
    // The process's own group first, then the mount's root (a container sees its group there).
    const std::string path = CgroupV2Path();
    if (!path.empty() && path != "/")
    {
        // The first file that yields a quota decides; a 0 moves on to the next place.
        const int allowed = ProcessorsAllowedByCpuMax(ReadFirstLine("/sys/fs/cgroup" + path + "/cpu.max").c_str());
        if (allowed > 0)
            return allowed;
    }
    const int allowed = ProcessorsAllowedByCpuMax(ReadFirstLine("/sys/fs/cgroup/cpu.max").c_str());
    if (allowed > 0)
        return allowed;
    const std::string quota = ReadFirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const std::string period = ReadFirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    const char* end;
    const long long q = ParseInteger(quota.c_str(), &end);
    if (end == nullptr)
        return 0;
    const long long p = ParseInteger(period.c_str(), &end);
    return end == nullptr ? 0 : ProcessorsAllowedByCfsQuota(q, p);
}
} // namespace

int ProcessorsAllowedByCfsQuota(long long quotaMicroseconds, long long periodMicroseconds)
{
    if (quotaMicroseconds <= 0 || periodMicroseconds <= 0)
        return 0;
    // Rounds up, so a positive quota never gives 0: 150000 over 100000 is 249999 / 100000 = 2, and
    // 50000 over 100000 is 1.
    const long long processors = (quotaMicroseconds + periodMicroseconds - 1) / periodMicroseconds;
    return processors > 4096 ? 4096 : static_cast<int>(processors);
}

int ProcessorsAllowedByCpuMax(const char* cpuMax)
{
    if (cpuMax == nullptr)
        return 0;
    while (*cpuMax == ' ' || *cpuMax == '\t')
        ++cpuMax;
    if (std::strncmp(cpuMax, "max", 3) == 0)
        return 0;
    const char* end;
    const long long quota = ParseInteger(cpuMax, &end);
    // A blank must follow the quota, so a lone number or one with a suffix counts as no quota.
    if (end == nullptr || (*end != ' ' && *end != '\t'))
        return 0;
    // Parsing goes on where the quota stopped, and strtoll skips the blank between the two
    // numbers.
    const long long period = ParseInteger(end, &end);
    if (end == nullptr || (*end != '\0' && *end != '\n' && *end != ' '))
        return 0;
    return ProcessorsAllowedByCfsQuota(quota, period);
}

int GetProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; the floor of 1 holds to the end because only positive limits
    // below the count replace it.
    int count = online < 1 ? 1 : static_cast<int>(online);
    const int affinity = ProcessorsAllowedByAffinity();
    if (affinity > 0 && affinity < count)
        count = affinity;
    const int quota = ProcessorsAllowedByCgroup();
    if (quota > 0 && quota < count)
        count = quota;
    return count;
}
