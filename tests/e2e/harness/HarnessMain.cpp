// The e2e test program's entry: GoogleTest, plus "--cv-make-template", the first step of a test
// run (a CTest fixture), which makes the Wine prefix template anew.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <iostream>

#include "Errors.h"
#include "PrefixTemplate.h"
#include "WineChoice.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    try {
      e2e::UseWineOfTheBuild();
    } catch (const e2e::HarnessError& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  }
  if (argc == 2 && std::strcmp(argv[1], "--cv-make-template") == 0) {
    try {
      e2e::RemakePrefixTemplate();
      std::cout << "prefix template ready: " << e2e::EnsurePrefixTemplate() << "\n";
      return 0;
    } catch (const std::exception& e) {
      std::cerr << "cannot make the prefix template: " << e.what() << "\n";
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
