// The one rule on the name of a file that a package entry becomes: the launcher refuses an entry
// by it before anything is written for that entry, and cvpack refuses, reports and skips by it,
// so the two can never disagree.
//
// The rule judges characters, never bytes: in a double-byte code page the second byte of a
// character may be 0x5C ("\") or any other ASCII byte, and such a character is just a letter.
// The caller decodes the name first: the launcher in the system code page (os::DecodeText),
// which is what the ANSI file functions will use, cvpack in the code page of the package.
#pragma once

#include <string>

namespace cv {

// Why Windows cannot hold a file of this name directly in a folder, or empty when it can. Refused:
// an empty name, "." and "..", control characters, < > : " / \ | ? *, a trailing dot or blank
// (Windows drops them, so the file would be written under another name), and the names of
// devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or without an
// extension; the write would go to the device).
std::string FileNameProblem(const std::u32string& name);

// The launcher's form: the name's bytes as the catalogue holds them, read in the system code
// page. Bytes that are not valid text there are refused too.
std::string EntryNameProblem(const std::string& bytes);

}  // namespace cv
