// The probe's command line after the command name: "--key value" options, a few bare flags, and
// positional words. Free texts can come as UTF-8 in hex ("--title-hex e99499e8afaf"), so a caller
// never has to quote a caption through two command-line parsers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace probe {

// A malformed probe command line; the probe ends with exit code 1.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Options {
 public:
  Options(int argc, wchar_t** argv, int first);

  bool Has(const std::string& key) const;
  // The value of --key, or of --key-hex decoded from UTF-8 hex; fallback when neither is given.
  std::wstring Text(const std::string& key, const std::wstring& fallback = L"") const;
  // The value of --key-hex as raw bytes (for ANSI command lines), or --key converted to ANSI.
  std::string Bytes(const std::string& key) const;
  long long Number(const std::string& key, long long fallback) const;
  // A window handle as the probe prints it ("0x0001002A") or in decimal; 0 when not given.
  HWND Window(const std::string& key) const;
  DWORD Milliseconds() const { return static_cast<DWORD>(Number("timeout", 5000)); }
  const std::vector<std::wstring>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::wstring> values_;
  std::vector<std::wstring> positional_;
};

// A point in time a bounded wait must not pass.
class Deadline {
 public:
  explicit Deadline(DWORD milliseconds) : start_(GetTickCount()), span_(milliseconds) {}
  bool Passed() const { return GetTickCount() - start_ >= span_; }
  DWORD Left() const {
    const DWORD used = GetTickCount() - start_;
    return used >= span_ ? 0 : span_ - used;
  }

 private:
  DWORD start_;
  DWORD span_;
};

}  // namespace probe
