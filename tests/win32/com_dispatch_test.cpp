// Both directions of COM in one process: our objects behind a real IDispatch (the adapter),
// called through a ComDispatch, so every value crosses VARIANT and DISPPARAMS as it does
// between programs.
#include <gtest/gtest.h>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"
#include "platform/win32/com_client.h"
#include "platform/win32/com_error.h"
#include "platform/win32/com_safearray.h"
#include "platform/win32/com_server.h"
#include "platform/win32/com_variant.h"

namespace bt {
namespace {

// A test object: Echo returns its argument's value, Describe its arguments as received,
// Double doubles its by-reference integers and replaces a by-reference array, Level is a
// property, Fail raises.
class Probe : public DispatchObject {
 public:
  // The members that use the object's state capture this, so they are valid only for this very
  // object.
  Probe() {
    AddMethod("Echo",
              [](std::span<const Variant> a) { return a.empty() ? Variant() : a[0].Deref(); });
    // The text is returned and also kept in received, so a test can check what arrived on the
    // callee's side, apart from what came back.
    AddMethod("Describe", [this](std::span<const Variant> a) {
      std::string text;
      for (const Variant& v : a) text += (text.empty() ? "" : ", ") + bt::Describe(v);
      received = text;
      return Variant::Text(text);
    });
    AddMethod("Double", [](std::span<const Variant> a) {
      for (const Variant& v : a) {
        // Each accessor gives a pointer only if the argument is a reference to that type, so
        // arguments passed by value and other types are left alone.
        if (int16_t* p = v.RefTargetInt16()) *p = static_cast<int16_t>(*p * 2);
        if (int32_t* p = v.RefTargetInt32()) *p *= 2;
        if (SafeArrayPtr* p = v.RefTargetArray()) {
          // Works on a copy and then replaces the caller's pointer, because the old array may be
          // shared with others who must not see it change. Doubling a byte wraps at 256: 200
          // becomes 144.
          auto twice = std::make_shared<SafeArray>(**p);
          for (uint8_t& b : twice->bytes) b = static_cast<uint8_t>(b * 2);
          *p = twice;
        }
        if (DispatchPtr* p = v.RefTargetObject()) p->reset();
      }
      return Variant();
    });
    // The conversion comes before the assignment, so a value that is not a number raises an error
    // and leaves level as it was.
    AddProperty(
        "Level", [this](std::span<const Variant>) { return Variant::Int32(level); },
        [this](std::span<const Variant>, const Variant& v) { level = ToInt32(v); });
    // The return type is spelled out because the body only throws, and without it the lambda would
    // be taken to return nothing.
    AddMethod("Fail", [](std::span<const Variant>) -> Variant {
      throw AutomationError(kErrInvalidCall, "disk full");
    });
    // Needs one argument. Holding the object in kept lets a test compare its identity after the
    // call has ended.
    AddMethod("Keep", [this](std::span<const Variant> a) {
      kept = ToObject(a[0]);
      return Variant::Object(kept);
    });
  }
  std::string received;
  int32_t level = 0;
  DispatchPtr kept;
};

// The members depend on each other in the order of declaration: the adapter wraps the probe and
// the remote side wraps the adapter. They are destroyed in reverse, so every COM pointer is
// released before the apartment closes.
class ComDispatchTest : public testing::Test {
 protected:
  ComApartment apartment_;
  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  com_ptr<IDispatch> adapter_ = MakeDispatchAdapter(probe_);
  // Built on the raw IDispatch, so calls go through IDispatch::Invoke, not straight to probe_.
  ComDispatch remote_{ComRetain(adapter_.get())};
};

// The first index runs fastest in bytes, and each value tells its place: column 3 of row 2 holds
// 3+10*2=23. That is unambiguous up to ten columns, so a swapped index shows up as a wrong value.
SafeArrayPtr Plane(uint32_t columns, uint32_t rows) {
  auto a = std::make_shared<SafeArray>();
  a->elementType = vt::kUi1;
  a->dims = {{0, columns}, {0, rows}};
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) a->bytes.push_back(static_cast<uint8_t>(x + 10 * y));
  return a;
}

// Each value crosses twice, as the argument of Echo and as its result. The list takes the limits
// of the integer types, both truth values, text outside ASCII and an array whose sides differ, so
// that swapped dimensions cannot go unnoticed.
TEST_F(ComDispatchTest, ValuesCrossUnchanged) {
  // The non-ASCII text is split into two literals because a hex escape takes in every hex digit
  // that follows, and the letter e after 9F would become part of it.
  const std::vector<Variant> values = {Variant(),
                                       Variant::Int16(-32768),
                                       Variant::Int32(2147483647),
                                       Variant::Single(0.1f),
                                       Variant::Double(-1e300),
                                       Variant::Bool(true),
                                       Variant::Bool(false),
                                       Variant::Text(""),
                                       Variant::Text("Gr\xC3\xB6\xC3\x9F"
                                                     "e \xE2\x82\xAC"),
                                       Variant::Array(Plane(7, 5))};
  for (const Variant& v : values) {
    SCOPED_TRACE(Describe(v));
    const Variant back = Call(remote_, "Echo", {v});
    // The type is compared as well as the value, since a 16-bit integer that came back as a 32-bit
    // one would still hold the same number.
    EXPECT_EQ(back.Type(), v.Type());
    EXPECT_EQ(Describe(back), Describe(v));
    // Compared exactly, as the description is text and might not show every digit.
    if (v.IfSingle()) {
      EXPECT_EQ(*back.IfSingle(), 0.1f);
    }
    if (v.IfDouble()) {
      EXPECT_EQ(*back.IfDouble(), -1e300);
    }
    if (v.IfArray()) {
      EXPECT_EQ((*back.IfArray())->dims, (*v.IfArray())->dims);
      EXPECT_EQ((*back.IfArray())->bytes, (*v.IfArray())->bytes);
    }
  }
}

// Checks the memory layout with the system's own array functions, not just by a round trip, which
// would also succeed if both conversions made the same mistake.
TEST_F(ComDispatchTest, ArraysTravelWithTheFirstIndexVaryingFastest) {
  unique_safearray psa = ToComSafeArray(*Plane(7, 5));
  ASSERT_EQ(SafeArrayGetDim(psa.get()), 2u);
  LONG upper1 = 0, upper2 = 0;
  SafeArrayGetUBound(psa.get(), 1, &upper1);
  SafeArrayGetUBound(psa.get(), 2, &upper2);
  EXPECT_EQ(upper1, 6);
  EXPECT_EQ(upper2, 4);
  // The structure keeps its bounds rightmost first.
  EXPECT_EQ(psa.get()->rgsabound[0].cElements, 5u);
  EXPECT_EQ(psa.get()->rgsabound[1].cElements, 7u);
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 7; ++x) {
      // The index lists the first dimension first, the opposite of the bounds in the structure.
      // For example {3, 2} reads 23.
      LONG index[2] = {x, y};
      uint8_t value = 0;
      ASSERT_HRESULT_SUCCEEDED(SafeArrayGetElement(psa.get(), index, &value));
      EXPECT_EQ(value, x + 10 * y) << "at (" << x << ", " << y << ")";
    }
  }
  SafeArrayPtr back = FromComSafeArray(psa.get());
  EXPECT_EQ(back->dims, (std::vector<ArrayBound>{{0, 7}, {0, 5}}));
  EXPECT_EQ(back->bytes, Plane(7, 5)->bytes);
}

