// Windows-1252 text at the boundary to the operating system, which speaks UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Plat {

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?'.
std::string Utf8ToCp1252(std::string_view text);
// Whether UTF-8 text has a Windows-1252 form, every character its own.
bool HoldsInCp1252(std::string_view text);

// The text in lines of at most width characters, for a box that does not
// wrap by itself: broken at blanks, and a word longer than a line (a path)
// after its separators ("/", "\\"), or within it where it has none. The
// text's own line breaks stay.
std::string WrapText(std::string_view text, std::size_t width);

// The text as a box of so many columns and lines shows it: a word longer
// than three lines (a long path) keeps its start and its end around "...",
// the text is wrapped as above, and where it still has too many lines, a
// line "..." stands for those in its middle.
std::string FitText(std::string_view text, std::size_t columns, std::size_t lines);

// The text as a message can show it: control characters as \xNN.
std::string ShownWithControls(std::string_view text);

// At a program's start: a standard descriptor the program was started
// without (">&-") is held open on the null device, for reading only, so
// that no file the program opens takes its number (output meant for it
// would land in that file) and writing it fails as it would have.
void HoldStandardDescriptors();

// One line of Windows-1252 text on standard error, as UTF-8.
void WriteErrorLine(std::string_view text);
// At the end of a program that wrote to standard output: puts out what is
// still held back and closes it; false (with the system's reason, where it
// is known) when any of it could not be written, on a full disk say.
bool CloseStandardOutput(std::string& error);

constexpr unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace Plat
