// msgbox and press-ok: reading a message box (dialog class "#32770") and dismissing it.
#include "Commands.h"
#include "TopWindows.h"

namespace probe {

namespace {

// The message text is the static control 0xFFFF, as on Windows.
constexpr int kTextId = 0xFFFF;

std::string HandleText(HWND window) {
  return Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

struct Controls {
  bool icon = false;
  std::wstring buttons;  // button texts, "|" between them
};

BOOL CALLBACK Inspect(HWND child, LPARAM context) {
  auto* controls = reinterpret_cast<Controls*>(context);
  const std::wstring cls = ClassOf(child);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  // Wine gives the icon another id than Windows does, so it is found by its style.
  if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    controls->icon = true;
  }
  if (_wcsicmp(cls.c_str(), L"Button") == 0) {
    if (!controls->buttons.empty()) controls->buttons += L"|";
    controls->buttons += TextOf(child);
  }
  return TRUE;
}

// The box named by --hwnd, or the first "#32770" of --pid (any process when not given) that
// appears before the deadline.
HWND FindBox(const Options& options, const Deadline& deadline) {
  if (options.Has("hwnd")) {
    HWND box = options.Window("hwnd");
    return IsWindow(box) ? box : nullptr;
  }
  Query query;
  query.byClass = true;
  query.className = L"#32770";
  query.pid = static_cast<DWORD>(options.Number("pid", 0));
  query.visibleOnly = true;
  return WaitForWindow(query, deadline);
}

}  // namespace

int MessageBoxCommand(const Options& options) {
  const Deadline deadline(options.Milliseconds());
  HWND box = FindBox(options, deadline);
  if (!box) {
    PrintError("no message box within " + std::to_string(options.Milliseconds()) + " ms");
    return kTimedOut;
  }
  Controls controls;
  EnumChildWindows(box, Inspect, reinterpret_cast<LPARAM>(&controls));
  HWND text = GetDlgItem(box, kTextId);
  RECT rect = {};
  GetWindowRect(box, &rect);
  Record("msgbox")
      .Add("hwnd", HandleText(box))
      .Add("pid", static_cast<long long>(ProcessOf(box)))
      .Add("caption", TextOf(box))
      .Add("text", text ? TextOf(text) : std::wstring())
      .Add("icon", controls.icon ? 1 : 0)
      .Add("ok", GetDlgItem(box, IDOK) ? 1 : 0)
      .Add("buttons", controls.buttons)
      .Add("owner", HandleText(GetWindow(box, GW_OWNER)))
      .Add("rect", std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                       std::to_string(rect.right) + "," + std::to_string(rect.bottom))
      .Print();
  return kDone;
}

int PressOkCommand(const Options& options) {
  const Deadline deadline(options.Milliseconds());
  HWND box = FindBox(options, deadline);
  if (!box) {
    PrintError("no message box within " + std::to_string(options.Milliseconds()) + " ms");
    return kTimedOut;
  }
  HWND ok = GetDlgItem(box, IDOK);
  if (!ok) {
    PrintError("the message box has no OK button");
    return kSystemError;
  }
  // Pressed by id: the button's label is "确定" under a Chinese UI language.
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, deadline.Left() + 1, &ignored)) {
    PrintError("the message box did not take the click");
    return kTimedOut;
  }
  while (IsWindow(box)) {
    if (deadline.Passed()) {
      PrintError("the message box is still open after OK was pressed");
      return kTimedOut;
    }
    Sleep(20);
  }
  Record("pressed").Add("hwnd", HandleText(box)).Print();
  return kDone;
}

}  // namespace probe
