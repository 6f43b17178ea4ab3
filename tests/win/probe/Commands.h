// The probe's commands. Each takes the options after its name and returns the exit code:
// 0 done, 1 bad command line, 2 a bounded wait ran out, 3 a system call failed.
#pragma once

#include "Options.h"

namespace probe {

constexpr int kDone = 0;
constexpr int kUsage = 1;
constexpr int kTimedOut = 2;
constexpr int kSystemError = 3;

int ListCommand(const Options& options);
int WaitCommand(const Options& options);
int CloseCommand(const Options& options);
int MoveCommand(const Options& options);
int CaptureCommand(const Options& options);
int PixelsCommand(const Options& options);
int MessageBoxCommand(const Options& options);
int PressOkCommand(const Options& options);
int MetricsCommand(const Options& options);
int RunCommand(const Options& options);
int KeepCommand(const Options& options);
int ExitWindowsCommand(const Options& options);
int SwapCommand(const Options& options);

}  // namespace probe