// A reference must arrive as a reference, and what the callee writes must reach the caller's
// variable. The 32-bit value lies outside the 16-bit range, so narrowing on the way would show.
TEST_F(ComDispatchTest, ByReferenceArgumentsArriveAsReferencesAndComeBack) {
  int16_t i2 = 21;
  int32_t i4 = -40000;
  SafeArrayPtr plane = Plane(3, 2);
  Call(remote_, "Describe",
       {Variant::RefInt16(&i2), Variant::RefInt32(&i4), Variant::RefArray(&plane)});
  EXPECT_EQ(probe_->received, "BYREF I2 21, BYREF I4 -40000, BYREF ARRAY UI1 (0..2, 0..1)");

  const SafeArrayPtr sent = plane;
  Call(remote_, "Double",
       {Variant::RefInt16(&i2), Variant::RefInt32(&i4), Variant::RefArray(&plane)});
  EXPECT_EQ(i2, 42);
  EXPECT_EQ(i4, -80000);
  // The plane held 0, 1, 2 in its first row and 10, 11, 12 in its second.
  EXPECT_EQ(plane->bytes, (std::vector<uint8_t>{0, 2, 4, 20, 22, 24}));

  // An array the callee only read stays the caller's own.
  SafeArrayPtr kept = plane;
  Call(remote_, "Describe", {Variant::RefArray(&kept)});
  // Compares pointers, not contents: an equal copy put in place of the array would fail here.
  EXPECT_EQ(kept, plane);
}

