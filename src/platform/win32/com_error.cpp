/*
 * Translates between COM's HRESULT and EXCEPINFO and the program's AutomationError. Incoming
 * failures become an error number and a description, taken from the EXCEPINFO when the callee
 * raised an exception and otherwise derived from the HRESULT. Outgoing errors pack their number
 * into an HRESULT of the control facility, which the incoming side unpacks again, so a number of
 * up to 16 bits survives the round trip.
 */
#include "platform/win32/com_error.h"

#include <cstdio>

#include "platform/win32/com_owner.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// The listed codes map to fixed numbers. A control-facility code yields its low 16 bits:
// 0x800A01AD gives 0x1AD, which is 429. What remains becomes kErrAutomation.
int32_t NumberOfHresult(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
      return kErrNotSupported;
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
      return kErrTypeMismatch;
    case DISP_E_OVERFLOW:
      return kErrOverflow;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL:
      return kErrWrongArgCount;
    case DISP_E_BADINDEX:
      return kErrSubscript;
    case REGDB_E_CLASSNOTREG:
    case CO_E_CLASSSTRING:
    case CO_E_SERVER_EXEC_FAILURE:
    case CO_E_APPNOTFOUND:
      return kErrCannotCreate;
    case E_OUTOFMEMORY:
      return kErrOutOfMemory;
    case E_INVALIDARG:
      return kErrInvalidCall;
    case RPC_E_DISCONNECTED:
    case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
      return kErrServerUnavailable;
    default:
      break;
  }
  // An error number sent as an HRESULT of the control facility.
  if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) return HRESULT_CODE(hr);
  return kErrAutomation;
}

std::string DescriptionOf(int32_t number, HRESULT hr) {
  // The general number says nothing about the cause, so the HRESULT is added in hex, as in
  // 0x80004005.
  if (number == kErrAutomation) return StandardDescription(number) + " " + HexCode(hr);
  return StandardDescription(number);
}

}  // namespace

AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info) {
  if (hr == DISP_E_EXCEPTION && info) {
    // A callee may put off filling in the strings; this has to run before they are read.
    if (info->pfnDeferredFillIn) info->pfnDeferredFillIn(info);
    unique_bstr source(info->bstrSource), description(info->bstrDescription),
        help(info->bstrHelpFile);
    // The owners above now free the strings, so the caller's pointers are cleared to prevent a
    // second free.
    info->bstrSource = info->bstrDescription = info->bstrHelpFile = nullptr;
    // A callee reports through either wCode or scode; a nonzero wCode is already an error number.
    const int32_t number = info->wCode ? info->wCode : NumberOfHresult(info->scode);
    std::string text;
    if (description)
      text = WideToUtf8(std::wstring_view(description.get(), SysStringLen(description.get())));
    // An absent or empty description falls back to the standard text for the number.
    if (text.empty()) text = DescriptionOf(number, info->scode);
    return AutomationError(number, text);
  }
  const int32_t number = NumberOfHresult(hr);
  return AutomationError(number, DescriptionOf(number, hr));
}

HRESULT ControlHresult(int32_t number) {
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<uint16_t>(number));
}

HRESULT HresultFromError(const AutomationError& error, EXCEPINFO* info) {
  // A caller that passes no EXCEPINFO gets the error number in the HRESULT itself.
  if (!info) return ControlHresult(error.Number());
  *info = EXCEPINFO{};
  // wCode stays 0 from the reset above, so the receiver takes the number from scode.
  info->scode = ControlHresult(error.Number());
  const std::wstring text = Utf8ToWide(error.Description());
  // The strings allocated here pass to the caller, who frees them.
  info->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  info->bstrSource = SysAllocString(L"BrushTransparency");
  return DISP_E_EXCEPTION;
}

}  // namespace bt
