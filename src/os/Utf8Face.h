// The machine's UTF-8 face, the one cvpack uses (AnsiFace.h is the launcher's ANSI face): one
// header, a POSIX twin (PosixUtf8Face.cpp) and a Win32 twin (Win32Utf8Face.cpp), chosen by the
// build. What it does alike with the launcher's face, the File class and the verbs on files and
// folders, is declared once, in FaceVerbs.h; the rest is cvpack's alone.
//
// Inside the tool every text the user gave or reads is UTF-8: the arguments, the names of the
// source files, paths, and what is printed. On Linux that is the locale's own form; on Windows the
// twin takes the wide command line and the wide file API and converts at the edge, so names that
// the ANSI code page cannot spell still work. Package names and the title are bytes in a code
// page (936 by default); Encode and Decode move between the two. Paths are the system's own:
// names are matched as the file system matches them, with "/" (and on Windows "\") between
// folder and name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "os/OwnedFile.h"

namespace os::utf8 {

#include "os/FaceVerbs.h"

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

// While one lives, an interrupt waits, so that what is done under it (renaming files into place
// and taking them off the list) is done whole or not at all. Holds nest. A hold serves work that
// must not be cut in the middle, such as swapping a package; it is not for the many files of an
// extraction, which would all wait on one another.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// While one lives, a file may be made and listed: an interrupt that comes meanwhile waits for it to
// end (and for every other one) before it removes what is listed, but the threads making files do
// not wait for one another, so the system's open runs outside any lock. Once an interrupt has come,
// a new one never returns: no file is made after the list was emptied. File::Create, CreateNew
// and CreateInFolder make one themselves; a caller that lists the file it makes wraps both in one,
// so that no interrupt falls between making and listing. Nothing under one may take a hold.
class FileMaking {
 public:
  FileMaking();
  ~FileMaking();
  FileMaking(const FileMaking&) = delete;
  FileMaking& operator=(const FileMaking&) = delete;
};

// Anything under that name, a link included (not followed, so a broken one counts).
bool Exists(const std::string& path);
// Moves from to to where the name to was free, in one step: false, and nothing moved, when
// anything holds it (a file, a folder, a link even one that leads nowhere). Unlike MoveOver it
// does not wait for the disk on Windows. FailOneRenameForTests (TestSeams.h) fails it as it
// fails MoveOver.
bool MoveNew(const std::string& from, const std::string& to);
// Puts the folder's own record of its names on the disk, so that moves inside it (MoveOver,
// MoveNew) survive a crash (a no-op where the file system journals them itself).
void FlushFolder(const std::string& folder);
// True when both paths name the same existing folder.
bool SameFolder(const std::string& a, const std::string& b);
std::string Join(const std::string& folder, const std::string& name);

unsigned ProcessId();
bool StderrIsTerminal();
void WriteOut(const std::string& utf8);
void WriteErr(const std::string& utf8);

}  // namespace os::utf8
