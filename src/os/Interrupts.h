// What both twins run when an interrupt comes (Utf8Face.h, HandleInterrupts), and the one verb
// each twin adds to it.
#pragma once

namespace os::utf8 {

// Removes every listed path and ends the process with status; returns status only when
// KeepRunningOnInterruptForTests is on. Called on the thread that receives the interrupt.
int EndOnInterrupt(int status);

// The twin's: ends the process now, with status, running nothing more of it (no destructors, no
// handlers at exit), since the other threads are still at work.
[[noreturn]] void EndProcessNow(int status);

}  // namespace os::utf8
