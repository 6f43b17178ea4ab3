/*
 * Starts an Xvfb server and learns its display number through a pipe. The constructor spawns the
 * child with the write end, drops its own copy, then waits up to 15 seconds for a line with the
 * number. The destructor stops the server.
 */
#include "Display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"

namespace e2e {

namespace {

class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps both ends from leaking into other programs the harness starts.
    if (pipe2(fds_, O_CLOEXEC) != 0) {
      throw HarnessError("pipe failed: " + std::string(std::strerror(errno)));
    }
  }
  ~Pipe() {
    CloseWriteEnd();
    close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseWriteEnd() {
    // Resetting to -1 makes a second call harmless, so the destructor can call this after an
    // explicit close.
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Reads the display number Xvfb writes, up to its line feed, for at most timeout.
std::string ReadNumber(int fd, Milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed each round, so a number arriving in pieces cannot stretch the
    // total wait.
    if (left.count() <= 0) break;
    pollfd wanted = {fd, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) break;  // Xvfb ended, or gave up its end of the pipe
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

Display::Display(int width, int height, int depth, const std::string& logPath) {
  Pipe pipe;
  Command command;
  command.argv = {
      "Xvfb",
      "-displayfd",
      "3",
      "-screen",
      "0",
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
      "-nolisten",
      "tcp",
      "-noreset"};
  command.stdoutPath = logPath;
  command.stderrPath = logPath;
  command.passFd = pipe.WriteEnd();
  server_ = Child::Spawn(command);
  // While this copy stays open, an Xvfb that dies early would not produce end of file, and the
  // read would wait out the whole timeout.
  pipe.CloseWriteEnd();
  const std::string text = ReadNumber(pipe.ReadEnd(), Milliseconds(15000));
  if (text.find('\n') == std::string::npos || text[0] < '0' || text[0] > '9') {
    // A throwing constructor never reaches ~Display, so the server is ended here.
    server_.Kill();
    throw HarnessError("Xvfb did not come up (screen " + std::to_string(width) + "x" +
                       std::to_string(height) + "x" + std::to_string(depth) + "); its log says:\n" +
                       ReadText(logPath));
  }
  // stoi stops at the line feed: "99\n" gives 99.
  number_ = std::stoi(text);
}

Display::~Display() {
  server_.Stop(Milliseconds(3000));
}

}  // namespace e2e
