// The version resources of setup.exe and cvpack.exe (built beside this test program), as
// Explorer's Details tab reads them: the project's version in numbers and in words.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// version.dll is not a KnownDLL, so no program of ours imports it (scripts/check-pe would refuse
// this one): its functions are taken from the system folder at run time.
struct VersionApi {
  DWORD(WINAPI* getSize)(LPCSTR, LPDWORD);
  BOOL(WINAPI* getInfo)(LPCSTR, DWORD, DWORD, LPVOID);
  BOOL(WINAPI* query)(LPCVOID, LPCSTR, LPVOID*, PUINT);
};

VersionApi LoadVersionApi() {
  HMODULE dll = LoadLibraryExA("version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const auto get = [dll](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(dll, name));
  };
  VersionApi api = {};
  if (dll == nullptr) return api;
  api.getSize = reinterpret_cast<decltype(api.getSize)>(get("GetFileVersionInfoSizeA"));
  api.getInfo = reinterpret_cast<decltype(api.getInfo)>(get("GetFileVersionInfoA"));
  api.query = reinterpret_cast<decltype(api.query)>(get("VerQueryValueA"));
  return api;
}

std::string Beside(const char* name) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path(self);
  return path.substr(0, path.rfind('\\') + 1) + name;
}

std::string Text(const VersionApi& api, const std::vector<char>& info, const char* field) {
  void* value = nullptr;
  UINT length = 0;
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + field;
  if (!api.query(info.data(), key.c_str(), &value, &length) || length == 0) return "(none)";
  return std::string(static_cast<const char*>(value), length - 1);
}

TEST(VersionInfo, BothProgramsCarryTheProjectVersion) {
  const VersionApi api = LoadVersionApi();
  ASSERT_TRUE(api.getSize && api.getInfo && api.query);
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(CV_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  for (const char* program : {"setup.exe", "cvpack.exe"}) {
    SCOPED_TRACE(program);
    const std::string path = Beside(program);
    DWORD ignored = 0;
    const DWORD size = api.getSize(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << path;
    std::vector<char> info(size);
    ASSERT_TRUE(api.getInfo(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(api.query(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    EXPECT_EQ(Text(api, info, "FileVersion"), CV_EXPECTED_VERSION);
    EXPECT_EQ(Text(api, info, "ProductVersion"), CV_EXPECTED_VERSION);
    EXPECT_EQ(Text(api, info, "OriginalFilename"), program);
  }
}

}  // namespace
