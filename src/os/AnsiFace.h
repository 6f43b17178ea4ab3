// The machine, as the launcher core sees it: its ANSI face. One header, two twins:
// Win32AnsiFace.cpp (the product) and PosixAnsiFace.cpp (native builds and tests). Nothing here
// exposes a Win32 type. What it does alike with cvpack's face (Utf8Face.h), the File class and the
// verbs on files and folders, is declared once, in FaceVerbs.h; the rest is the launcher's alone.
//
// Paths are byte strings in the system ANSI code page, handed to the file system unchanged, unless
// the launcher switched the face to UTF-8 names (UseUtf8Names, below). The core writes them Windows
// style, with "\" between folder and name; the POSIX twin accepts both separators and hands back
// paths with "\", and matches a name without regard to the case of its ASCII letters when no entry
// matches it exactly, so the core's path rules run unchanged in native tests. It also mimics the
// Windows read-only attribute with the owner's write bit: a file without it can be neither deleted
// nor replaced, even by root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "os/OwnedFile.h"

namespace os {

#include "os/FaceVerbs.h"

// How the face spells every name and path that passes it, both ways: the system's ANSI code page,
// as the launcher is built, or UTF-8, chosen once at start, before the command line is read, by a
// launcher whose names come in a code page of their own. With UTF-8 names the Win32 twin turns
// each path into UTF-16 and calls the wide functions, and what the system gives (the program's
// path, the temporary-files folder, the command line, listed names, the system's reasons) comes
// through the wide functions as UTF-8, which loses nothing; CharacterSize, DecodeText, AnsiToUtf8
// and WriteDebugText then read UTF-8 too. The POSIX twin's names are bytes either way; only its
// reading of texts changes. Not for threads that run at the same time as the switch.
void UseUtf8Names(bool utf8);
bool Utf8Names();

// bytes, text in the Windows code page codePage, as UTF-8; false when they are not valid text
// there (a lead byte without its second byte, a byte or a pair the code page does not define) or
// the system has no such code page. The Win32 twin asks the system (MB_ERR_INVALID_CHARS), the
// POSIX twin the C library's converter of that code page. Never raises but for memory.
bool CodePageToUtf8(std::string_view bytes, std::uint32_t codePage, std::string& utf8);

// Texts as the system reads them: in its ANSI code page, the one the ANSI file functions use. In
// a double-byte code page a character may take two bytes, and its second byte may be 0x5C, the
// byte of "\": 嘰 is 87 5C in code page 936. So a name or a path is judged by its characters,
// never by its bytes. The Win32 twin asks the system; the POSIX twin reads as code page 936 does
// (0x81 to 0xFE lead a two-byte character). With UTF-8 names both read UTF-8, where a character
// takes one to four bytes and no byte of one is ASCII.

// The number of bytes (1 or 2; up to 4 with UTF-8 names) of the character that starts at
// text[at]; a lead byte that ends the text, or a byte that starts no character, stands alone.
std::size_t CharacterSize(std::string_view text, std::size_t at);
// The text's characters as Unicode code points; false when the bytes are not valid text in the
// code page (a lead byte without its second byte, a pair the code page does not know).
bool DecodeText(std::string_view text, std::u32string& characters);
// Where the last character "\" of text starts, or std::string::npos.
std::size_t FindLastBackslash(std::string_view text);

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

// As CreateFolder, for a folder of this process alone: when it runs with raised rights, only
// administrators and SYSTEM may enter the folder (a protected access list, inherited by what is
// made inside), so the user's unelevated processes can neither write nor plant anything there.
// The POSIX twin makes it for its owner alone.
bool CreatePrivateFolder(const std::string& path);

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

  // Removes the entry name (as ListFolder gave it) from the held folder: a file, or a link or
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

// Writes text (system ANSI code page, or UTF-8 with UTF-8 names) where a debugger or a support
// person's tool can read it; nothing in a native build. Never raises.
void WriteDebugText(const std::string& text);

// text with every %NAME% replaced by the environment variable NAME, as Windows expands it: a
// name that is not set stays as written, %s and all. Empty when the system cannot expand it.
std::u16string ExpandEnvironment(const std::u16string& text);
// Appends bytes at the end of the file at path (UTF-16), which is made when missing, in one
// write, and closes it again; others may read and append meanwhile. False when it could not be
// opened or written whole. Never raises.
bool AppendToFile(const std::u16string& path, const std::string& bytes);
// text (system ANSI code page) as UTF-8; a byte that starts no character of the code page
// becomes "?". With UTF-8 names, text as it is but for such bytes. Never raises but for memory.
std::string AnsiToUtf8(const std::string& text);

}  // namespace os
