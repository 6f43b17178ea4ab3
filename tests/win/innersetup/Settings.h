// innersetup.ini, read from the program's own folder: lines of key=value, in UTF-8.
//   restart=1        leave the restart marker "~~~~~~~~.~~~" in the program's folder
//   subfolder=NAME   leave an empty subfolder NAME in the program's folder
//   exitcode=N       end with exit code N
//   sleep=N          wait N milliseconds before ending (with a window shown, events are served)
//   window=CAPTION   show a top-level window with this caption while waiting
//   msgbox=TEXT      show a message box with this text (caption "innersetup") and wait for OK
//   lockself=1       first open its own file with no sharing, as some setup programs do; a
//                    refusal's error code (32 when another process holds it) is the exit code
// In the two texts "\n" and "\r" stand for line breaks and "\\" for a backslash. Unknown keys
// and lines without "=" are ignored; a missing file means all defaults.
#pragma once

#include <string>

struct Settings {
  bool found = false;
  bool restart = false;
  std::string subfolder;
  unsigned long exitCode = 0;
  unsigned long sleepMs = 0;
  bool lockSelf = false;
  std::string window;  // UTF-8
  std::string msgbox;  // UTF-8
};

// Parses the text of an innersetup.ini.
Settings ParseSettings(const std::string& text);
