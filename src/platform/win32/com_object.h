#pragma once
// ComObject<Derived, Interface>: the IUnknown part of a COM object of ours. It answers
// QueryInterface for IUnknown and Interface, keeps a thread-safe reference count that starts
// at 1 (the creator's reference), and deletes the object with its last Release.
//
//   class ClassFactory final : public ComObject<ClassFactory, IClassFactory> { ... };
//   com_ptr<IClassFactory> factory(new ClassFactory(...));   // owns the first reference

#include <windows.h>

#include <memory>

namespace bt {

template <typename Derived, typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) std::unique_ptr<Derived> last(static_cast<Derived*>(this));
    return static_cast<ULONG>(left);
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // A new reference, unless the object is already on its way out (count at 0).
  bool TryAddRef() {
    for (;;) {
      const LONG n = InterlockedCompareExchange(&refs_, 0, 0);
      if (n <= 0) return false;
      if (InterlockedCompareExchange(&refs_, n + 1, n) == n) return true;
    }
  }

 private:
  LONG refs_ = 1;
};

}  // namespace bt
