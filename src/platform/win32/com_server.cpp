#include "platform/win32/com_server.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "automation/automation_error.h"
#include "platform/win32/com_args.h"
#include "platform/win32/com_error.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

class DispatchAdapter;

// The adapters alive in this process. An IDispatch that comes back to its own apartment is
// the very pointer handed out, so a lookup tells ours from proxies without a call. One object
// has one adapter at a time, so it keeps one identity however often it is handed out.
struct LiveAdapters {
  std::mutex lock;
  std::set<const IDispatch*> adapters;
  std::map<const Dispatch*, DispatchAdapter*> byObject;
};
LiveAdapters& Live() {
  static LiveAdapters live;
  return live;
}

class DispatchAdapter final : public ComObject<DispatchAdapter, IDispatch> {
 public:
  // Called with Live().lock held.
  explicit DispatchAdapter(DispatchPtr object) : object_(std::move(object)) {
    Live().adapters.insert(this);
    Live().byObject[object_.get()] = this;
  }
  ~DispatchAdapter() {
    std::lock_guard<std::mutex> guard(Live().lock);
    Live().adapters.erase(this);
    auto it = Live().byObject.find(object_.get());
    if (it != Live().byObject.end() && it->second == this) Live().byObject.erase(it);
  }
  const DispatchPtr& Object() const { return object_; }

  using ComObject::TryAddRef;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (count == 0) return S_OK;
    try {
      ids[0] = object_->IdOfName(WideToUtf8(names[0]));
    } catch (...) {
      hr = DISP_E_UNKNOWNNAME;
    }
    // Named arguments are not part of our objects' members.
    if (count > 1) hr = DISP_E_UNKNOWNNAME;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT* argErr) override {
    if (argErr) *argErr = 0;
    DISPPARAMS none{};
    if (!params) params = &none;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put) {
      if (params->cArgs == 0 || params->cNamedArgs != 1 ||
          params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
    } else if (params->cNamedArgs != 0) {
      return DISP_E_NONAMEDARGS;
    }
    const InvokeKind kind = put                              ? InvokeKind::PropertyPut
                            : (flags & DISPATCH_PROPERTYGET) ? InvokeKind::PropertyGet
                                                             : InvokeKind::Method;
    try {
      // In DISPPARAMS a put's value comes first; ReceivedArgs puts it last, in call order.
      ReceivedArgs args(*params);
      Variant value = object_->Invoke(id, kind, args.Args());
      args.WriteBack();
      if (result) *result = ToComVariant(value).release();
      return S_OK;
    } catch (const AutomationError& e) {
      return HresultFromError(e, info);
    } catch (const std::bad_alloc&) {
      return HresultFromError(AutomationError(kErrOutOfMemory), info);
    } catch (const std::exception& e) {
      return HresultFromError(AutomationError(kErrAutomation, e.what()), info);
    } catch (...) {
      return HresultFromError(AutomationError(kErrAutomation), info);
    }
  }

 private:
  DispatchPtr object_;
};

}  // namespace

com_ptr<IDispatch> MakeDispatchAdapter(DispatchPtr object) {
  if (!object) return {};
  std::lock_guard<std::mutex> guard(Live().lock);
  if (auto it = Live().byObject.find(object.get());
      it != Live().byObject.end() && it->second->TryAddRef()) {
    return com_ptr<IDispatch>(it->second);
  }
  auto adapter = std::make_unique<DispatchAdapter>(std::move(object));
  return com_ptr<IDispatch>(adapter.release());  // born with its one reference
}

DispatchPtr AdaptedObject(IDispatch* object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(Live().lock);
  if (!Live().adapters.count(object)) return nullptr;
  return static_cast<DispatchAdapter*>(object)->Object();
}

}  // namespace bt
