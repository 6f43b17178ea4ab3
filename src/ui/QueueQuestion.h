// The question a pump asks before it looks at the queue: is anything waiting for this thread's
// windows? Asked with every kind of input the running system can queue. Windows 8 added touch and
// pointer input; Windows 7 refuses a question that names them (0, ERROR_INVALID_FLAGS) even with
// a message waiting, so the question falls back to Windows 7's kinds once, for good.
#pragma once

#include <windows.h>

namespace ui {

class QueueQuestion {
 public:
  using Call = DWORD(WINAPI*)(UINT flags);

  // What Windows 7 queues: QS_ALLINPUT as its headers declare it (the build targets Windows 7).
  static constexpr UINT kWindows7Kinds = QS_ALLINPUT;
  // QS_TOUCH and QS_POINTER, which the headers declare only for builds aimed at Windows 8.
  static constexpr UINT kTouch = 0x0800;
  static constexpr UINT kPointer = 0x1000;
  static constexpr UINT kAllKinds = kWindows7Kinds | kTouch | kPointer;
  static_assert(kWindows7Kinds == 0x04FF, "the build must target Windows 7 (_WIN32_WINNT 0x0601)");

  explicit QueueQuestion(Call call = &::GetQueueStatus) : call_(call) {}

  // True when something waits, and also when the system gives no answer: a pump that skips on a
  // doubt would leave the windows unanswered.
  bool AnythingPending();
  UINT Kinds() const { return kinds_; }

 private:
  Call call_;
  UINT kinds_ = kAllKinds;
};

}  // namespace ui
