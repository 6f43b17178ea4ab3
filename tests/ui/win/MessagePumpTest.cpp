// The pump asks the queue what the running system can queue. Stand-ins of GetQueueStatus play
// Windows 7 (which refuses touch and pointer kinds) and Windows 10 (with only pointer input
// waiting); a message posted to a hidden window shows whether the pump dispatched anything.
#include <gtest/gtest.h>

#include <vector>

#include "ui/Application.h"

namespace ui {
namespace {

std::vector<UINT> asked;
int delivered = 0;

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_APP || message == 0x0245 /* WM_POINTERUPDATE */) ++delivered;
  return DefWindowProcW(window, message, w, l);
}

// Windows 7: a kind it does not know makes the whole question fail.
DWORD WINAPI Windows7QueueStatus(UINT flags) {
  asked.push_back(flags);
  if ((flags & ~QueueQuestion::kWindows7Kinds) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return GetQueueStatus(flags);
}

// Windows 10 with pointer input waiting and nothing else: a Windows 7 question sees nothing.
DWORD WINAPI PointerOnlyQueueStatus(UINT flags) {
  asked.push_back(flags);
  return (flags & QueueQuestion::kPointer) != 0
             ? MAKELONG(QueueQuestion::kPointer, QueueQuestion::kPointer)
             : 0;
}

DWORD WINAPI FailingQueueStatus(UINT flags) {
  asked.push_back(flags);
  SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

class MessagePumpOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    asked.clear();
    delivered = 0;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CvPumpTest";
    RegisterClassW(&windowClass);
    window_ = CreateWindowW(L"CvPumpTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    // Whatever creation queued is gone before a test posts its own message.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  void TearDown() override {
    TApplication::Instance().SetQueueStatusForTests(nullptr);
    DestroyWindow(window_);
  }
  void PostAndPump(UINT message) {
    ASSERT_TRUE(PostMessageW(window_, message, 0, 0));
    TApplication::Instance().ProcessMessages();
  }

  HWND window_ = nullptr;
};

TEST_F(MessagePumpOnScreen, OnWindows7TheRefusedKindsAreDroppedOnceAndTheWindowsPumped) {
  TApplication::Instance().SetQueueStatusForTests(Windows7QueueStatus);
  PostAndPump(WM_APP);
  EXPECT_EQ(delivered, 1);
  PostAndPump(WM_APP);
  EXPECT_EQ(delivered, 2);
  // Refused once; from then on asked only with what Windows 7 knows.
  EXPECT_EQ(asked, (std::vector<UINT>{QueueQuestion::kAllKinds, QueueQuestion::kWindows7Kinds,
                                      QueueQuestion::kWindows7Kinds}));
}

TEST_F(MessagePumpOnScreen, OnWindows10PendingPointerInputAloneIsPumped) {
  TApplication::Instance().SetQueueStatusForTests(PointerOnlyQueueStatus);
  PostAndPump(0x0245);
  EXPECT_EQ(delivered, 1);
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.front() & QueueQuestion::kTouch, 0u);
}

TEST_F(MessagePumpOnScreen, AQuestionThatFailsPumpsAnyway) {
  TApplication::Instance().SetQueueStatusForTests(FailingQueueStatus);
  PostAndPump(WM_APP);
  EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace ui
