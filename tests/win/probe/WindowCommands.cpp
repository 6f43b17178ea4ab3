// list, wait, close, move, capture, pixels: the commands that look at ordinary windows.
#include <cwchar>
#include <stdexcept>

#include "Capture.h"
#include "Commands.h"
#include "TopWindows.h"

namespace probe {

int ListCommand(const Options& options) {
  // No match prints nothing and still counts as success, unlike wait, which answers kTimedOut.
  for (HWND window : FindWindows(QueryFrom(options))) Describe(window).Print();
  return kDone;
}

int WaitCommand(const Options& options) {
  const Query query = QueryFrom(options);
  // The time starts to run once the query is parsed, and both branches share this deadline.
  const Deadline deadline(options.Milliseconds());
  if (options.Has("gone")) {
    if (!WaitUntilGone(query, deadline)) {
      PrintError("a matching window is still there after " +
                 std::to_string(options.Milliseconds()) + " ms");
      return kTimedOut;
    }
    Record("gone").Print();
    return kDone;
  }
  HWND window = WaitForWindow(query, deadline);
  if (!window) {
    PrintError("no matching window within " + std::to_string(options.Milliseconds()) + " ms");
    return kTimedOut;
  }
  Describe(window).Print();
  return kDone;
}

int CloseCommand(const Options& options) {
  HWND window = options.Window("hwnd");
  // Window gives null when --hwnd is absent, and IsWindow refuses null, so a missing option and a
  // stale handle end in the same error.
  if (!IsWindow(window)) throw UsageError("--hwnd names no window");
  // A click on the caption's close button sends WM_SYSCOMMAND SC_CLOSE, which the default
  // window procedure turns into WM_CLOSE; --wm-close skips that step, as a program closing
  // another's window does.
  const BOOL posted = options.Has("wm-close") ? PostMessageW(window, WM_CLOSE, 0, 0)
                                              : PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (!posted) {
    PrintError("PostMessage failed");
    return kSystemError;
  }
  // Success means the message was queued, not that the window closed; wait --gone can confirm
  // that.
  Record("closed")
      .Add("hwnd", Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))))
      .Print();
  return kDone;
}

int MoveCommand(const Options& options) {
  HWND window = options.Window("hwnd");
  if (!IsWindow(window)) throw UsageError("--hwnd names no window");
  // Checked by presence, since 0 is a valid coordinate and could not mark a missing option.
  if (!options.Has("x") || !options.Has("y")) throw UsageError("give --x X --y Y");
  const int x = static_cast<int>(options.Number("x", 0));
  const int y = static_cast<int>(options.Number("y", 0));
  // Asynchronous: the request is queued to the window's own thread, which carries it out when it
  // next takes its messages, so a window that never does cannot hang the probe.
  if (!SetWindowPos(window, nullptr, x, y, 0, 0,
                    SWP_ASYNCWINDOWPOS | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    PrintError("SetWindowPos failed");
    return kSystemError;
  }
  Record("moving")
      .Add("hwnd", Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))))
      .Add("x", x)
      .Add("y", y)
      .Print();
  return kDone;
}

namespace {

Area AreaFrom(const Options& options) {
  // --screen wins over --hwnd and --client. When it is given without --hwnd, the window handle
  // passed to Capture is null.
  if (options.Has("screen")) return Area::kScreen;
  if (!options.Has("hwnd")) throw UsageError("give --hwnd H or --screen");
  return options.Has("client") ? Area::kClient : Area::kWindow;
}

}  // namespace

int CaptureCommand(const Options& options) {
  const std::wstring path = options.Text("out");
  // An absent --out and an empty one look the same here, and both stop before anything is
  // captured.
  if (path.empty()) throw UsageError("--out PATH is missing");
  const int bits = static_cast<int>(options.Number("bits", 24));
  const Pixels pixels = Capture(options.Window("hwnd"), AreaFrom(options));
  SaveBmp(pixels, path, bits);
  Record("capture")
      .Add("width", pixels.width)
      .Add("height", pixels.height)
      .Add("path", path)
      .Print();
  return kDone;
}

int PixelsCommand(const Options& options) {
  // One capture serves every point, so all the colours come from the same picture. Without points
  // nothing is printed.
  const Pixels pixels = Capture(options.Window("hwnd"), AreaFrom(options));
  for (const std::wstring& word : options.Positional()) {
    int x = 0;
    int y = 0;
    wchar_t rest = 0;
    // The third conversion catches trailing text: "3,4" fills two values, "3,4x" fills three and
    // "3" only one, so just 2 is accepted.
    if (swscanf(word.c_str(), L"%d,%d%lc", &x, &y, &rest) != 2) {
      throw UsageError("a point is written x,y");
    }
    // A width of 100 allows x from 0 to 99. Points are handled in order, so the records for those
    // before a bad one are already out.
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) {
      throw UsageError("point " + ToUtf8(word) + " lies outside the " +
                       std::to_string(pixels.width) + "x" + std::to_string(pixels.height) +
                       " area");
    }
    char rgb[8];
    wsprintfA(rgb, "%06lX", static_cast<unsigned long>(pixels.At(x, y)));
    Record("pixel").Add("x", x).Add("y", y).Add("rgb", std::string(rgb)).Print();
  }
  return kDone;
}

}  // namespace probe
