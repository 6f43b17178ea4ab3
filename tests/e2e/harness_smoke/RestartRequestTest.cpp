// With the wineboot stub, a restart request is recorded and ends nothing.
#include <gtest/gtest.h>

#include "harness/Session.h"

namespace {

TEST(HarnessRestartRequest, StubRecordsExitWindowsAndTheSessionLivesOn) {
  e2e::SessionOptions options;
  options.wineBootStub = true;
  e2e::Session session(options);
  // Wine's own start-up ran the real wineboot, not the stub.
  const std::size_t before = session.WineBootLog().size();
  EXPECT_EQ(before, 0u);
  const std::vector<e2e::Record> answer =
      session.probe().Command({"exitwindows"}, e2e::Milliseconds(5000));
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].Number("result"), 1);
  const std::vector<std::string> log = session.WaitForWineBootLog(before + 1);
  ASSERT_EQ(log.size(), before + 1);
  // A restart: "--end-session" without "--shutdown" (which a power-off adds).
  EXPECT_NE(log.back().find("wineboot.exe --end-session"), std::string::npos) << log.back();
  EXPECT_EQ(log.back().find("--shutdown"), std::string::npos) << log.back();
  // The real wineboot would have ended the keeper; the stub ends nothing.
  EXPECT_EQ(session.probe().ReadMetrics().screenWidth, 800);
}

}  // namespace
