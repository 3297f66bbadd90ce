#include "platform/win32/com_local_server.h"

#include <memory>

#include "automation/automation_error.h"
#include "platform/win32/com_error.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_server.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(std::function<DispatchPtr()> create) : create_(std::move(create)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The object made gives this reference back when it ends.
    CoAddRefServerProcess();
    DispatchPtr object;
    try {
      object = create_();
    } catch (...) {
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
      PostQuitMessage(0);
    }
    return S_OK;
  }

 private:
  std::function<DispatchPtr()> create_;
};

std::wstring GuidText(const GUID& g) {
  wchar_t text[40] = {};
  StringFromGUID2(g, text, 40);
  return text;
}

void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  unique_hkey key;
  LONG rc =
      RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc == ERROR_SUCCESS) {
    const size_t bytes = (value.size() + 1) * sizeof(wchar_t);  // with the terminating null
    rc = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(bytes));
  }
  if (rc != ERROR_SUCCESS) {
    throw AutomationError::WithDetail(
        kErrAutomation, "cannot write " +
                            std::string(root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\"
                                                                  : "HKEY_LOCAL_MACHINE\\") +
                            WideToUtf8(path) + " (error " + std::to_string(rc) + ")");
  }
}

}  // namespace

ClassRegistration::ClassRegistration(const GUID& clsid, std::function<DispatchPtr()> create) {
  auto factory = std::make_unique<ClassFactory>(std::move(create));
  com_ptr<IClassFactory> owned(factory.release());
  const HRESULT hr =
      CoRegisterClassObject(clsid, owned.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
}

ClassRegistration::~ClassRegistration() {
  CoRevokeClassObject(cookie_);
}

bool ReleaseServerReference() {
  return CoReleaseServerProcess() == 0;
}

void RegisterLocalServer(const std::string& progId, const GUID& clsid,
                         const std::string& description, const std::wstring& commandLine,
                         bool allUsers) {
  const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring prog = Utf8ToWide(progId);
  const std::wstring guid = GuidText(clsid);
  SetValue(root, classes + prog, nullptr, Utf8ToWide(description));
  SetValue(root, classes + prog + L"\\CLSID", nullptr, guid);
  SetValue(root, classes + L"CLSID\\" + guid, nullptr, Utf8ToWide(description));
  SetValue(root, classes + L"CLSID\\" + guid + L"\\ProgID", nullptr, prog);
  SetValue(root, classes + L"CLSID\\" + guid + L"\\LocalServer32", nullptr, commandLine);
}

void UnregisterLocalServer(const std::string& progId, const GUID& clsid, bool allUsers) {
  const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  RegDeleteTreeW(root, (classes + Utf8ToWide(progId)).c_str());
  RegDeleteTreeW(root, (classes + L"CLSID\\" + GuidText(clsid)).c_str());
}

}  // namespace bt
