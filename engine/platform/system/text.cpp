#include "engine/platform/system/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Plat {

namespace {

// Code points of 0x80..0x9F; 0 where Windows-1252 leaves the byte undefined.
constexpr char16_t HighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    std::uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = HighTable[b - 0x80] ? HighTable[b - 0x80] : u'?';
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    if (i + len > text.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += ok ? len : 1;
    if (!ok) {
      out += '?';
      continue;
    }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (HighTable[k] && HighTable[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

// A character without its own form comes back from Windows-1252 as '?', and
// so does a byte that is no UTF-8: either differs from the text.
bool HoldsInCp1252(std::string_view text) { return Cp1252ToUtf8(Utf8ToCp1252(text)) == text; }

std::string ShownWithControls(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {

// Appends one line of the text, broken into lines of at most width.
void WrapLine(std::string_view line, std::size_t width, std::string& out) {
  std::string current;
  const auto finish = [&out, &current] {
    out += current;
    out += '\n';
    current.clear();
  };
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(at, end - at);
    at = end;
    if (!current.empty() && current.size() + 1 + word.size() <= width) {
      current += ' ';
      current += word;
      continue;
    }
    if (!current.empty()) finish();
    // A word wider than a line goes on in pieces, each ending after a separator where it can.
    while (word.size() > width) {
      const std::size_t separator = word.substr(0, width).find_last_of("/\\");
      const std::size_t piece = separator != std::string_view::npos && separator > 0 ? separator + 1 : width;
      current = word.substr(0, piece);
      finish();
      word.remove_prefix(piece);
    }
    current = word;
  }
  out += current;
}

}  // namespace

std::string WrapText(std::string_view text, std::size_t width) {
  if (width == 0) width = 1;
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    WrapLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), width, out);
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

std::string FitText(std::string_view text, std::size_t columns, std::size_t lines) {
  if (columns < 8) columns = 8;
  if (lines == 0) lines = 1;
  constexpr std::string_view Gap = "...";
  const std::size_t longest = 3 * columns;
  // Words beyond their room lose their middle; the end of a path (the file
  // it names) says more than its middle.
  std::string shortened;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (word.size() > longest) {
      const std::size_t head = columns, tail = longest - head - Gap.size();
      shortened.append(word.substr(0, head)).append(Gap).append(word.substr(word.size() - tail));
    } else {
      shortened.append(word);
    }
    if (end < text.size()) shortened += text[end];
    at = end + 1;
  }
  const std::string wrapped = WrapText(shortened, columns);
  std::vector<std::string_view> all;
  for (std::size_t start = 0;;) {
    const std::size_t end = wrapped.find('\n', start);
    all.push_back(std::string_view(wrapped).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (all.size() <= lines) return wrapped;
  // Too many lines: those in the middle give way, so that the text's start
  // and its end (a path's file, the last word of a message) stay.
  const std::size_t head = (lines - 1) / 2, tail = lines - 1 - head;
  std::string fitted;
  for (std::size_t i = 0; i < head; ++i) fitted.append(all[i]).append("\n");
  fitted.append(Gap);
  for (std::size_t i = all.size() - tail; i < all.size(); ++i) fitted.append("\n").append(all[i]);
  return fitted;
}

bool CloseStandardOutput(std::string& error) {
  int code = std::fflush(stdout) == 0 ? 0 : errno;
  if (!code && std::ferror(stdout)) {
    // An earlier write failed: where bytes are still held back, trying
    // again tells why.
    std::clearerr(stdout);
    if (std::fflush(stdout) != 0) code = errno;
    if (!code) code = -1;
  }
  if (std::fclose(stdout) != 0 && !code) code = errno;
  if (!code) return true;
  error = code > 0 ? Utf8ToCp1252(std::strerror(code)) : std::string();
  return false;
}

void HoldStandardDescriptors() {
  for (int standard = 0; standard <= 2; ++standard) {
    if (::fcntl(standard, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    // Opened on the lowest free number: this one.
    if (held >= 0 && held != standard) ::close(held);
  }
}

void WriteErrorLine(std::string_view text) {
  std::string line = Cp1252ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace Plat
