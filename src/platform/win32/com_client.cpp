#include "platform/win32/com_client.h"

#include <algorithm>

#include "automation/ascii_case.h"
#include "automation/create_object.h"
#include "platform/win32/com_args.h"
#include "platform/win32/com_error.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/utf16.h"

namespace bt {

ComApartment::ComApartment() {
  // S_FALSE, COM already started on this thread, counts as success and also needs its
  // CoUninitialize. After a failure the constructor throws, so the destructor does not run and the
  // calls stay balanced.
  const HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
}

ComApartment::~ComApartment() {
  CoUninitialize();
}

DispatchPtr CreateComObject(std::string_view progId) {
  const std::wstring wide = Utf8ToWide(progId);
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
  if (FAILED(hr)) throw AutomationError(kErrCannotCreate);
  com_ptr<IDispatch> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.put_void());
  if (FAILED(hr)) {
    AutomationError error = ErrorFromHresult(hr);
    // Whatever stopped the creation, the caller learns it could not create the object.
    if (error.Number() == kErrAutomation)
      throw AutomationError::WithDetail(kErrCannotCreate, error.Description());
    // A failure with a number of its own, such as E_OUTOFMEMORY, keeps it; the general one was
    // replaced above, with its text kept as detail.
    throw error;
  }
  return std::make_shared<ComDispatch>(std::move(object));
}

void InstallComCreator() {
  SetSystemCreator(CreateComObject);
}

ComDispatch::ComDispatch(com_ptr<IDispatch> object) : object_(std::move(object)) {}

DispId ComDispatch::IdOfName(std::string_view name) {
  const std::string key = AsciiLower(name);
  if (auto it = ids_.find(key); it != ids_.end()) return it->second;
  std::wstring wide = Utf8ToWide(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  ids_.emplace(key, id);
  return id;
}

Variant ComDispatch::Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) {
  // Must live until the call and WriteBack are done, because params points into it.
  CallArgs callArgs(args);
  const bool put = kind == InvokeKind::PropertyPut;
  DISPPARAMS params = callArgs.Params(put);
  WORD flags = DISPATCH_METHOD;
  if (kind == InvokeKind::PropertyGet) flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (put) {
    // Deref makes a reference to an object variable count as an object too, so it is assigned by
    // reference.
    const bool object = !args.empty() && args.back().Deref().Type() == vt::kDispatch;
    flags = object ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  }
  unique_variant result;
  EXCEPINFO info{};
  UINT argErr = 0;
  const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                     put ? nullptr : result.put(), &info, &argErr);
  // Thrown before WriteBack, so a failed call leaves the caller's by-reference variables
  // unchanged.
  if (FAILED(hr)) throw ErrorFromHresult(hr, &info);
  callArgs.WriteBack();
  if (kind == InvokeKind::Method) {
    // A call's result is ignored by its callers: one of a type we do not speak (Null, an
    // error value) does not turn a call that succeeded into a failure.
    try {
      return FromComVariant(result.get());
    } catch (const AutomationError&) {
      return Variant();
    }
  }
  // Unlike a method's result, a property's value is wanted, so a type that cannot be converted is
  // an error here.
  return FromComVariant(result.get());
}

bool ComDispatch::SupportsInterface(const Guid& iid) {
  com_ptr<IUnknown> found;
  return SUCCEEDED(object_->QueryInterface(ToComGuid(iid), found.put_void()));
}

}  // namespace bt
