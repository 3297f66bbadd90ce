#pragma once
// CreateObject: an automation object by its programmatic identifier.
//
// Classes registered in-process (the stand-in host on Linux, fakes in tests) are found
// first; otherwise the platform's creator is asked (COM's CLSIDFromProgID and
// CoCreateInstance on Windows). No class under that name is error 429.

#include <functional>
#include <string>
#include <string_view>

#include "automation/dispatch.h"

namespace bt {

using ObjectFactory = std::function<DispatchPtr()>;

DispatchPtr CreateObject(std::string_view progId);

// Registers (or, with an empty factory, removes) an in-process class.
void RegisterClass(std::string progId, ObjectFactory factory);

// The creator asked for identifiers that no in-process class answers; none by default.
void SetSystemCreator(std::function<DispatchPtr(std::string_view progId)> creator);

// Registers a class for the life of a scope, for tests and for a program's main.
class ScopedClass {
 public:
  ScopedClass(std::string progId, ObjectFactory factory);
  ~ScopedClass();
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;

 private:
  std::string progId_;
};

}  // namespace bt
