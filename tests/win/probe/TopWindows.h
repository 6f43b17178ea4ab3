// Finding top-level windows: every window of the prefix's desktop is visible to us, so a query
// narrows them by class, caption and owning process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Options.h"
#include "Text.h"

namespace probe {

struct Query {
  bool byClass = false;
  std::wstring className;
  bool byTitle = false;
  std::wstring title;
  DWORD pid = 0;  // 0: any process
  bool visibleOnly = false;
};

// Reads --class, --title, --pid and --visible.
Query QueryFrom(const Options& options);

std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);
DWORD ProcessOf(HWND window);

// Matching top-level windows in z-order, topmost first.
std::vector<HWND> FindWindows(const Query& query);
// Polls every 20 ms until a match exists; nullptr when the deadline passes first.
HWND WaitForWindow(const Query& query, const Deadline& deadline);
// Polls until no window matches; false when the deadline passes first.
bool WaitUntilGone(const Query& query, const Deadline& deadline);

// The "window" record: hwnd, pid, tid, class, title, rect (screen), client (size), origin (screen
// position of the client area's top-left), style, exstyle, visible, owner.
Record Describe(HWND window);

}  // namespace probe
