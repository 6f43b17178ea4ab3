/*
 * Lists the top-level windows, filters them by a Query and turns a window into a printable record.
 * QueryFrom builds the filter, FindWindows takes one snapshot and applies it, and the two waits
 * repeat FindWindows until their condition holds or the deadline has passed. A window can vanish
 * between two calls, so the readers start from zeroed or empty results.
 */
#include "TopWindows.h"

namespace probe {

Query QueryFrom(const Options& options) {
  Query query;
  query.byClass = options.Has("class");
  query.className = options.Text("class");
  // Presence is kept apart from the value, so --title "" looks for windows with an empty caption
  // instead of any caption.
  query.byTitle = options.Has("title");
  query.title = options.Text("title");
  query.pid = static_cast<DWORD>(options.Number("pid", 0));
  query.visibleOnly = options.Has("visible");
  return query;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  // WM_GETTEXT through a bounded send, so a hung window cannot hang the probe.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
    return {};
  }
  // WM_GETTEXT counts the terminator in the buffer size but not in its answer: "Abc" needs 4
  // characters and copies 3, and the resize below drops the rest.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return text;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

bool Matches(HWND window, const Query& query) {
  if (query.visibleOnly && !IsWindowVisible(window)) return false;
  if (query.pid != 0 && ProcessOf(window) != query.pid) return false;
  if (query.byClass && ClassOf(window) != query.className) return false;
  // The caption comes last because reading it may wait on another process, up to 2 seconds for
  // each of its two sends. The comparison is exact, case included.
  if (query.byTitle && TextOf(window) != query.title) return false;
  return true;
}

std::string Box(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

}  // namespace

std::vector<HWND> FindWindows(const Query& query) {
  std::vector<HWND> all;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> found;
  for (HWND window : all) {
    if (Matches(window, query)) found.push_back(window);
  }
  return found;
}

HWND WaitForWindow(const Query& query, const Deadline& deadline) {
  for (;;) {
    const std::vector<HWND> found = FindWindows(query);
    if (!found.empty()) return found.front();
    // Checked after the search, so a timeout of 0 still looks once.
    if (deadline.Passed()) return nullptr;
    Sleep(20);
  }
}

bool WaitUntilGone(const Query& query, const Deadline& deadline) {
  for (;;) {
    if (FindWindows(query).empty()) return true;
    if (deadline.Passed()) return false;
    Sleep(20);
  }
}

Record Describe(HWND window) {
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(window, &pid);
  RECT rect = {};
  GetWindowRect(window, &rect);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  RECT client = {};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  Record record("window");
  // Window handles carry only 32 significant bits, even in a 64-bit process, so the cast loses
  // nothing.
  record.Add("hwnd", Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))))
      .Add("pid", static_cast<long long>(pid))
      .Add("tid", static_cast<long long>(tid))
      .Add("class", ClassOf(window))
      .Add("title", TextOf(window))
      .Add("rect", Box(rect))
      .Add("client", std::to_string(client.right) + "," + std::to_string(client.bottom))
      .Add("origin", std::to_string(origin.x) + "," + std::to_string(origin.y))
      .Add("style", Hex(static_cast<std::uint32_t>(GetWindowLongW(window, GWL_STYLE))))
      .Add("exstyle", Hex(static_cast<std::uint32_t>(GetWindowLongW(window, GWL_EXSTYLE))))
      .Add("visible", IsWindowVisible(window) ? 1 : 0)
      .Add("owner", Hex(static_cast<std::uint32_t>(
                        reinterpret_cast<std::uintptr_t>(GetWindow(window, GW_OWNER)))));
  return record;
}

}  // namespace probe
