#pragma once
// ErrnoText: the system's text for an errno value ("No space left on device"), safe to call
// from any thread.

#include <cstring>
#include <string>

namespace bt {

inline std::string ErrnoText(int err) {
  char buffer[256];
  return ::strerror_r(err, buffer, sizeof buffer);  // the GNU form: returns the text
}

}  // namespace bt
