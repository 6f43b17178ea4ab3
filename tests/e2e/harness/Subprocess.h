// Unix child processes of the harness (Xvfb, wine, wineserver, cp, import): started by fork and
// exec, waited for with a bound, ended by their own pid. A Child that goes out of scope still
// running is killed and reaped, so no test leaves a process behind, whatever way it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Milliseconds = std::chrono::milliseconds;

struct Command {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  std::vector<std::string> env;   // the whole environment, "NAME=value"; empty: ours
  std::string folder;             // working folder; empty: ours
  std::string stdoutPath;         // empty: /dev/null
  std::string stderrPath;         // empty: /dev/null
  int passFd = -1;                // handed to the child as its fd 3 (Xvfb's -displayfd)
};

class Child {
 public:
  Child() = default;
  // Raises HarnessError when fork fails; a program that cannot be executed ends with status 127.
  static Child Spawn(const Command& command);
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }
  // True while the process has not ended (reaps it when it has).
  bool Running();
  // The exit code (128 + signal for a killed process), or nothing when it is still running after
  // the timeout.
  std::optional<int> Wait(Milliseconds timeout);
  // SIGTERM, up to grace for the end, then SIGKILL; always reaps.
  void Stop(Milliseconds grace);
  // SIGKILL and reap.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// An environment built from ours: names in drop are removed, then set is applied.
std::vector<std::string> Environment(const std::map<std::string, std::string>& set,
                                     const std::vector<std::string>& drop);

struct ToolResult {
  int status = 0;
  std::string output;  // stdout and stderr together
};

// Runs a tool to its end. Raises HarnessError, with the tool's output, when it does not end
// within the timeout (it is killed then) or, when mustSucceed, when it ends with a non-zero code.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   Milliseconds timeout, bool mustSucceed = true);

// Unix processes whose environment holds WINEPREFIX=prefix (the wine processes and the
// wineserver of that prefix), for the check that nothing was left running.
std::vector<pid_t> ProcessesOfPrefix(const std::string& prefix);
bool ProcessAlive(pid_t pid);

std::string ReadText(const std::string& path);  // empty when the file cannot be read
void WriteText(const std::string& path, const std::string& text);  // raises HarnessError

}  // namespace e2e
