#pragma once
// ProcessCores: how many processors the process may run on, as its affinity mask says (start
// /affinity, a job object, SetProcessAffinityMask); 0 when the system does not say. The mask
// covers the process's processor group. What the count is used for is the caller's to decide.

namespace bt {

unsigned ProcessCores() noexcept;

}  // namespace bt
