// A unit's name, and the count of changes to what group captions show of
// their units (names and levels). The captions are checked in every update
// step for every group; with the count unchanged since a caption was made,
// the check needs no look at the units, which on the largest maps cost more
// than the rest of a group's step.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "world/units/change_count.h"

namespace GameData {

// Changes to what group captions show of their units: names and levels.
using TShownUnitChanges = TChangeCount<class TShownUnitChangesTag>;

// Reads as a std::string; every change (and every new name, so that a unit
// made where an old one was is not taken for it) counts as a shown change.
class TUnitName {
 public:
  TUnitName() { TShownUnitChanges::Note(); }
  TUnitName(const TUnitName& other) : Text(other.Text) { TShownUnitChanges::Note(); }
  TUnitName& operator=(const TUnitName& other) { return Set(other.Text); }
  TUnitName& operator=(const std::string& text) { return Set(text); }
  TUnitName& operator=(std::string&& text) { return Set(std::move(text)); }
  TUnitName& operator=(const char* text) { return Set(std::string(text)); }

  operator const std::string&() const { return Text; }
  const char* c_str() const { return Text.c_str(); }
  void clear() { Set(std::string()); }

  friend bool operator==(const TUnitName& a, std::string_view b) { return a.Text == b; }
  friend std::string operator+(const char* a, const TUnitName& b) { return a + b.Text; }
  friend std::string operator+(const TUnitName& a, const char* b) { return a.Text + b; }
  friend std::ostream& operator<<(std::ostream& out, const TUnitName& name) { return out << name.Text; }

 private:
  template <class T>
  TUnitName& Set(T&& text) {
    Text = std::forward<T>(text);
    TShownUnitChanges::Note();
    return *this;
  }
  std::string Text;
};

}  // namespace GameData
