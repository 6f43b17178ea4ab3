// The one rule on the name of a file that a package entry becomes: the launcher refuses an entry
// by it before anything is written for that entry, and cvpack refuses, reports and skips by it,
// so the two can never disagree.
//
// The rule judges characters, never bytes: in a double-byte code page the second byte of a
// character may be 0x5C ("\") or any other ASCII byte, and such a character is just a letter.
// The caller decodes the name first: the launcher as its file functions will read it
// (EntryCharacters: in the system code page, or in UTF-8 once a stamped launcher has turned its
// names into UTF-8, core/NamesEncoding.h), cvpack in the code page of the package.
//
// Only what Windows would write somewhere else is refused. A name that Windows stores otherwise
// than it is written ("readme." is stored as "readme") is written all the same: the inner program
// opening the same bytes finds the same file.
#pragma once

#include <string>

namespace cv {

// Why Windows cannot hold a file of this name directly in a folder, or empty when it can. Refused:
// an empty name, "." and "..", a name of dots and blanks only (Windows drops them at the end, and
// nothing would be left), control characters, < > : " / \ | ? *, and the names of devices (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or without an extension; the write
// would go to the device).
std::string FileNameProblem(const std::u32string& name);

// The name as Windows stores it: without the dots and blanks at its end.
std::u32string StoredName(std::u32string name);

// Whether two names are one file in a folder as Windows compares them: stored names equal but for
// the case of ASCII letters (letters beyond ASCII are compared as they stand).
bool SameFileName(const std::u32string& a, const std::u32string& b);

// Whether the name is that of one of the package's three files, as Windows compares names.
bool IsPackageFileName(const std::u32string& name);

// The characters of name bytes as the launcher's file functions read them: in the system code
// page, or in UTF-8 with UTF-8 names (os/AnsiFace.h).
// Bytes that are not valid text there still reach the file system: the system turns a pair or a
// byte it does not know into a character of its own, never into "\" or another ASCII one, so such
// a character stands here as U+FFFD.
std::u32string EntryCharacters(const std::string& bytes);

// The launcher's form: the rule on the name's bytes as the catalogue holds them.
std::string EntryNameProblem(const std::string& bytes);

}  // namespace cv
