#pragma once
// AutomationError: the one error type of everything reached late-bound.
//
// It carries the platform's error number (13 type mismatch, 6 overflow, ...) and a
// description. What a caller cannot handle propagates to the program's entry point, which
// shows "Run-time error 'N': description" and exits non-zero.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bt {

enum ErrorNumber : int32_t {
  kErrInvalidCall = 5,             // Invalid procedure call or argument
  kErrOverflow = 6,                // Overflow
  kErrOutOfMemory = 7,             // Out of memory
  kErrSubscript = 9,               // Subscript out of range
  kErrTypeMismatch = 13,           // Type mismatch
  kErrFileNotFound = 53,           // File not found
  kErrPermissionDenied = 70,       // Permission denied
  kErrPathFileAccess = 75,         // Path/File access error
  kErrPathNotFound = 76,           // Path not found
  kErrObjectNotSet = 91,           // Object variable or With block variable not set
  kErrInvalidUseOfNull = 94,       // Invalid use of Null
  kErrInvalidPropertyValue = 380,  // Invalid property value
  kErrObjectRequired = 424,        // Object required
  kErrCannotCreate = 429,          // ActiveX component can't create object
  kErrNotSupported = 438,          // Object doesn't support this property or method
  kErrWrongArgCount = 450,         // Wrong number of arguments or invalid property assignment
  kErrInvalidPicture = 481,        // Invalid picture
  kErrAutomation = 440,            // Automation error (an HRESULT without a closer number)
  kErrServerUnavailable = 462,     // The remote server machine does not exist or is unavailable
};

// The platform's standard description for an error number ("Type mismatch" for 13).
std::string StandardDescription(int32_t number);

class AutomationError : public std::runtime_error {
 public:
  AutomationError(int32_t number, std::string description);
  explicit AutomationError(int32_t number);  // with the standard description
  // The standard description followed by ": " and what went wrong where:
  // WithDetail(75, "\"out.png\": No space left on device").
  static AutomationError WithDetail(int32_t number, std::string_view detail);

  int32_t Number() const { return number_; }
  const std::string& Description() const { return description_; }
  // The member whose invocation raised the error, when a by-name call knows it.
  const std::string& Member() const { return member_; }
  void SetMember(std::string member) { member_ = std::move(member); }
  // "Run-time error '13': Type mismatch", the text of the platform's error report, with
  // " (in Member)" when the failing member is known.
  std::string Report() const;

 private:
  int32_t number_;
  std::string description_;
  std::string member_;
};

}  // namespace bt
