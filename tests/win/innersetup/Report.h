// The log innersetup.exe appends to, at the path in CV_INNERSETUP_LOG (a Windows path). One run
// is a block of key=value lines between "begin" and "end":
//   begin
//   pid=1234
//   cmdline=<GetCommandLineA bytes>
//   argc=2                       then argv0=..., argv1=... as the C runtime split them
//   cwd=<the working folder>     self=<the program file>     folder=<its folder, with "\">
//   ini=1                        innersetup.ini was found beside the program
//   showflag=1, show=5           STARTF_USESHOWWINDOW set, and wShowWindow, from its start-up info
//   parent=<pid>                 then parentwindow=<class>|<visible 0/1>|<title (UTF-8)> for every
//                                top-level window of the parent process it can see
//   file=<name>|<size>|<adler32> one line per file beside the program (8 lower-case hex digits)
//   dir=<name>                   one line per folder beside the program
//   wfile=<name>|<size>|<adler32> the files again through the wide calls, names in UTF-8
//   wcmdline=<GetCommandLineW in UTF-8>
//   restart=1, subfolder=NAME    what the program left behind, when it did
//   exitcode=N
//   end
// Values are bytes as the program saw them (ANSI code page), with "%" and every byte outside
// 0x20-0x7E written as %XX, so code-page names and odd blanks read back exactly.
#pragma once

#include <string>

class Report {
 public:
  void Add(const std::string& key, const std::string& value);
  void Add(const std::string& key, unsigned long value) { Add(key, std::to_string(value)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string Escape(const std::string& bytes);
