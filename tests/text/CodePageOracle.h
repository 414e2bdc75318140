#pragma once

// Windows-1251 by the system (iconv, or the Windows code page functions), independent of the
// code under test.

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <stdexcept>
#include <string>

namespace codepage {

#ifdef _WIN32

inline std::wstring Wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// UTF-8 to Windows-1251 by the system, independent of the code under test.
inline std::string Iconv1251(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(),
                                    static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      out.data(), n, nullptr, &lossy);
  if (lossy) {
    throw std::runtime_error("not representable in CP1251: " + utf8);
  }
  return out;
}

// Windows-1251 to UTF-8 by the system.
inline std::string Utf8From1251(const std::string& bytes) {
  const int n =
      MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

#else

// Converts with the C library's iconv, independent of the code under test.
inline std::string Iconv(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv cannot convert to " + std::string(to));
  }
  std::string in = text;
  std::string out(in.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("not representable in " + std::string(to) + ": " + text);
  }
  out.resize(out.size() - outLeft);
  return out;
}

inline std::string Utf8From1251(const std::string& bytes) {
  return Iconv("UTF-8", "CP1251", bytes);
}

// UTF-8 to Windows-1251 by the C library, independent of the code under test.
inline std::string Iconv1251(const std::string& utf8) {
  return Iconv("CP1251", "UTF-8", utf8);
}

#endif
}  // namespace codepage
