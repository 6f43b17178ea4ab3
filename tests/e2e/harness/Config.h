// Where things are: the Windows programs of the build, the harness's folders under the native
// build tree, the running test's name.
#pragma once

#include <string>

namespace e2e {

// The folder holding setup.exe, probe.exe, innersetup.exe, ...: the bin folder of the Windows tree
// this host runs (CV_WIN_BUILD_DIR, i686, or CV_WIN64_BUILD_DIR, x86-64, as configured), or the
// CV_WIN_BIN environment variable when set.
std::string WinBinFolder();
// The Unix path of one Windows program of the build. Raises HarnessError, naming the folder and
// how to build it, when the program is not there.
std::string WinProgram(const std::string& name);
// <native build>/e2e: the prefix template, the sessions, and the artefacts of the tests.
std::string E2eFolder();
// "Suite.Test" of the running GoogleTest test, with "/" made "_"; "no-test" outside a test.
std::string CurrentTestName();

}  // namespace e2e
