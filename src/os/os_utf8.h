// The machine's UTF-8 face, the one cvpack uses (os.h is the launcher's ANSI face): one header, a
// POSIX twin (os_utf8_posix.cpp) and a Win32 twin (os_utf8_win32.cpp), chosen by the build.
//
// Inside the tool every text the user gave or reads is UTF-8: the arguments, the names of the
// source files, paths, and what is printed. On Linux that is the locale's own form; on Windows the
// twin takes the wide command line and the wide file API and converts at the edge, so names that
// the ANSI code page cannot spell still work. Package names and the title are bytes in a code
// page (936 by default); Encode and Decode move between the two.
//
// Every file operation raises cv::Failure naming the path and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "os/OwnedFile.h"

namespace os::utf8 {

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Raises cv::Failure when the system has no converter for the code page.
void CheckCodePage(int codePage);
// UTF-8 to the code page; false when the text is not valid UTF-8 or a character has no form there.
bool Encode(const std::string& utf8, int codePage, std::string& bytes);
// The code page to UTF-8; false when the bytes are not valid there.
bool Decode(const std::string& bytes, int codePage, std::string& utf8);
// The upper-case form under which Windows file systems compare names.
std::string FoldCase(const std::string& utf8);

// Interrupts. From HandleInterrupts on, an interrupt (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl-C,
// Ctrl-Break or the console's closing, logging off or shutting down) removes every path on the
// interrupt list and ends the process at once with its exit status: 128 and the signal's number,
// so 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP; on Windows 130 for Ctrl-C and Ctrl-Break
// and 129 for the others, which end the console as a hang-up does. An interrupt that the parent
// ignores (nohup, a background job) stays ignored.
//
// The removal runs on a thread of its own (a thread waiting in sigwait; the thread Windows starts
// for the console's handler), never in a signal handler, so it may take locks and allocate. Call
// it before any other thread starts: on POSIX the threads inherit the mask that keeps the signals
// for that one thread.
void HandleInterrupts();

// A path on the interrupt list while it lives (or until Release). A file is listed only once its
// name is surely its own: made just now, or a temporary name of this process.
class RemovedOnInterrupt {
 public:
  RemovedOnInterrupt() = default;
  explicit RemovedOnInterrupt(const std::string& path);
  ~RemovedOnInterrupt() { Release(); }
  RemovedOnInterrupt(RemovedOnInterrupt&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  RemovedOnInterrupt& operator=(RemovedOnInterrupt&& other) noexcept;
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

  void Release();

 private:
  std::uint64_t id_ = 0;  // 0: not listed
};

// While one lives, an interrupt waits, so that what is done under it (making a file and listing
// it, renaming files into place and taking them off the list) is done whole or not at all. Holds
// nest. File::Create and CreateNew hold interrupts themselves: no file is made once an interrupt
// has emptied the list.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// An open file named by a UTF-8 path (see above). It reads, writes, seeks and closes exactly as
// os::File does, since both inherit that from OwnedFile; each verb below keeps the contract of
// os::File's verb of the same name.
class File : public OwnedFile {
 public:
  File() = default;

  // Opens an existing file for reading only; a folder is refused.
  static File OpenRead(const std::string& path);
  // The same for a plain file only, and without waiting: a FIFO, a device or a socket at the name
  // is refused, named as what it is. Opening a FIFO for reading the ordinary way waits for a
  // writer, for ever if none comes.
  static File OpenPlainRead(const std::string& path);
  // Creates a file for writing, replacing an existing plain file of that name. A link (symbolic
  // or hard), a reparse point or a read-only file at that name is refused before any byte of it
  // changes.
  static File Create(const std::string& path);
  // Creates a file where the name was free, in one system call. A File that is not open when
  // anything holds the name already: a file, a folder or a link, even one that leads nowhere (a
  // link is never followed), so nothing is written through a link or into a second name of
  // another file.
  static File CreateNew(const std::string& path);

  // Reading, writing, seeking, measuring and closing are OwnedFile's.
  // Puts what was written on the disk before it returns, so that a crash cannot leave the file
  // shorter once it has been renamed into place.
  void Flush();

 private:
  File(std::intptr_t handle, std::string path) : OwnedFile(handle, std::move(path)) {}
};

enum class EntryKind { kFile, kFolder, kOther };

struct FolderEntry {
  std::string Name;
  EntryKind Kind = EntryKind::kOther;
  std::int64_t Size = 0;
};

// Every entry of folder but "." and "..", in no particular order. Links are followed.
std::vector<FolderEntry> ListFolder(const std::string& folder);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// Anything under that name, a link included (not followed, so a broken one counts).
bool Exists(const std::string& path);
// Creates folder unless it exists already; true when it made it, and so knows it empty.
bool MakeFolder(const std::string& path);
// Renames from to to, replacing a file of that name.
void Replace(const std::string& from, const std::string& to);
// Renames from to to where the name to was free, in one step: false, and nothing moved, when
// anything holds it (a file, a folder, a link even one that leads nowhere). Unlike Replace it
// does not wait for the disk on Windows.
bool MoveNew(const std::string& from, const std::string& to);
// Puts the folder's own record of its names on the disk, so that renames inside it survive a
// crash (a no-op where the file system journals them itself).
void FlushFolder(const std::string& folder);
// Replace and MoveNew are the verbs that os/TestSeams.h can make fail once.
// Removes a file; false when that failed. Never raises.
bool Remove(const std::string& path);
// Removes a folder if it is empty; false when it is not, or that failed. Never raises.
bool RemoveEmptyFolder(const std::string& path);
// True when both paths name the same existing folder.
bool SameFolder(const std::string& a, const std::string& b);
std::string Join(const std::string& folder, const std::string& name);

unsigned ProcessId();
bool StderrIsTerminal();
void WriteOut(const std::string& utf8);
void WriteErr(const std::string& utf8);

}  // namespace os::utf8
