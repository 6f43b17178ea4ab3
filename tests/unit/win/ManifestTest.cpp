// The application manifest inside setup.exe (built beside this test program), as the loader will
// read it: no elevation of the launcher's own, Windows 7 to 11, no DPI awareness.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ManifestOfSetup() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self);
  path = path.substr(0, path.rfind('\\') + 1) + "setup.exe";
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return "cannot load " + path;
  std::string text;
  // CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST.
  if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    const void* bytes = LockResource(LoadResource(module, found));
    text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

TEST(SetupManifest, AsksForNoRightsNamesWindows7To11AndNoDpiAwareness) {
  const std::string manifest = ManifestOfSetup();
  ASSERT_NE(manifest.find("<assembly"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
  for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",     // 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",     // 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",     // 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 10 and 11
    EXPECT_NE(manifest.find(os), std::string::npos) << os;
  }
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
  EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}

}  // namespace
