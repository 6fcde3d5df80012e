#pragma once
#include <cstddef>

// Processors this process may run on (at least 1): the online processors, narrowed to the
// process's affinity mask and to its control group's CPU quota where one is set.
int GetProcessorCount();

// Processors a cgroup quota allows, rounded up: `cpuMax` is the text of a cgroup v2 "cpu.max"
// file ("QUOTA PERIOD", or "max PERIOD" for none). 0 when the text sets no usable quota.
int ProcessorsAllowedByCpuMax(const char* cpuMax);
// The same for cgroup v1's "cpu.cfs_quota_us" and "cpu.cfs_period_us" values (quota -1: none).
int ProcessorsAllowedByCfsQuota(long long quotaMicroseconds, long long periodMicroseconds);
