#include <gtest/gtest.h>

#include <thread>

#include "Errors.h"
#include "Session.h"

namespace e2e {

namespace {

// Time for wine to start a program and for probe.exe to report it.
const Milliseconds kStartBound(20000);

}  // namespace

WinProcess::WinProcess(Session& session, Child child, std::string name, std::string outPath,
                       std::string errPath, Milliseconds timeout)
    : session_(&session),
      child_(std::move(child)),
      name_(std::move(name)),
      outPath_(std::move(outPath)),
      errPath_(std::move(errPath)),
      timeout_(timeout) {}

WinProcess::~WinProcess() {
  if (child_.Running()) Kill();
}

std::uint32_t WinProcess::WindowsPid() {
  if (pid_ != 0) return pid_;
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  for (;;) {
    for (const Record& record : ParseRecords(ReadText(outPath_))) {
      if (record.kind == "started") {
        pid_ = static_cast<std::uint32_t>(record.Number("pid"));
        return pid_;
      }
    }
    if (!child_.Running()) {
      throw HarnessError(name_ + " did not start: " + ReadText(errPath_));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw HarnessError(name_ + " had not started after " + std::to_string(kStartBound.count()) +
                         " ms");
    }
    std::this_thread::sleep_for(Milliseconds(10));
  }
}

bool WinProcess::Running() {
  return child_.Running();
}

RunResult WinProcess::Wait() {
  return Wait(timeout_);
}

RunResult WinProcess::Wait(Milliseconds timeout) {
  // At the run's own timeout the probe ends the program itself; our bound then adds the time
  // wine needs to start the probe, so that the probe's cleaner end comes first.
  if (!child_.Wait(timeout + Milliseconds(timeout == timeout_ ? 5000 : 0))) {
    child_.Kill();
    session_->KillWine();
    ADD_FAILURE() << name_ << " did not end within " << timeout.count()
                  << " ms; it was killed, with every Wine process of the session";
    RunResult result;
    result.timedOut = true;
    return result;
  }
  return Finish();
}

RunResult WinProcess::Finish() {
  const std::optional<int> status = child_.Wait(Milliseconds(0));
  RunResult result;
  if (status && *status == 2) {
    // The probe ended the program at the run's timeout.
    session_->KillWine();
    ADD_FAILURE() << name_ << " did not end within " << timeout_.count()
                  << " ms; it was killed, with every Wine process of the session";
    result.timedOut = true;
    return result;
  }
  for (const Record& record : ParseRecords(ReadText(outPath_))) {
    if (record.kind == "exited") {
      result.exitCode = static_cast<std::uint32_t>(record.Number("code"));
      return result;
    }
  }
  throw HarnessError(name_ + " gave no exit code (probe status " +
                     std::to_string(status.value_or(-1)) + "): " + ReadText(errPath_));
}

void WinProcess::Kill() {
  child_.Kill();
  session_->KillWine();
}

std::string WinProcess::StandardError() const {
  return ReadText(errPath_);
}

}  // namespace e2e
