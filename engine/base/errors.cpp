#include "engine/base/errors.h"

#include <cstdio>
#include <typeinfo>

const char* GetDXErrorName(HRESULT code) {
  for (const auto& row : DXErrorNames)
    if (row.Code == static_cast<u32>(code)) return row.Name;
  return "???";
}

namespace {

std::string FormatName(const char* format, HRESULT code) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, GetDXErrorName(code));
  return buffer;
}

}  // namespace

EDirectXError::EDirectXError(const char* format, HRESULT code)
    : std::runtime_error(FormatName(format, code)), Code(code) {}

EDirectXError::EDirectXError(const std::string& message) : std::runtime_error(message), Code(0) {}

namespace Base {

namespace {

// A text that says where already: an error raised inside a file that is
// itself read for another keeps the innermost place.
bool NamesAPlace(const std::string& text) {
  return text.find(" (archive \"") != std::string::npos || text.find(" (file \"") != std::string::npos;
}

template <class E>
[[noreturn]] void RaiseAs(const std::exception&, const std::string& text) {
  throw E(text);
}

template <class E>
[[noreturn]] void RaiseWithCode(const std::exception& e, const std::string& text) {
  throw E(text, static_cast<const EDirectXError&>(e).Code);
}

using TRaise = void (*)(const std::exception&, const std::string&);

// The classes whose errors a file can raise while it is read; each is raised
// again as itself. Classes beyond these (a thread's end among them) mean
// something besides their text and pass unchanged.
const struct {
  const std::type_info& Type;
  TRaise Raise;
} Renamed[] = {
    {typeid(Data::EInvalidData), RaiseAs<Data::EInvalidData>},
    {typeid(EReadError), RaiseAs<EReadError>},
    {typeid(EWriteError), RaiseAs<EWriteError>},
    {typeid(EFOpenError), RaiseAs<EFOpenError>},
    {typeid(EFCreateError), RaiseAs<EFCreateError>},
    {typeid(EStreamError), RaiseAs<EStreamError>},
    {typeid(EConvertError), RaiseAs<EConvertError>},
    {typeid(Gfx::EGraphicsError), RaiseAs<Gfx::EGraphicsError>},
    {typeid(EAudioStreamError), RaiseAs<EAudioStreamError>},
    {typeid(EDirectXError), RaiseWithCode<EDirectXError>},
    {typeid(D3DFrame::EDirect3DError), RaiseWithCode<D3DFrame::EDirect3DError>},
    {typeid(D3DFrame::EDirectDrawError), RaiseWithCode<D3DFrame::EDirectDrawError>},
    {typeid(std::runtime_error), RaiseAs<std::runtime_error>},
};

}  // namespace

void RethrowWith(const std::string& where) {
  try {
    throw;
  } catch (const std::exception& e) {
    const std::string text = e.what();
    if (where.empty() || NamesAPlace(text)) throw;
    for (const auto& r : Renamed)
      if (typeid(e) == r.Type) r.Raise(e, text + where);
    throw;
  }
}

}  // namespace Base
