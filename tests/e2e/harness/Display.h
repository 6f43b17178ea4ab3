// One Xvfb display, started by us with a screen of our choosing. Xvfb picks a free display number
// itself (-displayfd), so parallel tests never race for one.
#pragma once

#include <string>

#include "Subprocess.h"

namespace e2e {

class Display {
 public:
  // Starts "Xvfb -displayfd 3 -screen 0 WxHxD -nolisten tcp" and waits (bounded) until it has
  // told its number. Xvfb's own messages go to logPath. Raises HarnessError when it does not come
  // up.
  Display(int width, int height, int depth, const std::string& logPath);
  // Ends Xvfb by its pid.
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  int Number() const { return number_; }
  std::string Name() const { return ":" + std::to_string(number_); }
  pid_t Pid() const { return server_.Pid(); }
  bool Running() { return server_.Running(); }

 private:
  Child server_;
  int number_ = -1;
};

}  // namespace e2e
