/*
 * Starts Unix processes with fork and exec, waits for them by polling, and kills and reaps them.
 * Spawn hands the pid to a Child, its single owner. Running is the one place that reaps: it stores
 * the status that Wait turns into an exit code, and Stop and Kill ask it first, so a pid is not
 * signalled once it has been reaped. RunTool builds on this for tools whose output is wanted, and
 * ProcessesOfPrefix finds processes through /proc that no Child owns.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Errors.h"

extern char** environ;

namespace e2e {

namespace {

// The pointers lead into the strings of words, which must stay alive and unchanged until exec. The
// closing null marks the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void BecomeChild(pid_t parent, const char* folder, const char* out, const char* err,
                              int passFd, char** argv, char** envp) {
  // Dies with the test even when the test is killed outright; and it stays in the test's process
  // group, so a Ctrl-C in the terminal reaches it too.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died between fork and prctl, and then the death signal would never come. A
  // changed parent pid shows this.
  if (getppid() != parent) _exit(127);
  if (passFd >= 0) {
    // dup2 of 3 onto itself does nothing and would leave close-on-exec set, so the flag is cleared
    // by hand. A real dup2 makes a copy without that flag.
    if (passFd == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(passFd, 3);
    }
  }
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  // Appending lets stdout and stderr name the same file without overwriting each other; text
  // already in the file stays.
  const int o = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (o >= 0) dup2(o, 1);
  const int e = open(err, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (e >= 0) dup2(e, 2);
  if (folder[0] != '\0' && chdir(folder) != 0) _exit(127);
  if (envp) {
    execvpe(argv[0], argv, envp);
  } else {
    execvp(argv[0], argv);
  }
  // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from the
  // test, which would otherwise run or be written twice.
  _exit(127);
}

}  // namespace

Child Child::Spawn(const Command& command) {
  // All strings and pointer lists are built before fork, because allocating memory in the child is
  // not async-signal-safe.
  std::vector<std::string> argv = command.argv;
  std::vector<std::string> env = command.env;
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  const std::string out = command.stdoutPath.empty() ? "/dev/null" : command.stdoutPath;
  const std::string err = command.stderrPath.empty() ? "/dev/null" : command.stderrPath;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw HarnessError("fork failed: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    BecomeChild(parent, command.folder.c_str(), out.c_str(), err.c_str(), command.passFd,
                argvPointers.data(), env.empty() ? nullptr : envPointers.data());
  }
  Child child;
  child.pid_ = pid;
  return child;
}

Child::~Child() {
  if (Started() && !reaped_) Kill();
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), status_(other.status_) {
  // The moved-from object no longer counts as started, so its destructor does not kill the
  // process.
  other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // A process this object still owns is ended first; overwriting its pid would leave it running
    // with no owner.
    if (Started() && !reaped_) Kill();
    pid_ = other.pid_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

bool Child::Running() {
  if (!Started() || reaped_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for. It counts as ended, with status 0.
  if (done == pid_ || (done < 0 && errno == ECHILD)) {
    reaped_ = true;
    status_ = status;
    return false;
  }
  return true;
}

// Asks every 5 ms, and before looking at the deadline, so even a zero timeout notices a process
// that has ended. One killed by SIGKILL gives 128 + 9 = 137.
std::optional<int> Child::Wait(Milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(Milliseconds(5));
  }
  if (!Started()) return std::nullopt;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

void Child::Stop(Milliseconds grace) {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // Tests whether there is a status at all, so an exit code of 0 counts as ended too.
  if (Wait(grace)) return;
  Kill();
}

void Child::Kill() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be ignored; the bound only guards against a process stuck in the kernel.
  Wait(Milliseconds(5000));
}

std::vector<std::string> Environment(const std::map<std::string, std::string>& set,
                                     const std::vector<std::string>& drop) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Names about to be set are dropped here, so none appears twice in the result.
    bool dropped = set.count(name) != 0;
    for (const std::string& gone : drop) {
      // A name ending in "*" drops every variable it begins ("LC_*").
      if (!gone.empty() && gone.back() == '*'
              ? name.compare(0, gone.size() - 1, gone, 0, gone.size() - 1) == 0
              : name == gone) {
        dropped = true;
      }
    }
    if (!dropped) env.push_back(text);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   Milliseconds timeout, bool mustSucceed) {
  char pattern[] = "/tmp/cv-e2e-tool-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw HarnessError("mkstemp failed: " + std::string(std::strerror(errno)));
  // Only the unique name is needed; the child opens the file itself.
  close(fd);
  const std::string outputPath = pattern;
  Command command;
  command.argv = argv;
  command.env = env;
  command.stdoutPath = outputPath;
  command.stderrPath = outputPath;
  Child child = Child::Spawn(command);
  const std::optional<int> status = child.Wait(timeout);
  // Killed before the file is read, so the error can show what the tool wrote up to then.
  if (!status) child.Kill();
  ToolResult result;
  result.output = ReadText(outputPath);
  std::filesystem::remove(outputPath);
  std::string line;
  for (const std::string& word : argv) line += (line.empty() ? "" : " ") + word;
  if (!status) {
    throw HarnessError("'" + line + "' did not end within " + std::to_string(timeout.count()) +
                       " ms; killed it. Output:\n" + result.output);
  }
  result.status = *status;
  if (mustSucceed && result.status != 0) {
    throw HarnessError("'" + line + "' failed with status " + std::to_string(result.status) +
                       ". Output:\n" + result.output);
  }
  return result;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a full disk shows up in the test below.
  out.close();
  if (!out) throw HarnessError("cannot write " + path);
}

// Whole entries are compared, so prefix /w/a does not match a process of /w/ab. A process that has
// gone, or whose environment may not be read, gives an empty text and is passed over.
std::vector<pid_t> ProcessesOfPrefix(const std::string& prefix) {
  const std::string wanted = "WINEPREFIX=" + prefix;
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ = ReadText(entry.path().string() + "/environ");
    std::size_t start = 0;
    while (start < environ.size()) {
      std::size_t end = environ.find('\0', start);
      if (end == std::string::npos) end = environ.size();
      if (environ.compare(start, end - start, wanted) == 0) {
        found.push_back(static_cast<pid_t>(std::stol(name)));
        break;
      }
      start = end + 1;
    }
  }
  return found;
}

bool ProcessAlive(pid_t pid) {
  // A zombie has ended: only its entry remains until its parent reaps it.
  const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
  // No status file means there is no such process.
  if (status.empty()) return false;
  return status.find("State:\tZ") == std::string::npos;
}

}  // namespace e2e