// An object that leaves through an adapter and comes back must be unwrapped to the original.
// Otherwise the two sides would hold different pointers for one object and comparisons would fail.
TEST_F(ComDispatchTest, OurObjectsComeBackAsThemselves) {
  DispatchPtr window = std::make_shared<Probe>();
  DispatchPtr byRef = window;
  const Variant back = Call(remote_, "Keep", {Variant::RefObject(&byRef)});
  EXPECT_EQ(probe_->kept, window);
  EXPECT_EQ(*back.IfObject(), window);
  EXPECT_EQ(byRef, window);

  // The callee may clear the caller's reference.
  Call(remote_, "Double", {Variant::RefObject(&byRef)});
  // Only the caller's variable byRef is cleared. The object itself lives on through window and
  // through the probe's kept.
  EXPECT_EQ(byRef, nullptr);

  // One of our objects handed out twice keeps one identity.
  com_ptr<IDispatch> first = ToComDispatch(window);
  com_ptr<IDispatch> second = ToComDispatch(window);
  EXPECT_EQ(first.get(), second.get());
  // The adapter made in the fixture is found again, so it makes no difference which of the two
  // functions wrapped the object first.
  EXPECT_EQ(ToComDispatch(probe_).get(), adapter_.get());

  // A remote object going back out is its own IDispatch, not a wrapper of a wrapper.
  auto remote = std::make_shared<ComDispatch>(ComRetain(adapter_.get()));
  EXPECT_EQ(ToComDispatch(remote).get(), adapter_.get());
}

// Calls the adapter directly with hand-built parameters to get the double indirection: the
// argument points to a VARIANT, and that one holds the integer.
TEST_F(ComDispatchTest, ScriptVariablesByReferenceAreUnwrapped) {
  // What a script engine sends for a variable: VT_BYREF|VT_VARIANT to a VARIANT holding it.
  VARIANT variable;
  VariantInit(&variable);
  variable.vt = VT_I4;
  variable.lVal = 5;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BYREF | VT_VARIANT;
  arg.pvarVal = &variable;
  // One positional argument and no named ones.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  const DispId id = remote_.IdOfName("Double");
  unique_variant result;
  ASSERT_HRESULT_SUCCEEDED(
      adapter_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result.put(), nullptr, nullptr));
  // The callee saw a reference to the integer inside the variable, so 5 was doubled in place.
  EXPECT_EQ(variable.lVal, 10);

  ASSERT_HRESULT_SUCCEEDED(adapter_->Invoke(remote_.IdOfName("Describe"), IID_NULL, 0,
                                            DISPATCH_METHOD, &params, result.put(), nullptr,
                                            nullptr));
  // The description names the inner type, with no trace of the VARIANT in between. It reads 10
  // because the first call has already changed the variable.
  EXPECT_EQ(probe_->received, "BYREF I4 10");
}

// Names are looked up without regard to case. The 16-bit 7 comes back as a 32-bit value because
// the property stores it as one.
TEST_F(ComDispatchTest, PropertiesAndIdentifiers) {
  Put(remote_, "level", Variant::Int16(7));
  EXPECT_EQ(probe_->level, 7);
  EXPECT_EQ(Describe(Get(remote_, "LEVEL")), "I4 7");
  // The member table's own numbers cross unchanged.
  EXPECT_EQ(remote_.IdOfName("Echo"), probe_->IdOfName("Echo"));
  EXPECT_EQ(remote_.IdOfName("Level"), probe_->IdOfName("level"));
}

// An exception cannot pass through a COM call, so the adapter turns it into a result code with
// details and the client side builds a new exception from those.
TEST_F(ComDispatchTest, ErrorsKeepTheCalleesNumberAndDescription) {
  try {
    Call(remote_, "Fail");
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrInvalidCall);
    EXPECT_EQ(e.Description(), "disk full");
    // The throw in Fail names no member, so the name is filled in on the way back.
    EXPECT_EQ(e.Member(), "Fail");
  }
  try {
    Call(remote_, "NoSuchMember");
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrNotSupported);
  }
  // Error 13 raised by our object, as it travels (0x800A000D) and back.
  try {
    // This call must succeed: it shows that text crosses without trouble, so the error comes from
    // the conversion in the property.
    Call(remote_, "Echo", {Variant::Text("x")});
    Put(remote_, "Level", Variant::Text("not a number"));
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrTypeMismatch);
    EXPECT_EQ(e.Description(), "Type mismatch");
  }
}

