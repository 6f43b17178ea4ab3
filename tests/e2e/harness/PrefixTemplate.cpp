#include "PrefixTemplate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Config.h"
#include "Errors.h"
#include "RegistryFile.h"
#include "Subprocess.h"
#include "WineChoice.h"

namespace fs = std::filesystem;

namespace e2e {

// No Mono or Gecko installer at prefix creation, and no menu entries written into $HOME.
const char* const kDllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

namespace {

// Bump when the recipe below changes, so older templates are made anew.
const char* const kRecipe = "cv-e2e-template-4";

class TemplateLock {
 public:
  explicit TemplateLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw HarnessError("cannot open " + path + ": " + std::strerror(errno));
    // Bounded: making a template takes about 10 s; a holder that stays far longer is stuck.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        close(fd_);
        throw HarnessError("waited 5 minutes for the prefix template lock " + path);
      }
      std::this_thread::sleep_for(Milliseconds(50));
    }
  }
  ~TemplateLock() { close(fd_); }
  TemplateLock(const TemplateLock&) = delete;
  TemplateLock& operator=(const TemplateLock&) = delete;

 private:
  int fd_;
};

std::string TemplateFolder() {
  return E2eFolder() + "/wine-template";
}

std::string Stamp() {
  const ToolResult version = RunTool({"wine", "--version"}, {}, Milliseconds(20000));
  // A 32-bit and a 64-bit prefix differ throughout: a template made for the other kind of build
  // is made anew.
  return std::string(kRecipe) + " " + WinArchitecture() + " " + version.output;
}

bool IsProgramFile(const fs::path& path) {
  static const char* const kKinds[] = {".dll", ".exe", ".nls", ".sys", ".vxd", ".drv", ".ocx",
                                       ".cpl", ".acm", ".tlb", ".ds",  ".com", ".ax",  ".msstyles"};
  const std::string kind = path.extension().string();
  for (const char* known : kKinds) {
    if (kind == known) return true;
  }
  return false;
}

// Replaces each program file of slim/drive_c/windows by a symlink to the same file in fullFinal
// (the path full/ will have once the template is in place).
void LinkProgramFiles(const std::string& slim, const std::string& fullFinal) {
  const fs::path windows = fs::path(slim) / "drive_c" / "windows";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(windows)) {
    if (entry.is_regular_file() && !entry.is_symlink() && IsProgramFile(entry.path())) {
      files.push_back(entry.path());
    }
  }
  for (const fs::path& file : files) {
    const fs::path relative = fs::relative(file, slim);
    fs::remove(file);
    fs::create_symlink(fs::path(fullFinal) / relative, file);
  }
}

void CopyWineFonts(const std::string& slim) {
  const fs::path fonts = fs::path(slim) / "drive_c" / "windows" / "Fonts";
  fs::create_directories(fonts);
  // This Wine does not find its own fonts where they are installed.
  for (const auto& entry : fs::directory_iterator("/usr/share/wine/fonts")) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), fonts / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

void WriteSettings(const std::string& slim) {
  RegistryFile user = RegistryFile::Load(slim + "/user.reg");
  // Without a window manager every DestroyWindow of a top-level window stalls for about 2 s;
  // Wine's virtual desktop avoids that and draws frames and captions as Windows does.
  user.SetString("Software\\Wine\\Explorer", "Desktop", "Default");
  user.SetString("Software\\Wine\\Explorer\\Desktops", "Default", "800x600");
  // The launcher's layouts ask for these fonts by name; only the WenQuanYi font draws Chinese.
  user.SetString("Software\\Wine\\Fonts\\Replacements", "SimSun", "WenQuanYi Micro Hei");
  user.SetString("Software\\Wine\\Fonts\\Replacements", "宋体", "WenQuanYi Micro Hei");
  // A crashing program ends instead of waiting for a person to close a dialog.
  user.SetDword("Software\\Wine\\WineDbg", "ShowCrashDialog", 0);
  user.Save(slim + "/user.reg");
  // Dialogs and captions are drawn in Tahoma (bold for captions), which holds no Chinese; Windows
  // links its UI fonts to a CJK font, so Chinese reads under any code page. Link both faces to
  // the WenQuanYi font the same way.
  RegistryFile system = RegistryFile::Load(slim + "/system.reg");
  for (const char* face : {"Tahoma", "Tahoma Bold"}) {
    system.SetMultiString("Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                          face, {"wqy-microhei.ttc,WenQuanYi Micro Hei"});
  }
  system.Save(slim + "/system.reg");
}

void MakeTemplate(const std::string& stamp) {
  const std::string folder = TemplateFolder();
  const std::string building = folder + ".new";
  fs::remove_all(building);
  fs::create_directories(building);
  const std::string full = building + "/full";
  const std::vector<std::string> env =
      Environment({{"WINEPREFIX", full},
                   {"WINEDEBUG", "-all"},
                   {"WINEDLLOVERRIDES", kDllOverrides},
                   {"LC_ALL", "C.UTF-8"}},
                  {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "LC_*"});
  try {
    RunTool({"wineboot", "-i"}, env, std::chrono::minutes(3));
    // The registry reaches the disk when the prefix's wineserver ends.
    RunTool({"wineserver", "-w"}, env, std::chrono::minutes(1));
  } catch (const HarnessError&) {
    RunTool({"wineserver", "-k"}, env, Milliseconds(20000), false);
    throw;
  }
  const std::string slim = building + "/slim";
  RunTool({"cp", "-a", full, slim}, {}, std::chrono::minutes(2));
  LinkProgramFiles(slim, folder + "/full");
  CopyWineFonts(slim);
  WriteSettings(slim);
  WriteText(building + "/stamp", stamp);
  fs::remove_all(folder);
  fs::rename(building, folder);
}

}  // namespace

std::string EnsurePrefixTemplate() {
  fs::create_directories(E2eFolder());
  TemplateLock lock(E2eFolder() + "/wine-template.lock");
  const std::string stamp = Stamp();
  if (ReadText(TemplateFolder() + "/stamp") != stamp) MakeTemplate(stamp);
  return TemplateFolder() + "/slim";
}

void RemakePrefixTemplate() {
  fs::create_directories(E2eFolder());
  TemplateLock lock(E2eFolder() + "/wine-template.lock");
  MakeTemplate(Stamp());
}

}  // namespace e2e
