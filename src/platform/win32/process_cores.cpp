#include "platform/win32/process_cores.h"

#include <windows.h>

#include <bit>

namespace bt {

unsigned ProcessCores() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
  return static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process)));
}

}  // namespace bt
