#include "ui/QueueQuestion.h"

namespace ui {

namespace {

// GetQueueStatus answers 0 both for an empty queue and for a refusal; only the error tells them
// apart, so it is cleared before each question.
DWORD Ask(QueueQuestion::Call call, UINT kinds, DWORD& error) {
  SetLastError(ERROR_SUCCESS);
  const DWORD status = call(kinds);
  error = status == 0 ? GetLastError() : ERROR_SUCCESS;
  return status;
}

}  // namespace

bool QueueQuestion::AnythingPending() {
  DWORD error = ERROR_SUCCESS;
  DWORD status = Ask(call_, kinds_, error);
  if (error == ERROR_INVALID_FLAGS && kinds_ != kWindows7Kinds) {
    kinds_ = kWindows7Kinds;
    status = Ask(call_, kinds_, error);
  }
  if (error != ERROR_SUCCESS) return true;
  // The high word: what is in the queue now, not only what arrived since the last question.
  return HIWORD(status) != 0;
}

}  // namespace ui
