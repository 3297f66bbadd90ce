#pragma once
// ProcessCores: how many cores the calling thread may run on, as its affinity mask says
// (taskset, cpusets, sched_setaffinity), which a new thread inherits; 0 when the system does
// not say. What the count is used for is the caller's to decide.

namespace bt {

unsigned ProcessCores() noexcept;

}  // namespace bt
