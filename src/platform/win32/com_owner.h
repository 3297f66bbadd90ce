#pragma once
// Owners for COM's and Windows' resources: one move-only template, one alias per resource kind
// (COM references, BSTR, VARIANT, SAFEARRAY, file handles, GDI objects and device contexts;
// registry keys in registry.h).
//
//   com_ptr<IDispatch> disp;
//   HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, disp.put_void());
//   unique_bstr name(SysAllocString(L"Pel_GetBrushWidth"));
//   unique_variant result;
//   disp->Invoke(..., result.put(), ...);   // put() clears what result held first
//
// put() releases what the owner held and hands out the address of its (now empty) value, for
// an API that fills it in; release() gives up ownership; get() only looks. Copies are refused:
// a second reference to a COM object is taken explicitly with ComRetain.

#include <oaidl.h>
#include <oleauto.h>
#include <windows.h>

#include <utility>

namespace bt {

template <typename T, typename Traits>
class unique_owner {
 public:
  unique_owner() = default;
  explicit unique_owner(T value) : value_(value) {}
  ~unique_owner() { Traits::Close(value_); }
  unique_owner(unique_owner&& other) noexcept : value_(other.release()) {}
  unique_owner& operator=(unique_owner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  unique_owner(const unique_owner&) = delete;
  unique_owner& operator=(const unique_owner&) = delete;

  const T& get() const { return value_; }
  T& get() { return value_; }
  T* put() {
    reset();
    return &value_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  T release() { return std::exchange(value_, Traits::Empty()); }
  void reset(T value = Traits::Empty()) {
    Traits::Close(value_);
    value_ = value;
  }
  explicit operator bool() const { return Traits::IsSet(value_); }
  // For pointer resources (COM interfaces).
  auto operator->() const { return value_; }

 private:
  T value_ = Traits::Empty();
};

template <typename I>
struct ComPtrTraits {
  static I* Empty() { return nullptr; }
  static void Close(I* p) {
    if (p) p->Release();
  }
  static bool IsSet(I* p) { return p != nullptr; }
};
struct BstrTraits {
  static BSTR Empty() { return nullptr; }
  static void Close(BSTR b) { SysFreeString(b); }
  static bool IsSet(BSTR b) { return b != nullptr; }
};
struct VariantTraits {
  static VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
  }
  static void Close(VARIANT& v) { VariantClear(&v); }
  static bool IsSet(const VARIANT& v) { return v.vt != VT_EMPTY; }
};
struct SafeArrayTraits {
  static SAFEARRAY* Empty() { return nullptr; }
  static void Close(SAFEARRAY* a) {
    if (a) SafeArrayDestroy(a);
  }
  static bool IsSet(SAFEARRAY* a) { return a != nullptr; }
};

// Files, pipes and consoles from CreateFile and CreatePipe. Those calls fail with
// INVALID_HANDLE_VALUE and GetStdHandle answers nullptr when there is no handle: both are empty.
struct FileHandleTraits {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) {
    if (IsSet(h)) CloseHandle(h);
  }
  static bool IsSet(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};
// Fonts, bitmaps and other objects made by GDI's Create functions.
template <typename H>
struct GdiObjectTraits {
  static H Empty() { return nullptr; }
  static void Close(H h) {
    if (h) DeleteObject(h);
  }
  static bool IsSet(H h) { return h != nullptr; }
};
// A memory device context from CreateCompatibleDC.
struct MemoryDcTraits {
  static HDC Empty() { return nullptr; }
  static void Close(HDC dc) {
    if (dc) DeleteDC(dc);
  }
  static bool IsSet(HDC dc) { return dc != nullptr; }
};

template <typename I>
using com_ptr = unique_owner<I*, ComPtrTraits<I>>;
using unique_bstr = unique_owner<BSTR, BstrTraits>;
using unique_variant = unique_owner<VARIANT, VariantTraits>;
using unique_safearray = unique_owner<SAFEARRAY*, SafeArrayTraits>;
using unique_hfile = unique_owner<HANDLE, FileHandleTraits>;
using unique_hfont = unique_owner<HFONT, GdiObjectTraits<HFONT>>;
using unique_hbitmap = unique_owner<HBITMAP, GdiObjectTraits<HBITMAP>>;
using unique_memory_dc = unique_owner<HDC, MemoryDcTraits>;

// A new owned reference to an interface someone else holds.
template <typename I>
com_ptr<I> ComRetain(I* p) {
  if (p) p->AddRef();
  return com_ptr<I>(p);
}

// The object's interface I (QueryInterface), or an empty pointer.
template <typename I, typename From>
com_ptr<I> ComQuery(From* p, const IID& iid) {
  com_ptr<I> out;
  if (p) p->QueryInterface(iid, out.put_void());
  return out;
}

}  // namespace bt
