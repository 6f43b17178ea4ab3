// A publisher signs setup.exe with osslsigncode (Authenticode): the signed launcher must unpack and
// hand over exactly as the unsigned one does. The certificate is a throwaway one made for the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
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

  const std::string keys = session.Folder() + "/keys";
  fs::create_directories(keys);
  RunTool(
      {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
       "/CN=Throwaway test publisher", "-keyout", keys + "/key.pem", "-out", keys + "/cert.pem"},
      {}, Milliseconds(60000));
  const std::string signedCopy = keys + "/setup-signed.exe";
  RunTool({"osslsigncode", "sign", "-certs", keys + "/cert.pem", "-key", keys + "/key.pem", "-n",
           "Test setup", "-h", "sha256", "-in", medium.launcher, "-out", signedCopy},
          {}, Milliseconds(60000));
  const auto unsignedSize = fs::file_size(medium.launcher);
  fs::rename(signedCopy, medium.launcher);
  // The signature is there and checks out against the certificate that made it.
  EXPECT_GT(fs::file_size(medium.launcher), unsignedSize);
  const ToolResult verified =
      RunTool({"osslsigncode", "verify", "-in", medium.launcher, "-CAfile", keys + "/cert.pem"}, {},
              Milliseconds(60000), false);
  EXPECT_EQ(verified.status, 0) << verified.output;

  ExpectACompleteHandOver(session, session.Run(medium.launcher), medium);
}

}  // namespace
}  // namespace e2e