// Several codes share one number, such as an unknown name and an unknown member. A code with no
// number of its own falls back to 440, with the code in hexadecimal as its description.
TEST(ComErrors, HresultsMapToTheUsualNumbers) {
  struct Case {
    HRESULT hr;
    int32_t number;
  };
  const Case cases[] = {{DISP_E_MEMBERNOTFOUND, 438}, {DISP_E_UNKNOWNNAME, 438},
                        {DISP_E_TYPEMISMATCH, 13},    {DISP_E_OVERFLOW, 6},
                        {REGDB_E_CLASSNOTREG, 429},   {CO_E_CLASSSTRING, 429},
                        {DISP_E_BADPARAMCOUNT, 450},  {E_OUTOFMEMORY, 7},
                        {ControlHresult(481), 481},   {E_FAIL, 440}};
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorFromHresult(c.hr).Number(), c.number) << std::hex << c.hr;
  }
  EXPECT_EQ(ErrorFromHresult(E_FAIL).Description(), "Automation error 0x80004005");

  EXCEPINFO info{};
  // With exception details at hand, the number and text come from them and not from the general
  // code DISP_E_EXCEPTION.
  info.wCode = 1004;
  info.bstrDescription = SysAllocString(L"host says no");
  const AutomationError e = ErrorFromHresult(DISP_E_EXCEPTION, &info);
  EXPECT_EQ(e.Number(), 1004);
  EXPECT_EQ(e.Description(), "host says no");
  // The conversion takes over the string and clears the field, so the caller must not read or free
  // it afterwards.
  EXPECT_EQ(info.bstrDescription, nullptr);
}

// A host object whose every member succeeds and answers Null.
class NullAnswering : public IDispatch {
 public:
  // Answers for just two interfaces and, as COM requires, adds a reference to each pointer it
  // hands out and clears the output on refusal.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Counts but never deletes, so the object must outlive every pointer to it.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Gives each name the same identifier and writes one entry, which is enough for a lookup of a
  // single name.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    *ids = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    // The caller may pass no place for a result, so the pointer is checked first.
    if (result) result->vt = VT_NULL;
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

// A call made for its effect often comes back with a result nobody reads, so one that cannot be
// converted becomes Empty. A property is read for its value, so there the same result is an error.
TEST(ComResults, ACallIgnoresAResultOfNoTypeWeSpeakAReadDoesNot) {
  ComApartment apartment;
  NullAnswering host;
  {
    // The inner block releases the client before the host on the stack goes away.
    ComDispatch remote(ComRetain(static_cast<IDispatch*>(&host)));
    EXPECT_TRUE(Call(remote, "pel_messagebox", {Variant::Text("No brush")}).IsEmpty());
    EXPECT_THROW(Get(remote, "Pel_GetBrushWidth"), AutomationError);
  }
}

// The number must survive both ways: inside the result code when there is no room for details, or
// in scode, next to the description, when there is.
TEST(ComErrors, ACallerWithoutExceptionInfoGetsTheNumberInTheHresult) {
  const AutomationError error(kErrInvalidCall, "disk full");
  EXPECT_EQ(HresultFromError(error, nullptr), ControlHresult(kErrInvalidCall));
  EXCEPINFO info{};
  EXPECT_EQ(HresultFromError(error, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, ControlHresult(kErrInvalidCall));
  // Turning the details back into an error completes the round trip with the text intact.
  EXPECT_EQ(ErrorFromHresult(DISP_E_EXCEPTION, &info).Description(), "disk full");
}

// The failure must surface as an automation error with its own number, not as a null object. The
// apartment is opened first because creating a COM object needs COM initialised on the thread.
TEST(ComCreate, UnknownProgramIdentifierCannotBeCreated) {
  ComApartment apartment;
  try {
    CreateComObject("Nobody.Has_This_Class");
    FAIL() << "created";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrCannotCreate);
  }
}

}  // namespace
}  // namespace bt
