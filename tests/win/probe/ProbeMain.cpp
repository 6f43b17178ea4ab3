// probe.exe: a console program run beside the launcher in the same Wine prefix. It finds windows,
// reports their placement and texts, reads pixels back, reads and dismisses message boxes, and
// starts programs with an exact command line. Answers go to stdout as UTF-8 record lines (see
// Text.h); every wait is bounded by --timeout (milliseconds).
#include <exception>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "Commands.h"
#include "Text.h"

namespace {

struct Command {
  const wchar_t* name;
  int (*run)(const probe::Options&);
  const char* usage;
};

const Command kCommands[] = {
    {L"list", probe::ListCommand, "list [--class C] [--title T] [--pid P] [--visible]"},
    {L"wait", probe::WaitCommand,
     "wait [--class C] [--title T] [--pid P] [--visible] [--gone] [--timeout MS]"},
    {L"close", probe::CloseCommand, "close --hwnd H [--wm-close]"},
    {L"move", probe::MoveCommand, "move --hwnd H --x X --y Y"},
    {L"capture", probe::CaptureCommand,
     "capture (--hwnd H [--client] | --screen) --out PATH [--bits 24|32]"},
    {L"pixels", probe::PixelsCommand, "pixels (--hwnd H [--client] | --screen) x,y..."},
    {L"msgbox", probe::MessageBoxCommand, "msgbox [--hwnd H | --pid P] [--timeout MS]"},
    {L"press-ok", probe::PressOkCommand, "press-ok [--hwnd H | --pid P] [--timeout MS]"},
    {L"metrics", probe::MetricsCommand, "metrics"},
    {L"run", probe::RunCommand,
     "run --cmdline-hex HEX [--cwd-hex HEX] [--show N] [--timeout MS] [--wide]"},
    {L"keep", probe::KeepCommand, "keep [--timeout MS]"},
    {L"exitwindows", probe::ExitWindowsCommand, "exitwindows"},
    {L"swap", probe::SwapCommand, "swap (--folder F | --folder-hex HEX)"},
};

int Usage() {
  std::string text = "usage:";
  for (const Command& command : kCommands) text += std::string("\n  probe ") + command.usage;
  text += "\n  (--title-hex, --class-hex, --out-hex take UTF-8 in hex)";
  probe::PrintError(text);
  return probe::kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  for (const Command& command : kCommands) {
    if (std::wstring(argv[1]) != command.name) continue;
    try {
      return command.run(probe::Options(argc, argv, 2));
    } catch (const std::invalid_argument& e) {
      probe::PrintError(std::string(e.what()) + "\nusage: probe " + command.usage);
      return probe::kUsage;
    } catch (const std::exception& e) {
      probe::PrintError(e.what());
      return probe::kSystemError;
    }
  }
  // Started with no command of ours, as when the probe stands in for an inner setup program: what
  // it was given, for whoever reads its standard error (the demo does).
  if (argc >= 2) {
    probe::PrintError("started as " + probe::ToUtf8(GetCommandLineW()) +
                      ", which names no command; ending with exit code " +
                      std::to_string(probe::kUsage));
  }
  return Usage();
}
