// A publisher signs setup.exe with osslsigncode (Authenticode): the signed launcher must unpack and
// hand over exactly as the unsigned one does. The certificate is a throwaway one made for the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Signing.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

TEST(SignedLauncher, RunsAMediumAsTheUnsignedOneDoes) {
  Session session;
  MediumPlan plan;
  plan.files = {{"readme.txt", "read me\r\n", {}, false},
                {"data.bin", std::string(70000, 'x'), {}, false}};
  const Medium medium = MakeMedium(session, "signed medium", plan);

  const TestCertificate certificate = MakeTestCertificate(session.Folder() + "/keys");
  const auto unsignedSize = fs::file_size(medium.launcher);
  SignInPlace(certificate, medium.launcher);
  // The signature is there and checks out against the certificate that made it.
  EXPECT_GT(fs::file_size(medium.launcher), unsignedSize);
  const ToolResult verified = VerifySignature(certificate, medium.launcher);
  EXPECT_EQ(verified.status, 0) << verified.output;

  ExpectACompleteHandOver(session, session.Run(medium.launcher), medium);
}

}  // namespace
}  // namespace e2e
