/*
 * Makes the objects of this process available to other programs through COM. A creation request
 * reaches CreateInstance, which takes a server reference, runs the stored function and answers
 * with an adapter around the result. Objects and LockServer locks share one process-wide count, so
 * the server stays up while either remains. The registry functions work apart from this: they
 * write and remove the keys by which COM finds the command line to start.
 */
#include "platform/win32/com_local_server.h"

#include <memory>

#include "platform/win32/com_error.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_server.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/registry.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(std::function<DispatchPtr()> create) : create_(std::move(create)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An outer object would need this one to delegate its IUnknown calls, which ComObject does not
    // do.
    if (outer) return CLASS_E_NOAGGREGATION;
    // The object made gives this reference back when it ends.
    CoAddRefServerProcess();
    DispatchPtr object;
    try {
      object = create_();
    } catch (...) {
      // No object exists to give the reference back, so it is returned here; otherwise the count
      // could not reach 0.
      CoReleaseServerProcess();
      return E_OUTOFMEMORY;
    }
    com_ptr<IDispatch> disp = MakeDispatchAdapter(std::move(object));
    return disp->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      CoAddRefServerProcess();
    } else if (CoReleaseServerProcess() == 0) {
      // An unlock can be the last release, with no object left whose end would stop the message
      // loop.
      PostQuitMessage(0);
    }
    return S_OK;
  }

 private:
  std::function<DispatchPtr()> create_;
};

}  // namespace

ClassRegistration::ClassRegistration(const Guid& clsid, std::function<DispatchPtr()> create) {
  auto factory = std::make_unique<ClassFactory>(std::move(create));
  // COM keeps its own reference to a registered factory, so ours can end with this constructor. If
  // registration fails, the throw also keeps the destructor from running, and no cookie is
  // revoked.
  com_ptr<IClassFactory> owned(factory.release());
  const HRESULT hr = CoRegisterClassObject(ToComGuid(clsid), owned.get(), CLSCTX_LOCAL_SERVER,
                                           REGCLS_MULTIPLEUSE, &cookie_);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
}

ClassRegistration::~ClassRegistration() {
  CoRevokeClassObject(cookie_);
}

bool ReleaseServerReference() {
  return CoReleaseServerProcess() == 0;
}

void RegisterLocalServer(const std::string& progId, const Guid& clsid,
                         const std::string& description, const std::wstring& commandLine,
                         bool allUsers) {
  const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring prog = Utf8ToWide(progId);
  const std::wstring guid = Utf8ToWide(clsid.ToString());
  WriteRegistryText(root, classes + prog, nullptr, Utf8ToWide(description));
  WriteRegistryText(root, classes + prog + L"\\CLSID", nullptr, guid);
  WriteRegistryText(root, classes + L"CLSID\\" + guid, nullptr, Utf8ToWide(description));
  WriteRegistryText(root, classes + L"CLSID\\" + guid + L"\\ProgID", nullptr, prog);
  WriteRegistryText(root, classes + L"CLSID\\" + guid + L"\\LocalServer32", nullptr, commandLine);
}

// allUsers must match the value used to register, as the two roots hold separate keys.
void UnregisterLocalServer(const std::string& progId, const Guid& clsid, bool allUsers) {
  const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  DeleteRegistryTree(root, classes + Utf8ToWide(progId));
  DeleteRegistryTree(root, classes + L"CLSID\\" + Utf8ToWide(clsid.ToString()));
}

}  // namespace bt
