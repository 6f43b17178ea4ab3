// The interrupts each twin of the UTF-8 face takes, as the system reports them, for the one
// contract test (OsUtf8Test.cpp): the table comes from native/ or win32/.
#pragma once

#include <vector>

namespace cvtest {

struct SystemInterrupt {
  const char* Name;
  unsigned long Event;  // a signal's number, or a console control event
  int Status;           // the exit status; 0 for an event the twin leaves to the system
};

std::vector<SystemInterrupt> SystemInterrupts();

}  // namespace cvtest
