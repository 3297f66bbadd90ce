#pragma once
// What a COM local server needs: a class factory over a function that makes our objects, its
// registration with COM for the life of a scope, and the per-user registry entries that let
// COM find the server by programmatic identifier.
//
//   ClassRegistration reg(clsid, [&] { return std::make_shared<Session>(...); });
//   ... message loop ...
//
// Each object made counts as a reference on the server process (CoAddRefServerProcess); the
// caller releases it when the object ends (ReleaseServerReference), and the one that takes the
// count to 0 learns that the server may end.

#include <functional>
#include <string>

#include "automation/dispatch.h"
#include "automation/guid.h"
#include "platform/win32/com_owner.h"

namespace bt {

class ClassRegistration {
 public:
  ClassRegistration(const Guid& clsid, std::function<DispatchPtr()> create);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

// True when this was the last reference and COM no longer hands out new objects.
bool ReleaseServerReference();

// Software\Classes under HKEY_CURRENT_USER (per user), or with allUsers under
// HKEY_LOCAL_MACHINE (Wine's COM reads only the machine's classes): <progId>\CLSID,
// CLSID\{clsid}\ProgID and CLSID\{clsid}\LocalServer32 = command line. Throws
// AutomationError on a registry failure.
void RegisterLocalServer(const std::string& progId, const Guid& clsid,
                         const std::string& description, const std::wstring& commandLine,
                         bool allUsers);
void UnregisterLocalServer(const std::string& progId, const Guid& clsid, bool allUsers);

}  // namespace bt
