// The codes of list, verify and extract are defined once, in FindingCodes.cpp's table; scripts
// read them from docs/shipping.md. These hold the table to its enum and the guide to the table,
// so that a code added, renamed or reworded in one place and not the other fails here.
#include "cvpack/FindingCodes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace cvpack {
namespace {

std::string Guide() {
  std::ifstream in(std::string(CV_DOCS_DIR) + "/shipping.md", std::ios::binary);
  EXPECT_TRUE(in) << CV_DOCS_DIR "/shipping.md";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FindingCodes, EachRowStandsAtItsCodesPlaceUnderAUniqueName) {
  std::size_t count = 0;
  const FindingInfo* table = FindingTable(count);
  ASSERT_EQ(count, static_cast<std::size_t>(FindingCode::kExtractStopped) + 1);
  std::set<std::string> names;
  const std::regex form("[a-z0-9]+(-[a-z0-9]+)*");
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(table[i].Code), i) << table[i].Name;
    EXPECT_TRUE(std::regex_match(table[i].Name, form)) << table[i].Name;
    EXPECT_TRUE(names.insert(table[i].Name).second) << table[i].Name << " twice";
    EXPECT_STREQ(CodeName(table[i].Code), table[i].Name);
  }
}

TEST(FindingCodes, TheShippingGuideListsExactlyTheTableWithItsMeanings) {
  const std::string guide = Guide();
  std::size_t count = 0;
  const FindingInfo* table = FindingTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string row = std::string("| `") + table[i].Name + "` | " + table[i].Meaning + " |";
    EXPECT_NE(guide.find(row), std::string::npos) << "docs/shipping.md lacks the row " << row;
  }
  // And no row of a code the table does not have.
  std::set<std::string> rows;
  const std::regex row("\\n\\| `([a-z0-9-]+)` \\| [^|\\n]+ \\|(?=\\n)");
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), row);
       it != std::sregex_iterator(); ++it) {
    rows.insert((*it)[1]);
  }
  EXPECT_EQ(rows.size(), count);
}

TEST(FindingCodes, AFindingOfTheWholeMediumHasANullEntry) {
  EXPECT_EQ(FindingJson({FindingCode::kAdlerMismatch, 3, "entry 3 \"a\": wrong"}),
            "{\"code\": \"adler-mismatch\", \"entry\": 3, \"text\": \"entry 3 \\\"a\\\": wrong\"}");
  EXPECT_EQ(FindingJson({FindingCode::kNoLauncher, kNoEntry, "no setup.exe"}),
            "{\"code\": \"no-launcher\", \"entry\": null, \"text\": \"no setup.exe\"}");
}

}  // namespace
}  // namespace cvpack
