/*
 * Turns questions about a session's windows into runs of probe.exe and its printed records into
 * structs. Arguments go out as plain words, with text in hex, through Session::RunProbe, which
 * starts the process and hands back its exit code and output. Calls for which a non-zero code is
 * an error go through Command; the waiting calls use RunProbe themselves, because there code 2
 * means the time ran out. Pictures come back as temporary BMP files in the session folder instead
 * of records.
 */
#include "Probe.h"

#include <filesystem>

#include "Errors.h"
#include "Session.h"

namespace e2e {

namespace {

// Time for wine to start the probe on top of the probe's own wait.
const Milliseconds kStartAllowance(15000);

std::string HandleText(std::uint32_t hwnd) {
  return std::to_string(hwnd);
}

// The order is left, top, right, bottom. The count is checked first because indexing the vector is
// not.
Rect RectFrom(const std::vector<int>& numbers) {
  if (numbers.size() != 4) throw HarnessError("probe rectangle without four numbers");
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

WindowInfo WindowFrom(const Record& record) {
  WindowInfo info;
  info.hwnd = static_cast<std::uint32_t>(record.Number("hwnd"));
  info.pid = static_cast<std::uint32_t>(record.Number("pid"));
  info.tid = static_cast<std::uint32_t>(record.Number("tid"));
  info.className = record.Text("class");
  info.title = record.Text("title");
  info.rect = RectFrom(record.Numbers("rect"));
  // The client area arrives as a size and a screen origin, and is stored as edges: size 200,100 at
  // origin 30,50 becomes (30,50)-(230,150).
  const std::vector<int> size = record.Numbers("client");
  const std::vector<int> origin = record.Numbers("origin");
  if (size.size() != 2 || origin.size() != 2) throw HarnessError("probe client area malformed");
  info.client = {origin[0], origin[1], origin[0] + size[0], origin[1] + size[1]};
  info.style = static_cast<std::uint32_t>(record.Number("style"));
  info.exStyle = static_cast<std::uint32_t>(record.Number("exstyle"));
  info.visible = record.Number("visible") != 0;
  info.owner = static_cast<std::uint32_t>(record.Number("owner"));
  return info;
}

MessageBoxInfo MessageBoxFrom(const Record& record) {
  MessageBoxInfo info;
  info.hwnd = static_cast<std::uint32_t>(record.Number("hwnd"));
  info.pid = static_cast<std::uint32_t>(record.Number("pid"));
  info.caption = record.Text("caption");
  info.text = record.Text("text");
  info.hasIcon = record.Number("icon") != 0;
  info.hasOk = record.Number("ok") != 0;
  const std::string& buttons = record.Text("buttons");
  std::size_t start = 0;
  // The test is <=, so an empty last part counts as a button: "Yes|No" gives "Yes" and "No", while
  // "Yes|" gives "Yes" and "". An empty string would otherwise give one nameless button, hence the
  // first condition.
  while (!buttons.empty() && start <= buttons.size()) {
    std::size_t bar = buttons.find('|', start);
    if (bar == std::string::npos) bar = buttons.size();
    info.buttons.push_back(buttons.substr(start, bar - start));
    start = bar + 1;
  }
  info.owner = static_cast<std::uint32_t>(record.Number("owner"));
  info.rect = RectFrom(record.Numbers("rect"));
  return info;
}

// Each part brings its own leading space, so the result goes straight after "no window of" in a
// message.
std::string Describe(const WindowQuery& query) {
  std::string text;
  if (query.className) text += " class \"" + *query.className + "\"";
  if (query.title) text += " title \"" + *query.title + "\"";
  if (query.pid) text += " pid " + std::to_string(query.pid);
  if (query.visibleOnly) text += " (visible)";
  return text.empty() ? " any" : text;
}

// Takes the first record of that kind and ignores further ones. The result refers into the
// caller's vector, so it must be used or copied while that vector lives.
const Record& Only(const std::vector<Record>& records, const std::string& kind) {
  for (const Record& record : records) {
    if (record.kind == kind) return record;
  }
  throw HarnessError("probe gave no '" + kind + "' record");
}

}  // namespace

// A rectangle with edges 10, 20, 110, 70 prints as "(10,20)-(110,70) 100x50".
std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom
             << ") " << rect.Width() << "x" << rect.Height();
}

// The timeout is the time the probe itself may need; the start allowance is added here, so callers
// must not add it again. With 5000 ms the process is given 20000 ms before RunProbe kills it and
// throws.
std::vector<Record> Probe::Command(const std::vector<std::string>& args, Milliseconds timeout) {
  const ProbeOutput output = session_.RunProbe(args, timeout + kStartAllowance);
  if (output.status != 0) {
    std::string line;
    for (const std::string& word : args) line += " " + word;
    throw HarnessError("probe" + line + " ended with code " + std::to_string(output.status) + ": " +
                       output.err);
  }
  return ParseRecords(output.out);
}

// Fields that are unset, and pid 0, add no argument and so do not narrow the search. Class and
// title travel as hex, which keeps the command line plain ASCII whatever the session's locale.
std::vector<std::string> Probe::QueryArgs(const WindowQuery& query) const {
  std::vector<std::string> args;
  if (query.className) args.insert(args.end(), {"--class-hex", HexOf(*query.className)});
  if (query.title) args.insert(args.end(), {"--title-hex", HexOf(*query.title)});
  if (query.pid) args.insert(args.end(), {"--pid", std::to_string(query.pid)});
  if (query.visibleOnly) args.push_back("--visible");
  return args;
}

// Looks once without waiting; no match gives an empty vector, not an error.
std::vector<WindowInfo> Probe::List(const WindowQuery& query) {
  std::vector<std::string> args = {"list"};
  const std::vector<std::string> more = QueryArgs(query);
  args.insert(args.end(), more.begin(), more.end());
  std::vector<WindowInfo> windows;
  for (const Record& record : Command(args, Milliseconds(5000))) {
    if (record.kind == "window") windows.push_back(WindowFrom(record));
  }
  return windows;
}

// Bypasses Command because exit code 2, the time having run out, is an ordinary answer here. The
// probe counts the timeout itself and is given 15 s more before it is killed, so it can report
// that answer instead of being cut off.
std::optional<WindowInfo> Probe::Find(const WindowQuery& query, Milliseconds timeout) {
  std::vector<std::string> args = {"wait", "--timeout", std::to_string(timeout.count())};
  const std::vector<std::string> more = QueryArgs(query);
  args.insert(args.end(), more.begin(), more.end());
  const ProbeOutput output = session_.RunProbe(args, timeout + kStartAllowance);
  if (output.status == 2) return std::nullopt;
  if (output.status != 0) throw HarnessError("probe wait failed: " + output.err);
  return WindowFrom(Only(ParseRecords(output.out), "window"));
}

WindowInfo Probe::Wait(const WindowQuery& query, Milliseconds timeout) {
  std::optional<WindowInfo> found = Find(query, timeout);
  if (!found) {
    throw HarnessError("no window of" + Describe(query) + " appeared within " +
                       std::to_string(timeout.count()) + " ms");
  }
  return *found;
}

// Here code 2 means that a matching window outlasted the timeout, which is a failure, unlike in
// Find.
void Probe::WaitGone(const WindowQuery& query, Milliseconds timeout) {
  std::vector<std::string> args = {"wait", "--gone", "--timeout", std::to_string(timeout.count())};
  const std::vector<std::string> more = QueryArgs(query);
  args.insert(args.end(), more.begin(), more.end());
  const ProbeOutput output = session_.RunProbe(args, timeout + kStartAllowance);
  if (output.status == 2) {
    throw HarnessError("a window of" + Describe(query) + " was still there after " +
                       std::to_string(timeout.count()) + " ms");
  }
  if (output.status != 0) throw HarnessError("probe wait --gone failed: " + output.err);
}

// Returns once the probe has ended, which does not mean the window is gone; follow it with
// WaitGone where that matters.
void Probe::Close(std::uint32_t hwnd, CloseBy by) {
  std::vector<std::string> args = {"close", "--hwnd", HandleText(hwnd)};
  if (by == CloseBy::kCloseMessage) args.push_back("--wm-close");
  Command(args, Milliseconds(5000));
}

void Probe::Move(std::uint32_t hwnd, int x, int y) {
  Command({"move", "--hwnd", HandleText(hwnd), "--x", std::to_string(x), "--y", std::to_string(y)},
          Milliseconds(5000));
}

// Counts up before use, so the first file is capture-1.bmp and each capture of this Probe gets a
// name of its own.
std::string Probe::CapturePath() {
  return session_.Folder() + "/capture-" + std::to_string(++captures_) + ".bmp";
}

// The probe is a Windows program, so it gets the path in Windows form, while the harness loads the
// same file by its Unix path. The file must be loaded before it is removed; a picture that should
// last is saved again under the given name, and a later capture with the same name replaces it.
Image Probe::Capture(std::uint32_t hwnd, Area area, const std::string& name) {
  const std::string path = CapturePath();
  std::vector<std::string> args = {
      "capture", "--hwnd", HandleText(hwnd), "--out-hex", HexOf(session_.ToWindows(path)),
      "--bits",  "32"};
  if (area == Area::kClient) args.push_back("--client");
  Command(args, Milliseconds(5000));
  Image image = LoadBmp(path);
  std::filesystem::remove(path);
  if (!name.empty()) image.SaveBmp(session_.ArtifactFolder() + "/" + name + ".bmp");
  return image;
}

Image Probe::CaptureScreen(const std::string& name) {
  const std::string path = CapturePath();
  Command({"capture", "--screen", "--out-hex", HexOf(session_.ToWindows(path)), "--bits", "32"},
          Milliseconds(5000));
  Image image = LoadBmp(path);
  std::filesystem::remove(path);
  if (!name.empty()) image.SaveBmp(session_.ArtifactFolder() + "/" + name + ".bmp");
  return image;
}

// Points are sent as "x,y" words, and the colours are returned in the order in which the probe
// prints its pixel records.
std::vector<Rgb> Probe::Pixels(std::uint32_t hwnd, Area area, const std::vector<Point>& points) {
  std::vector<std::string> args = {"pixels", "--hwnd", HandleText(hwnd)};
  if (area == Area::kClient) args.push_back("--client");
  for (const Point& p : points) args.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
  std::vector<Rgb> colours;
  for (const Record& record : Command(args, Milliseconds(5000))) {
    if (record.kind != "pixel") continue;
    // The field is hexadecimal without regard to a prefix: "ff8000" is read as 0xff8000.
    colours.push_back(
        Rgb::FromHex(static_cast<std::uint32_t>(std::stoul(record.Text("rgb"), nullptr, 16))));
  }
  // Callers pair colours with points by index, so a different count must not get through.
  if (colours.size() != points.size()) throw HarnessError("probe gave too few pixels");
  return colours;
}

// Follows the exit codes of Find: 2 gives nothing, any other non-zero code throws. Pid 0 leaves
// the filter out.
std::optional<MessageBoxInfo> Probe::FindMessageBox(std::uint32_t pid, Milliseconds timeout) {
  std::vector<std::string> args = {"msgbox", "--timeout", std::to_string(timeout.count())};
  if (pid) args.insert(args.end(), {"--pid", std::to_string(pid)});
  const ProbeOutput output = session_.RunProbe(args, timeout + kStartAllowance);
  if (output.status == 2) return std::nullopt;
  if (output.status != 0) throw HarnessError("probe msgbox failed: " + output.err);
  return MessageBoxFrom(Only(ParseRecords(output.out), "msgbox"));
}

MessageBoxInfo Probe::ReadMessageBox(std::uint32_t pid, Milliseconds timeout) {
  std::optional<MessageBoxInfo> box = FindMessageBox(pid, timeout);
  if (!box) {
    throw HarnessError("no message box" + (pid ? " of pid " + std::to_string(pid) : "") +
                       " appeared within " + std::to_string(timeout.count()) + " ms");
  }
  return *box;
}

// The timeout is used twice: the probe waits that long for the box to go, and Command gives the
// process the start allowance on top.
void Probe::PressOk(std::uint32_t hwnd, Milliseconds timeout) {
  Command({"press-ok", "--hwnd", HandleText(hwnd), "--timeout", std::to_string(timeout.count())},
          timeout);
}

Metrics Probe::ReadMetrics() {
  // Only returns a reference into the vector from Command, which dies at the end of this
  // statement, so the record is copied.
  const Record record = Only(Command({"metrics"}, Milliseconds(5000)), "metrics");
  Metrics metrics;
  metrics.screenWidth = static_cast<int>(record.Number("cx"));
  metrics.screenHeight = static_cast<int>(record.Number("cy"));
  metrics.bitsPerPixel = static_cast<int>(record.Number("bits"));
  metrics.ansiCodePage = static_cast<unsigned>(record.Number("acp"));
  metrics.oemCodePage = static_cast<unsigned>(record.Number("oemcp"));
  metrics.uiLanguage = static_cast<unsigned>(record.Number("uilang"));
  metrics.tempPath = record.Text("temp");
  metrics.windowMade = record.Number("window") != 0;
  metrics.windowError = static_cast<unsigned long>(record.Number("windowerror"));
  return metrics;
}

}  // namespace e2e
