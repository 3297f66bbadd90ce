#include "automation/automation_error.h"

namespace bt {

std::string StandardDescription(int32_t number) {
  switch (number) {
    case kErrInvalidCall:
      return "Invalid procedure call or argument";
    case kErrOverflow:
      return "Overflow";
    case kErrOutOfMemory:
      return "Out of memory";
    case kErrSubscript:
      return "Subscript out of range";
    case kErrTypeMismatch:
      return "Type mismatch";
    case kErrFileNotFound:
      return "File not found";
    case kErrPermissionDenied:
      return "Permission denied";
    case kErrPathFileAccess:
      return "Path/File access error";
    case kErrPathNotFound:
      return "Path not found";
    case kErrObjectNotSet:
      return "Object variable or With block variable not set";
    case kErrInvalidUseOfNull:
      return "Invalid use of Null";
    case kErrInvalidPropertyValue:
      return "Invalid property value";
    case kErrObjectRequired:
      return "Object required";
    case kErrCannotCreate:
      return "ActiveX component can't create object";
    case kErrNotSupported:
      return "Object doesn't support this property or method";
    case kErrWrongArgCount:
      return "Wrong number of arguments or invalid property assignment";
    case kErrInvalidPicture:
      return "Invalid picture";
    case kErrAutomation:
      return "Automation error";
    case kErrServerUnavailable:
      return "The remote server machine does not exist or is unavailable";
    default:
      return "Application-defined or object-defined error";
  }
}

AutomationError::AutomationError(int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

AutomationError::AutomationError(int32_t number)
    : AutomationError(number, StandardDescription(number)) {}

AutomationError AutomationError::WithDetail(int32_t number, std::string_view detail) {
  std::string description = StandardDescription(number);
  description += ": ";
  description += detail;
  return AutomationError(number, std::move(description));
}

std::string AutomationError::Report() const {
  std::string report = "Run-time error '" + std::to_string(number_) + "': " + description_;
  if (!member_.empty()) report += " (in " + member_ + ")";
  return report;
}

}  // namespace bt
