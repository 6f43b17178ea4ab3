// The launcher runs no event loop of its own: its windows answer only through the pumps the
// extraction makes at every read and write. Here another process acts on the progress window
// while a long extraction runs, and the act must be seen carried out while the temporary folder
// still holds fewer files than the package: a condition of order, never of time. The package has
// many small entries because under Wine each new file costs far more than the launcher's own work
// for it (3,000 entries take about 4 s here), so the extraction outlasts the probe's few calls
// however cheap the pumps become.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "harness/Session.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr std::size_t kEntries = 3000;

MediumPlan ManySmallEntries() {
  MediumPlan plan;
  plan.title = "Responsive";
  for (std::size_t i = 0; i < kEntries; ++i) {
    std::string data(1500, '\0');
    for (std::size_t j = 0; j < data.size(); ++j) {
      data[j] = static_cast<char>('a' + (i * 31 + j * 7 + (j >> 4)) % 26);
    }
    plan.files.push_back({"f" + std::to_string(i) + ".txt", data, {}, false});
  }
  return plan;
}

// Files written into the launcher's temporary folder so far; 0 before it exists.
std::size_t FilesWritten(const Session& session) {
  const std::vector<std::string> folders = TemporaryFolders(session);
  if (folders.size() != 1) return 0;
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator it(session.TempFolder() + "/" + folders[0], error), end;
       !error && it != end; it.increment(error)) {
    ++count;
  }
  return count;
}

struct Action {
  const char* name;
  std::function<void(Probe&, const WindowInfo&)> act;
  // Whether the window as the probe now lists it shows the act carried out.
  std::function<bool(const WindowInfo& before, const WindowInfo& now)> done;
};

void PrintTo(const Action& action, std::ostream* out) {
  *out << action.name;
}

const Action kActions[] = {
    {"CloseBox",
     [](Probe& probe, const WindowInfo& w) { probe.Close(w.hwnd, CloseBy::kSystemCommand); },
     [](const WindowInfo&, const WindowInfo& now) { return !now.visible; }},
    {"CloseMessage",
     [](Probe& probe, const WindowInfo& w) { probe.Close(w.hwnd, CloseBy::kCloseMessage); },
     [](const WindowInfo&, const WindowInfo& now) { return !now.visible; }},
    {"Move", [](Probe& probe, const WindowInfo& w) { probe.Move(w.hwnd, 12, 34); },
     [](const WindowInfo& before, const WindowInfo& now) {
       return now.visible && now.rect.left == 12 && now.rect.top == 34 &&
              now.rect.Width() == before.rect.Width() && now.rect.Height() == before.rect.Height();
     }},
};

class LauncherResponsive : public ::testing::TestWithParam<Action> {};

TEST_P(LauncherResponsive, TheProgressWindowAnswersWhileFilesAreStillBeingWritten) {
  const Action& action = GetParam();
  Session session;
  const Medium medium = MakeMedium(session, "medium", ManySmallEntries());
  const std::size_t total = medium.files.size();
  WinProcess launcher = session.Start(medium.launcher);
  // By class, not by title: the probe reads a title with WM_GETTEXT, which only a window that
  // answers can give. The medium has no splash, so the progress window is the launcher's only one.
  WindowQuery query;
  query.pid = launcher.WindowsPid();
  query.className = "CvLauncherForm";
  const WindowInfo before = session.probe().Wait(query, Milliseconds(30000));

  const std::size_t writtenBefore = FilesWritten(session);
  ASSERT_LT(writtenBefore, total)
      << "inconclusive: the extraction had ended before the window could be acted on; the "
         "package needs more entries to last long enough on this machine";
  action.act(session.probe(), before);

  // Bounded only so that a launcher that never ends cannot hold the test; the condition is the
  // order of events, whatever the time.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  query.visibleOnly = false;
  std::optional<WindowInfo> carriedOut;
  std::optional<WindowInfo> last;
  std::size_t writtenThen = 0;
  while (launcher.Running() && std::chrono::steady_clock::now() < giveUp) {
    const std::vector<WindowInfo> windows = session.probe().List(query);
    // Counted after the look: the act was carried out no later than this count was made.
    writtenThen = FilesWritten(session);
    if (windows.size() != 1 || windows[0].hwnd != before.hwnd) break;  // destroyed: it is over
    last = windows[0];
    if (action.done(before, windows[0])) {
      carriedOut = windows[0];
      break;
    }
  }
  if (!carriedOut) {
    std::ostringstream lastSeen;
    if (last)
      lastSeen << "; last seen at " << last->rect << (last->visible ? ", shown" : ", hidden");
    ADD_FAILURE() << action.name << " was never seen carried out: " << writtenBefore << " of "
                  << total << " files were written when it was asked for, " << writtenThen
                  << " when the window was last looked at" << lastSeen.str();
  } else {
    EXPECT_LT(writtenThen, total) << action.name << " was seen carried out only once every file "
                                  << "had been written: the window did not answer during the "
                                     "extraction";
  }

  // The sequence goes on to its end, the files intact, and the window is destroyed before the
  // hand-over, hidden or not.
  const RunResult result = launcher.Wait(Milliseconds(60000));
  EXPECT_EQ(result.exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  ExpectAllFilesArrived(runs[0], medium);
  for (const std::string& window : runs[0].parentWindows) {
    EXPECT_NE(window.rfind("CvLauncherForm|", 0), 0u) << window;
  }
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

INSTANTIATE_TEST_SUITE_P(Acts, LauncherResponsive, ::testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
