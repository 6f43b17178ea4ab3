// Unix and Windows paths of a prefix, and the registry file editor the sessions use.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/RegistryFile.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "harness/WinPaths.h"

namespace {

// reg export writes UTF-16LE with a byte-order mark; the texts here are all in the BMP.
std::string Utf8FromUtf16(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

struct PathCase {
  const char* unix;
  const char* windows;
};

TEST(HarnessPaths, ConvertBothWays) {
  const std::string prefix = "/b/pfx";
  const PathCase cases[] = {
      {"/b/pfx/drive_c", "C:\\"},
      {"/b/pfx/drive_c/users/root/Temp", "C:\\users\\root\\Temp"},
      {"/tmp/a b/setup.exe", "Z:\\tmp\\a b\\setup.exe"},
      {"/", "Z:\\"},
      // Only the prefix's own drive_c is C:, not a folder whose name merely begins the same.
      {"/b/pfx/drive_cc/x", "Z:\\b\\pfx\\drive_cc\\x"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(e2e::UnixToWindows(prefix, c.unix), c.windows) << c.unix;
    EXPECT_EQ(e2e::WindowsToUnix(prefix, c.windows), c.unix) << c.windows;
  }
  EXPECT_EQ(e2e::WindowsToUnix(prefix, "c:\\x"), "/b/pfx/drive_c/x");
  EXPECT_THROW(e2e::UnixToWindows(prefix, "relative/x"), e2e::HarnessError);
  EXPECT_THROW(e2e::WindowsToUnix(prefix, "D:\\x"), e2e::HarnessError);
  EXPECT_THROW(e2e::WindowsToUnix(prefix, "\\\\server\\share"), e2e::HarnessError);
}

TEST(HarnessPaths, AgreeWithWinepath) {
  e2e::Session session;
  for (const std::string& unix :
       {session.TempFolder(), session.Folder() + "/a b", session.DriveC() + "/windows"}) {
    EXPECT_EQ(session.WinePathToWindows(unix), session.ToWindows(unix)) << unix;
  }
  // winepath answers through dosdevices/c:, the same folder by another way.
  EXPECT_TRUE(std::filesystem::equivalent(session.WinePathToUnix("C:\\windows\\system32"),
                                          session.ToUnix("C:\\windows\\system32")));
}

const char* const kUserReg =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "[Environment] 1700000000\n"
    "#time=1d9e\n"
    "\"TEMP\"=str(2):\"%USERPROFILE%\\\\Temp\"\n"
    "\"TMP\"=str(2):\"%USERPROFILE%\\\\Temp\"\n"
    "\n"
    "[Software\\\\Wine\\\\Explorer] 1700000000\n"
    "\n";

TEST(HarnessRegistryFile, ReplacesAddsAndCreates) {
  e2e::RegistryFile file(kUserReg);
  // An existing value is replaced in place, whatever the case of its name and key.
  file.SetString("environment", "temp", "C:\\temp dir");
  EXPECT_EQ(file.RawValue("Environment", "TEMP"), "\"C:\\\\temp dir\"");
  EXPECT_EQ(file.RawValue("Environment", "TMP"), "str(2):\"%USERPROFILE%\\\\Temp\"");
  // A new value in an existing key; a new key at the end; text outside ASCII as \x escapes.
  file.SetString("Software\\Wine\\Explorer", "Desktop", "Default");
  file.SetString("Software\\Wine\\Fonts\\Replacements", "宋体", "say \"hi\"");
  file.SetDword("Software\\Wine\\WineDbg", "ShowCrashDialog", 0);
  file.SetMultiString("Software\\Wine\\Links", "Tahoma", {"a.ttc,A", "b.ttf,B"});
  EXPECT_EQ(file.RawValue("Software\\Wine\\Explorer", "Desktop"), "\"Default\"");
  EXPECT_EQ(file.RawValue("Software\\Wine\\Fonts\\Replacements", "宋体"), "\"say \\\"hi\\\"\"");
  EXPECT_NE(file.Text().find("[Software\\\\Wine\\\\Fonts\\\\Replacements] "), std::string::npos);
  EXPECT_NE(file.Text().find("\"\\x5b8b\\x4f53\"=\"say \\\"hi\\\"\"\n"), std::string::npos);
  EXPECT_EQ(file.RawValue("Software\\Wine\\WineDbg", "ShowCrashDialog"), "dword:00000000");
  EXPECT_EQ(file.RawValue("Software\\Wine\\Links", "Tahoma"), "str(7):\"a.ttc,A\\0b.ttf,B\\0\"");
  // Each value once, in its own key.
  EXPECT_EQ(file.Text().find("\"TEMP\"="), file.Text().rfind("\"TEMP\"="));
  // The old TEMP is gone, not shadowed: only TMP still names %USERPROFILE%.
  EXPECT_EQ(file.Text().find("%USERPROFILE%"), file.Text().rfind("%USERPROFILE%"));
  EXPECT_FALSE(file.RawValue("Environment", "Desktop"));
  EXPECT_EQ(file.Text().find("\"Desktop\""), file.Text().rfind("\"Desktop\""));
}

TEST(HarnessRegistryFile, WineReadsWhatTheSessionWrote) {
  e2e::SessionOptions options;
  options.width = 640;
  options.height = 480;
  options.tempFolder = "C:\\t m p";
  e2e::Session session(options);
  const e2e::ToolResult desktops =
      session.Wine({"reg", "query", "HKCU\\Software\\Wine\\Explorer\\Desktops"});
  EXPECT_NE(desktops.output.find("640x480"), std::string::npos) << desktops.output;
  // reg prints through the console code page, so the Chinese name is read from an export.
  const std::string exported = session.Folder() + "/fonts.reg";
  session.Wine({"reg", "export", "HKCU\\Software\\Wine\\Fonts\\Replacements",
                session.ToWindows(exported), "/y"});
  const std::string fonts = Utf8FromUtf16(e2e::ReadText(exported));
  EXPECT_NE(fonts.find("\"宋体\"=\"WenQuanYi Micro Hei\""), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("\"SimSun\"=\"WenQuanYi Micro Hei\""), std::string::npos) << fonts;
  const e2e::ToolResult links =
      session.Wine({"reg", "query",
                    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                    "/v", "Tahoma Bold"});
  EXPECT_NE(links.output.find("wqy-microhei.ttc,WenQuanYi Micro Hei"), std::string::npos)
      << links.output;
  const e2e::ToolResult env = session.Wine({"reg", "query", "HKCU\\Environment", "/v", "TMP"});
  EXPECT_NE(env.output.find("C:\\t m p"), std::string::npos) << env.output;
}

}  // namespace
