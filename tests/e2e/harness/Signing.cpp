/*
 * Runs openssl to write a key and certificate, whose paths the osslsigncode runs then use to sign
 * a program and check it.
 */
#include "harness/Signing.h"

#include <filesystem>

namespace e2e {
namespace {

const Milliseconds kToolTimeout(60000);

}  // namespace

TestCertificate MakeTestCertificate(const std::string& folder) {
  std::filesystem::create_directories(folder);
  TestCertificate made{folder + "/key.pem", folder + "/cert.pem"};
  // Without -nodes and -subj, openssl would ask for a passphrase and a name.
  RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
           "/CN=Throwaway test publisher", "-keyout", made.Key, "-out", made.Certificate},
          {}, kToolTimeout);
  return made;
}

void SignInPlace(const TestCertificate& certificate, const std::string& program) {
  // osslsigncode writes a new file; it takes the program's name only once whole.
  const std::string signedCopy = program + ".signed";
  RunTool({"osslsigncode", "sign", "-certs", certificate.Certificate, "-key", certificate.Key, "-n",
           "Test setup", "-h", "sha256", "-in", program, "-out", signedCopy},
          {}, kToolTimeout);
  // A failed signing throws before this, leaving program unchanged.
  std::filesystem::rename(signedCopy, program);
}

ToolResult VerifySignature(const TestCertificate& certificate, const std::string& program) {
  // The self-signed certificate serves as its own root; false returns a failed check as a non-zero
  // status instead of throwing.
  return RunTool({"osslsigncode", "verify", "-in", program, "-CAfile", certificate.Certificate}, {},
                 kToolTimeout, false);
}

}  // namespace e2e
