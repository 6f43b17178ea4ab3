// What innersetup.exe sees of how it was started: the show command its parent handed over, and
// the windows of its parent (the launcher) that still exist while it runs.
#pragma once

#include "Report.h"

// Appends "showflag=1|0" (STARTF_USESHOWWINDOW was set), "show=N" (wShowWindow), "parent=PID",
// and one "parentwindow=<class>|<visible 0/1>|<title>" line for every top-level window of the
// parent process, hidden ones included.
void ReportStartView(Report& report);
