#include "engine/base/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

namespace {

TEST(DXErrorNames, FirstMatchingRowNamesTheCode) {
  struct {
    u32 Code;
    const char* Name;
  } cases[] = {
      {0x00000000, "OK"},
      {0x8007000E, "DDERR_OUTOFMEMORY"},    // E_OUTOFMEMORY, also from DirectSound
      {0x80004005, "DDERR_GENERIC"},        // E_FAIL
      {0x80070057, "DDERR_INVALIDPARAMS"},  // E_INVALIDARG
      {0x80004001, "DDERR_UNSUPPORTED"},    // E_NOTIMPL
      {0x80070005, "DIERR_HANDLEEXISTS"},   // E_ACCESSDENIED, also DSERR_ACCESSDENIED
      {0x80040110, "DIERR_NOAGGREGATION"},  // CLASS_E_NOAGGREGATION
      {0x80004002, "DIERR_NOINTERFACE"},    // E_NOINTERFACE
      {0x00000001, "DI_BUFFEROVERFLOW"},
      {0x88760005, "DDERR_ALREADYINITIALIZED"},
      {0x887602BC, "D3DERR_BADMAJORVERSION"},
      {0x8000000A, "E_PENDING"},
      {0x12345678, "???"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetDXErrorName(static_cast<HRESULT>(c.Code)), c.Name) << std::hex << c.Code;
}

TEST(DXErrorNames, TableShape) {
  EXPECT_STREQ(DXErrorNames[0].Name, "OK");
  EXPECT_STREQ(DXErrorNames[1].Name, "DDERR_ALREADYINITIALIZED");
  EXPECT_STREQ(DXErrorNames[118].Name, "D3DERR_BADMAJORVERSION");
  EXPECT_STREQ(DXErrorNames[196].Name, "DI_BUFFEROVERFLOW");
  EXPECT_STREQ(DXErrorNames[205].Name, "DIERR_ACQUIRED");
  EXPECT_STREQ(DXErrorNames[235].Name, "E_HANDLE");
  EXPECT_STREQ(DXErrorNames[237].Name, "DSERR_ACCESSDENIED");
  EXPECT_STREQ(DXErrorNames[253].Name, "DSERR_UNSUPPORTED");
  for (const auto& row : DXErrorNames) EXPECT_LT(std::strlen(row.Name), 40u);
}

TEST(Exceptions, DirectXMessagesAndFamilies) {
  D3DFrame::EDirectDrawError dd("CreateSurface failed (%s).", static_cast<HRESULT>(0x8007000E));
  EXPECT_STREQ(dd.what(), "CreateSurface failed (DDERR_OUTOFMEMORY).");
  EXPECT_EQ(dd.Code, static_cast<HRESULT>(0x8007000E));
  D3DFrame::ECreate3DDeviceError plain(std::string("No device."));
  EXPECT_STREQ(plain.what(), "No device.");
  EXPECT_EQ(plain.Code, 0);

  // Start-up's sound fall-back catches the DirectX family; network errors are not in it.
  bool caught = false;
  try {
    throw DSFrame::EDirectSoundError("DirectSoundCreate failed (%s).", static_cast<HRESULT>(0x80004005));
  } catch (const EDirectXError& e) {
    caught = true;
    EXPECT_STREQ(e.what(), "DirectSoundCreate failed (DDERR_GENERIC).");
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE((std::is_base_of_v<EDirectXError, DPFrame::EDirectPlayError>));
  EXPECT_TRUE((std::is_base_of_v<Base::EStreamError, Data::EInvalidData>));
  EXPECT_STREQ(Data::EInvalidData().what(), "Invalid data.");
}

// An error raised while a file is read gets the file's name after its text
// and keeps its class (and a DirectX error its code), so that every handler
// still catches it; an error that names a file already, or of a class that
// means more than its text, passes unchanged.
class EOwnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class E>
std::exception_ptr Rethrown(const E& error, const std::string& where) {
  try {
    try {
      throw error;
    } catch (...) {
      Base::RethrowWith(where);
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

template <class E>
std::string TextAs(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return typeid(e) == typeid(E) ? e.what() : "another class";
  } catch (...) {
  }
  return "another class";
}

TEST(Exceptions, RethrowWithNamesTheFileAndKeepsTheClass) {
  const std::string where = " (archive \"a.dat\", entry \"b.txt\")";
  EXPECT_EQ(TextAs<Base::EConvertError>(Rethrown(Base::EConvertError("'x' is not a valid integer value."), where)),
            "'x' is not a valid integer value." + where);
  EXPECT_EQ(TextAs<Data::EInvalidData>(Rethrown(Data::EInvalidData(), where)), "Invalid data." + where);
  EXPECT_EQ(TextAs<Base::EReadError>(Rethrown(Base::EReadError(), where)), "Stream read error." + where);
  EXPECT_EQ(TextAs<std::runtime_error>(Rethrown(std::runtime_error("Unequal surface sizes!"), where)),
            "Unequal surface sizes!" + where);
  try {
    std::rethrow_exception(Rethrown(D3DFrame::EDirectDrawError("Surface lock failed (%s).", 0x8007000E), where));
  } catch (const D3DFrame::EDirectDrawError& e) {
    EXPECT_EQ(e.what(), "Surface lock failed (DDERR_OUTOFMEMORY)." + where);
    EXPECT_EQ(e.Code, static_cast<HRESULT>(0x8007000E));
  }
  // Unchanged: the innermost file is named, a thread's end stays what it is,
  // and without a place there is nothing to add.
  EXPECT_EQ(TextAs<Data::EInvalidData>(Rethrown(Data::EInvalidData("Invalid data. (file \"c.txt\")"), where)),
            "Invalid data. (file \"c.txt\")");
  EXPECT_EQ(TextAs<EOwnError>(Rethrown(EOwnError("stop"), where)), "stop");
  EXPECT_EQ(TextAs<Base::EReadError>(Rethrown(Base::EReadError(), "")), "Stream read error.");
}

}  // namespace
