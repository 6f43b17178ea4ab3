// The machine, as the launcher core sees it. One header, two twins: os_win32.cpp (the product)
// and os_posix.cpp (native builds and tests). Nothing here exposes a Win32 type.
//
// Paths are byte strings in the system ANSI code page, handed to the file system unchanged. The
// core writes them Windows style, with "\" between folder and name; the POSIX twin accepts both
// separators and hands back paths with "\", so the core's path rules run unchanged in native tests.
// The POSIX twin also mimics the Windows read-only attribute with the owner's write bit: a file
// without it can be neither deleted nor replaced, even by root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/Failure.h"
#include "os/OwnedFile.h"

namespace os {

// An open file. Every operation raises cv::Failure naming the file and the system's reason;
// a read or write that moves fewer bytes than asked raises too (cv::ReadFailure for reads).
class File : public OwnedFile {
 public:
  File() = default;

  // Opens an existing file for reading only, so a package on a read-only medium works.
  static File OpenRead(const std::string& path);
  // Creates a file for writing, replacing an existing file of that name. Only a plain file is
  // replaced: a link (symbolic or hard) or a reparse point at that name is refused before any
  // byte of it changes, so nothing planted there can lead the writing elsewhere.
  static File Create(const std::string& path);
  // Creates a file where the name was free, in one system call. A File that is not open when
  // anything holds the name already, in any case of its letters: a file, a folder or a link (not
  // followed).
  static File CreateNew(const std::string& path);
  // Creates a new file under a name of its own in folder (which ends in "\"), never one that
  // exists, open for writing; Path() tells its name.
  static File CreateInFolder(const std::string& folder);

  // Reading, writing, seeking, measuring and closing are OwnedFile's.
  // Moves the read/write position by delta bytes.
  void Skip(std::int64_t delta);

 private:
  File(std::intptr_t handle, std::string path) : OwnedFile(handle, std::move(path)) {}
};

// Texts as the system reads them: in its ANSI code page, the one the ANSI file functions use. In
// a double-byte code page a character may take two bytes, and its second byte may be 0x5C, the
// byte of "\": 嘰 is 87 5C in code page 936. So a name or a path is judged by its characters,
// never by its bytes. The Win32 twin asks the system; the POSIX twin reads as code page 936 does
// (0x81 to 0xFE lead a two-byte character).

// The number of bytes (1 or 2) of the character that starts at text[at]; a lead byte that ends
// the text stands alone.
std::size_t CharacterSize(std::string_view text, std::size_t at);
// The text's characters as Unicode code points; false when the bytes are not valid text in the
// code page (a lead byte without its second byte, a pair the code page does not know).
bool DecodeText(std::string_view text, std::u32string& characters);
// Where the last character "\" of text starts, or std::string::npos.
std::size_t FindLastBackslash(std::string_view text);

// True when path names an existing file; a folder does not count.
bool FileExists(const std::string& path);
// True when path names an existing folder.
bool FolderExists(const std::string& path);

// Which file a name reaches, whatever name it was reached by. One file has one identity under
// its long name and its 8.3 short name, in any case of its letters, with or without the dots and
// blanks Windows drops from a name's end, and with a byte the system drops from a name (a lone
// lead byte at its end in a double-byte code page): comparing names as text cannot see all of
// that, comparing identities does. The Win32 twin gives the volume's serial number and the file
// index on it, the POSIX twin the device and the inode number.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;

