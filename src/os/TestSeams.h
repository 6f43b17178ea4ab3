// The OS layer's fault switches, all in this one block. Each is named Verb...ForTests, each is off
// until a test turns it on, and ResetForTests turns them all off again.
//
// They are compiled into setup.exe and cvpack on purpose: the program the tests drive is the one
// that ships, not a build of its own, and a switch that is off costs one comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {

// The next bytes bytes written through any file of either face succeed and every byte after them
// fails as on a full disk, the way a small disk would. A negative value lifts the limit.
void LimitWritesForTests(std::int64_t bytes);
// The next count moves (MoveOver of either face, and the UTF-8 face's MoveNew) succeed, the one
// after them fails, and the rest succeed again. Negative: none fails.
void FailOneRenameForTests(int count);
// The POSIX twin matches a name only as it is written, not also without regard to case as
// Windows does: for the native benchmark, whose yardsticks write exact names and whose folders
// hold thousands, where the twin's plain scan of the folder for each new name would be measured
// instead of the extraction. The Win32 twin has no such scan; Windows matches names itself.
void MatchNamesExactlyForTests(bool exactly);
// An interrupt empties the interrupt list (Utf8Face.h) and then, instead of ending the process,
// lets it run on: InterruptForTests returns the exit status it would have ended with.
void KeepRunningOnInterruptForTests(bool keep);
// Runs what the twin runs when the system reports the interrupt event: on POSIX a signal's
// number, on Windows a console control event (CTRL_C_EVENT...). Returns the exit status, or 0 for
// an event the twin leaves to the system. Turn KeepRunningOnInterruptForTests on first.
int InterruptForTests(unsigned long event);
// os::ProgramResource(name) gives bytes from now on (an empty vector: as if there were none), in
// place of what the program's image holds.
void ReplaceProgramResourceForTests(const char* name, std::vector<std::uint8_t> bytes);
// os::UserUiLanguage() gives language from now on; 0 gives the system's answer again.
void UseUiLanguageForTests(std::uint16_t language);
// The Win32 twin of os/Sha256.h loads bcrypt.dll as on a Windows 7 that refuses the flag
// LOAD_LIBRARY_SEARCH_SYSTEM32 (no KB2533623): by the system folder's full path. The POSIX twin
// loads nothing.
void RefuseSystemFolderSearchForTests(bool refuse);
// Every switch above off.
void ResetForTests();

// What the twins ask of the switches. How many of count bytes the write limit lets through: the
// twins write those, then fail.
std::size_t WritableBytes(std::size_t count);
// False for the rename chosen to fail.
bool RenameAllowed();
bool NamesMatchExactly();
bool KeepsRunningOnInterrupt();
bool RefusesSystemFolderSearch();
// The bytes set for the resource name, or null when no test replaced it.
const std::vector<std::uint8_t>* ProgramResourceReplacement(const char* name);
// The UI language set by a test, or 0.
std::uint16_t UiLanguageReplacement();
// What ResetForTests asks of the two switches of os/Program.h.
void ResetProgramForTests();

}  // namespace os
