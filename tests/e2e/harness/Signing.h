// Authenticode signing of test programs, with a throwaway self-signed certificate made by
// openssl and the signature made and checked by osslsigncode.
#pragma once

#include <string>

#include "harness/Subprocess.h"

namespace e2e {

struct TestCertificate {
  std::string Key;          // PEM, unencrypted
  std::string Certificate;  // PEM, self-signed, valid for two days
};

// Makes a new key and certificate in folder (created when missing). Raises HarnessError when
// openssl fails.
TestCertificate MakeTestCertificate(const std::string& folder);

// Signs program in place (SHA-256). Raises HarnessError when osslsigncode fails.
void SignInPlace(const TestCertificate& certificate, const std::string& program);

// osslsigncode verify of program against certificate; status 0 when the signature holds.
ToolResult VerifySignature(const TestCertificate& certificate, const std::string& program);

}  // namespace e2e