  bool operator==(const FileIdentity& other) const {
    return Volume == other.Volume && Index == other.Index;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
// The identity of the file or folder that path reaches (a link is followed to what it leads to);
// no value when nothing of that name exists, or a folder of the path is missing. It opens the file
// with no access to its data and shares it in every way, so a file that another program holds
// open, even exclusively, is identified all the same. Any other failure raises cv::Failure naming
// the path and the system's reason: a caller asking whether two names are one file must not take
// "cannot tell" for "no". On ReFS the 64-bit index of a file may be shared by another file, so two
// files may seem one, never one file two.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// Attribute bits as the file system reports them (Windows values; POSIX maps what it can).
enum Attribute : unsigned {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolumeLabel = 0x08,
  kFolder = 0x10,
  kArchive = 0x20,
  kAnyEntry = 0x3F,
  kLink = 0x400,  // a link or another reparse point; never part of a mask
};

// Calls visit with the name and the attributes of every entry of folder (which ends in "\")
// whose hidden, system and folder bits are all admitted by attributeMask, in the file system's
// order, "." and ".." included when the system reports them. The attributes are those the listing
// found, so that a caller need not ask for them again. A folder that cannot be read yields no
// entry. Never raises.
void ForEachEntry(const std::string& folder, unsigned attributeMask,
                  const std::function<void(const std::string& name, unsigned attributes)>& visit);

// Moves the file from over the file to (both in one folder), which it replaces at once: to holds
// either its old bytes or the new ones, never a mixture. A read-only file at to is refused, as
// File::Create refuses it; a link at to is replaced itself, never what it leads to. Raises
// cv::Failure naming both and the system's reason.
void MoveFileOver(const std::string& from, const std::string& to);

// These three report their outcome and never raise.
bool RemoveFile(const std::string& path);
bool RemoveFolder(const std::string& path);
enum class CreateFolderResult { kCreated, kAlreadyExists, kFailed };
CreateFolderResult CreateFolder(const std::string& path);
// As CreateFolder, for a folder of this process alone: when it runs with raised rights, only
// administrators and SYSTEM may enter the folder (a protected access list, inherited by what is
// made inside), so the user's unelevated processes can neither write nor plant anything there.
// The POSIX twin makes it for its owner alone.
CreateFolderResult CreatePrivateFolder(const std::string& path);

// True when path itself, not what it leads to, is a symbolic link or a junction (on Windows any
// reparse point). A trailing "\" does not make it follow the link. Never raises.
bool IsLink(const std::string& path);
// Removes the link path itself, never anything it leads to; false when that failed. Under Wine a
// Unix symbolic link can be told by its name but is opened only as its target: it stays, and so
// does its target. Never raises.
bool RemoveLink(const std::string& path);

// A folder held open from Open to Release. On Windows, while it is held nobody can rename, delete
// or replace the folder, its holder included: release it before removing the folder. Files inside
// can be created and deleted meanwhile. The POSIX twin holds a descriptor, which stops nothing.
class FolderHold {
 public:
  FolderHold() = default;
  ~FolderHold();
  FolderHold(FolderHold&& other) noexcept;
  FolderHold& operator=(FolderHold&& other) noexcept;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  // Opens folder without following a link. Raises cv::Failure when it is missing, is no folder
  // or is itself a link.
  static FolderHold Open(const std::string& folder);
  void Release() noexcept;
  bool IsHeld() const { return handle_ != kInvalid; }

  // Removes the entry name (as ForEachEntry gave it) from the held folder: a file, or a link or
  // another reparse point as itself, never what it leads to. A subfolder, a read-only file, a file
  // in use, a name with a separator and an entry that the system opens only as what it leads to
  // stay: under Wine a Unix symbolic link shows no reparse point and is opened as its target, so
  // it stays, and so does its target. False when nothing was removed. Never raises.
  bool RemoveEntry(const std::string& name) const;

 private:
  static constexpr std::intptr_t kInvalid = -1;
  FolderHold(std::intptr_t handle, std::string folder)
      : handle_(handle), folder_(std::move(folder)) {}

  std::intptr_t handle_ = kInvalid;
  std::string folder_;  // as Open was given it, without trailing separators
};

// The system's folder for temporary files, ending in "\"; empty when the system cannot tell.
std::string TempFolder();
// The folder of the running program file, ending in "\".
std::string ProgramFolder();
// The name of the running program file, without its folder.
std::string ProgramFileName();
// The current working folder, without a trailing "\" unless it is a root.
std::string CurrentFolder();
// The absolute form of path, resolved against the current folder (on Windows, the current folder
// of the drive it names) as the system resolves it, without looking at the disk. Empty when the
// system cannot form it.
std::string FullPath(const std::string& path);
// The raw command line of this process, program name first.
std::string CommandLine();

// Starts commandLine (program first) in the current working folder with the given show
// command, waits for it without a time limit and returns its exit code; -1 when it cannot be
// started, or when the command line exceeds 512 characters or the working folder 255. A child
// may end with -1 itself: only startFailure tells the two apart. When it is given and the
// program could not be started, it receives what failed and why ("cannot start X: reason");
// otherwise it is left as it was. On Windows a program that needs administrator rights is
// started through the elevation prompt. afterStart, when given, runs as soon as the call that
// starts the program has returned, whether it started it or not, and before the wait: what is
// held only until the start can be let go there.
std::int32_t RunAndWait(const std::string& commandLine, int showMode,
                        std::string* startFailure = nullptr,
                        const std::function<void()>& afterStart = nullptr);
constexpr int kShowNormal = 5;  // SW_SHOW

// Asks the system to restart, with the shutdown privilege enabled first and no force flag, so
// that running programs can still ask the user to save work. A refused request is not reported
// to the caller; its reason goes to the debugger (WriteDebugText).
void RequestRestart();

// Writes text (system ANSI code page) where a debugger or a support person's tool can read it;
// nothing in a native build. Never raises.
void WriteDebugText(const std::string& text);

}  // namespace os
