// The Win32 twin of os/Sha256.h: CNG's SHA-256 from bcrypt.dll, loaded at run time from the
// system folder only. bcrypt.dll is no KnownDLL on Windows 7, so an import of it would be looked
// for in the program's folder first, where a copy planted beside a downloaded setup.exe would be
// loaded before WinMain could restrict anything; scripts/check-pe keeps it out of the imports.
#include <windows.h>
// bcrypt.h for its types and constants only: every call goes through GetProcAddress.
#include <bcrypt.h>

#include <string>
#include <utility>

#include "base/Failure.h"
#include "os/Sha256.h"
#include "os/TestSeams.h"
#include "os/Win32Reason.h"

namespace os {

namespace {

using OpenAlgorithmProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseAlgorithmProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using CreateHash = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR,
                                     ULONG, ULONG);
using HashData = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using DestroyHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);

std::string StatusText(NTSTATUS status) {
  std::string text = "status 0x00000000";
  auto value = static_cast<unsigned long>(status);
  for (std::size_t i = text.size(); value != 0; value >>= 4)
    text[--i] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

// bcrypt.dll from the system folder and nowhere else. LOAD_LIBRARY_SEARCH_SYSTEM32 says so
// (Windows 8, and Windows 7 with KB2533623); a Windows 7 without that update refuses the flag
// with ERROR_INVALID_PARAMETER, and there the full path of the system folder says the same.
HMODULE LoadSystemBcrypt() {
  if (!RefusesSystemFolderSearch()) {
    if (HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      return module;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER) {
      throw cv::Failure("cannot load bcrypt.dll from the system folder: " +
                        win32::SystemReason(error));
    }
  }
  // A plain array, not std::wstring: setup.exe links no compiled wide string (check-lean).
  static constexpr wchar_t kName[] = L"\\bcrypt.dll";
  constexpr UINT kNameLength = sizeof kName / sizeof kName[0];  // with its terminator
  wchar_t path[MAX_PATH + kNameLength];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    throw cv::Failure("cannot load bcrypt.dll: the system folder is unknown (" +
                      win32::SystemReason(GetLastError()) + ")");
  }
  for (UINT i = 0; i < kNameLength; ++i) path[n + i] = kName[i];
  // With a full path the DLL's own imports are looked for beside it, in the system folder.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    throw cv::Failure("cannot load bcrypt.dll from the system folder: " +
                      win32::SystemReason(GetLastError()));
  }
  return module;
}

template <typename Function>
Function Entry(HMODULE module, const char* name) {
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) {
    throw cv::Failure(std::string("bcrypt.dll has no ") + name + ": " +
                      win32::SystemReason(GetLastError()));
  }
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

void Check(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) {
    throw cv::Failure(std::string("SHA-256 of the system: ") + what + " failed, " +
                      StatusText(status));
  }
}

}  // namespace

struct Sha256::State {
  HMODULE Module = nullptr;
  CloseAlgorithmProvider CloseProvider = nullptr;
  CreateHash Create = nullptr;
  HashData Data = nullptr;
  FinishHash Finish = nullptr;
  DestroyHash Destroy = nullptr;
  BCRYPT_ALG_HANDLE Algorithm = nullptr;
  BCRYPT_HASH_HANDLE Hash = nullptr;

  State() : Module(LoadSystemBcrypt()) {
    try {
      const auto open = Entry<OpenAlgorithmProvider>(Module, "BCryptOpenAlgorithmProvider");
      CloseProvider = Entry<CloseAlgorithmProvider>(Module, "BCryptCloseAlgorithmProvider");
      Create = Entry<CreateHash>(Module, "BCryptCreateHash");
      Data = Entry<HashData>(Module, "BCryptHashData");
      Finish = Entry<FinishHash>(Module, "BCryptFinishHash");
      Destroy = Entry<DestroyHash>(Module, "BCryptDestroyHash");
      Check(open(&Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0), "BCryptOpenAlgorithmProvider");
      NewHash();
    } catch (...) {
      Release();
      throw;
    }
  }
  ~State() { Release(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // No buffer of ours for the hash object: CNG keeps it itself from Windows 7 on.
  void NewHash() { Check(Create(Algorithm, &Hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash"); }

  void Release() noexcept {
    if (Hash != nullptr) Destroy(std::exchange(Hash, nullptr));
    if (Algorithm != nullptr) CloseProvider(std::exchange(Algorithm, nullptr), 0);
    if (Module != nullptr) FreeLibrary(std::exchange(Module, nullptr));
  }
};

Sha256::Sha256() : state_(new State) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::Update(const void* data, std::size_t size) {
  // BCryptHashData takes a 32-bit count, and a mutable pointer it does not write through.
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size != 0) {
    const ULONG n = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    Check(state_->Data(state_->Hash, bytes, n, 0), "BCryptHashData");
    bytes += n;
    size -= n;
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest;
  Check(state_->Finish(state_->Hash, digest.data(), static_cast<ULONG>(digest.size()), 0),
        "BCryptFinishHash");
  // A finished CNG hash takes no more data: the next one starts afresh.
  state_->Destroy(std::exchange(state_->Hash, nullptr));
  state_->NewHash();
  return digest;
}

}  // namespace os
