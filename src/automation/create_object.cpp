#include "automation/create_object.h"

#include <map>

#include "automation/ascii_case.h"
#include "automation/automation_error.h"

namespace bt {

namespace {
struct Registry {
  // Program identifiers are matched without regard to letter case, as the registry does.
  struct Less {
    bool operator()(const std::string& a, const std::string& b) const {
      return std::lexicographical_compare(
          a.begin(), a.end(), b.begin(), b.end(),
          [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
    }
  };
  std::map<std::string, ObjectFactory, Less> classes;
  std::function<DispatchPtr(std::string_view)> system;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}
}  // namespace

DispatchPtr CreateObject(std::string_view progId) {
  Registry& r = TheRegistry();
  auto it = r.classes.find(std::string(progId));
  DispatchPtr object;
  if (it != r.classes.end()) {
    object = it->second();
  } else if (r.system) {
    object = r.system(progId);
  }
  if (!object) throw AutomationError(kErrCannotCreate);
  return object;
}

void RegisterClass(std::string progId, ObjectFactory factory) {
  Registry& r = TheRegistry();
  if (factory) {
    r.classes[std::move(progId)] = std::move(factory);
  } else {
    r.classes.erase(progId);
  }
}

void SetSystemCreator(std::function<DispatchPtr(std::string_view progId)> creator) {
  TheRegistry().system = std::move(creator);
}

ScopedClass::ScopedClass(std::string progId, ObjectFactory factory) : progId_(std::move(progId)) {
  RegisterClass(progId_, std::move(factory));
}

ScopedClass::~ScopedClass() {
  RegisterClass(progId_, nullptr);
}

}  // namespace bt
