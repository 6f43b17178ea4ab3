// The rules a package entry's name must meet before the launcher can write it: the launcher's
// own (on the name's bytes in the package's code page), the catalogue's 80 bytes, and what a
// Windows file system accepts as a file name. create refuses, verify reports and extract refuses
// by the same functions, so the three can never disagree.
#pragma once

#include <string>

namespace cvpack {

// Why the launcher refuses these name bytes, or empty: empty, ".", "..", or holding "\", "/"
// or ":". In a multi-byte code page the second byte of a character can be "\".
std::string LauncherNameProblem(const std::string& bytes);

// Why Windows cannot create a file of this name (UTF-8), or empty: characters it forbids,
// a trailing dot or blank, a device name such as CON or LPT1.
std::string WindowsNameProblem(const std::string& name);

// Every reason why a source file of this name (UTF-8) cannot become an entry under codePage;
// empty when it can. On success bytes holds the encoded name.
std::string SourceNameProblem(const std::string& name, int codePage, std::string& bytes);

// Every reason why the launcher could not write an entry of these name bytes; empty when it can.
// On success name holds the name as UTF-8.
std::string EntryNameProblems(const std::string& bytes, int codePage, std::string& name);

// The name bytes as they can be shown: decoded from the code page, or, when they do not decode,
// with each byte outside printable ASCII written as \xNN.
std::string DisplayName(const std::string& bytes, int codePage);

// A text in double quotes, with bytes that are not valid UTF-8 written as \xNN.
std::string Quoted(const std::string& utf8);

}  // namespace cvpack
