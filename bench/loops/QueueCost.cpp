// What one question to the message queue costs with a window on the screen: the launcher asks
// once per pump and once per gauge step, so this times the floor its window handling puts under
// an extraction on this system. Prints microseconds per GetQueueStatus call, the median of
// several batches.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

double Seconds() {
  LARGE_INTEGER frequency, count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CvQueueCost";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND window = CreateWindowW(windowClass.lpszClassName, L"queue cost", WS_OVERLAPPEDWINDOW, 10, 10,
                              320, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);

  constexpr int kCalls = 2000;
  std::vector<double> perCall;
  for (int batch = 0; batch < 7; ++batch) {
    const double start = Seconds();
    for (int i = 0; i < kCalls; ++i) GetQueueStatus(QS_ALLINPUT);
    perCall.push_back((Seconds() - start) / kCalls * 1e6);
  }
  std::sort(perCall.begin(), perCall.end());
  std::printf("%.2f\n", perCall[perCall.size() / 2]);
  DestroyWindow(window);
  return 0;
}
