// What the tests see of the Windows side, through probe.exe run in the session's prefix: windows
// and their placement, pixels, message boxes. Every wait is bounded; a wait that runs out raises
// HarnessError saying what was awaited (the Find* forms return nothing instead).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Records.h"
#include "Subprocess.h"

namespace e2e {

class Session;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const Rect& rect);

struct WindowInfo {
  std::uint32_t hwnd = 0;
  std::uint32_t pid = 0;  // the Windows process id
  std::uint32_t tid = 0;
  std::string className;  // UTF-8
  std::string title;      // UTF-8
  Rect rect;              // the whole window, screen coordinates
  Rect client;            // the client area, screen coordinates
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  bool visible = false;
  std::uint32_t owner = 0;  // GW_OWNER, 0 for none
};

struct WindowQuery {
  std::optional<std::string> className;  // exact, UTF-8
  std::optional<std::string> title;      // exact, UTF-8
  std::uint32_t pid = 0;                 // 0: any process
  bool visibleOnly = true;
};

struct MessageBoxInfo {
  std::uint32_t hwnd = 0;
  std::uint32_t pid = 0;
  std::string caption;               // UTF-8
  std::string text;                  // the static control 0xFFFF, UTF-8
  bool hasIcon = false;              // an SS_ICON static exists
  bool hasOk = false;                // a control with id IDOK exists
  std::vector<std::string> buttons;  // button texts ("OK", or "确定" under a Chinese UI)
  std::uint32_t owner = 0;
  Rect rect;
};

struct Metrics {
  int screenWidth = 0;   // SM_CXSCREEN
  int screenHeight = 0;  // SM_CYSCREEN
  int bitsPerPixel = 0;  // BITSPIXEL of the screen DC
  unsigned ansiCodePage = 0;
  unsigned oemCodePage = 0;
  unsigned uiLanguage = 0;        // GetUserDefaultUILanguage, e.g. 0x0409
  std::string tempPath;           // GetTempPathW, UTF-8
  bool windowMade = false;        // a top-level window could be created (the desktop is up)
  unsigned long windowError = 0;  // GetLastError when it could not
};

enum class Area { kWindow, kClient };

enum class CloseBy { kSystemCommand, kCloseMessage };

struct Point {
  int x = 0;
  int y = 0;
};

class Probe {
 public:
  explicit Probe(Session& session) : session_(session) {}

  std::vector<WindowInfo> List(const WindowQuery& query = {});
  // The first (topmost) match, waiting for it up to timeout.
  WindowInfo Wait(const WindowQuery& query, Milliseconds timeout = Milliseconds(10000));
  std::optional<WindowInfo> Find(const WindowQuery& query,
                                 Milliseconds timeout = Milliseconds(10000));
  // Waits until no window matches.
  void WaitGone(const WindowQuery& query, Milliseconds timeout = Milliseconds(10000));
  // Posts WM_SYSCOMMAND SC_CLOSE, as a click on the caption's close button does, or WM_CLOSE
  // itself, as a program closing another's window does.
  void Close(std::uint32_t hwnd, CloseBy by = CloseBy::kSystemCommand);
  // Moves the window's top left corner to (x, y) in screen coordinates through SetWindowPos with
  // SWP_ASYNCWINDOWPOS, as another program moving it does, and returns at once: the window's own
  // thread carries the move out when it next takes its messages (List then shows the new place).
  void Move(std::uint32_t hwnd, int x, int y);

  // BitBlt of the whole window (frame included) or its client area into a 32-bit DIB. With a
  // name, the picture is also kept in the test's artefact folder as <name>.bmp.
  Image Capture(std::uint32_t hwnd, Area area = Area::kWindow, const std::string& name = "");
  Image CaptureScreen(const std::string& name = "");
  // Colours at points relative to the window or its client area (one capture for all points).
  std::vector<Rgb> Pixels(std::uint32_t hwnd, Area area, const std::vector<Point>& points);

  // The first message box (class "#32770") of the process (any process for pid 0).
  MessageBoxInfo ReadMessageBox(std::uint32_t pid = 0, Milliseconds timeout = Milliseconds(10000));
  std::optional<MessageBoxInfo> FindMessageBox(std::uint32_t pid = 0,
                                               Milliseconds timeout = Milliseconds(10000));
  // BM_CLICK on the box's IDOK button, then waits until the box is gone.
  void PressOk(std::uint32_t hwnd, Milliseconds timeout = Milliseconds(10000));

  Metrics ReadMetrics();

  // Runs "probe.exe <args>" and returns its records; raises HarnessError when it does not end
  // with code 0. For commands the methods above do not cover.
  std::vector<Record> Command(const std::vector<std::string>& args, Milliseconds timeout);

 private:
  std::vector<std::string> QueryArgs(const WindowQuery& query) const;
  std::string CapturePath();

  Session& session_;
  int captures_ = 0;
};

}  // namespace e2e
