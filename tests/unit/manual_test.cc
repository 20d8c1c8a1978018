// The manual page lists every exit status with the reason that the line on
// standard error gives for it: the list must be the table's.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "failure/condition_text.h"

namespace vortalix {
namespace {

// The numbers of "EXIT STATUS", each with the line that follows it: ".B 53"
// then "file not found".
std::map<int, std::string> exit_statuses_in_the_manual() {
  std::ifstream page(VORTALIX_MANUAL_PAGE);
  EXPECT_TRUE(page) << "cannot read " << VORTALIX_MANUAL_PAGE;
  std::map<int, std::string> listed;
  bool in_section = false;
  std::string line;
  std::string number;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) in_section = line == ".SH EXIT STATUS";
    if (!in_section) continue;
    if (!number.empty()) {
      listed[std::stoi(number)] = line;
      number.clear();
    } else if (line.starts_with(".B ") && line.size() > 3 &&
               line.find_first_not_of("0123456789", 3) == std::string::npos) {
      number = line.substr(3);
    }
  }
  return listed;
}

TEST(Manual, ListsEveryExitStatusWithTheReasonOfTheTable) {
  std::map<int, std::string> listed = exit_statuses_in_the_manual();
  // 0, 1 (converted, with a warning) and 255 are told in words of their
  // own.
  for (const int own_words : {0, 1, 255}) {
    ASSERT_EQ(listed.count(own_words), 1u) << own_words;
    listed.erase(own_words);
  }
  const int numbers[] = {7,  14, 24, 25, 27, 52, 53, 54, 55, 57,
                         61, 63, 64, 67, 68, 70, 71, 72, 75, 76};
  std::map<int, std::string> table;
  for (const int number : numbers) {
    std::array<char, 64> reason{};
    table[number] =
        std::string(reason.data(), reason_text(static_cast<ErrorNumber>(number), reason));
  }
  EXPECT_EQ(listed, table);
}

}  // namespace
}  // namespace vortalix
