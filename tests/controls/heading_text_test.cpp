#include "controls/heading_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krv {
namespace {

TEST(HeadingText, ColumnsAndWidths) {
  using Columns = std::vector<HeadingColumn>;
  struct Case {
    std::string heading;
    Columns columns;
  } cases[] = {
      {"ID,28;时间,120;路径,0", {{"ID", 28}, {"时间", 120}, {"路径", 0}}},
      {"ID,28;时间,111;路径,0", {{"ID", 28}, {"时间", 111}, {"路径", 0}}},
      {"ID,28;时间,120;路径", {{"ID", 28}, {"时间", 120}}},  // the last entry lacks ","
      {"ID,28;;时间,120", {{"ID", 28}}},                     // an empty entry ends the list
      {"ID,28;", {{"ID", 28}}},
      {"名称,abc;宽,-5;数, 40px", {{"名称", 0}, {"宽", 0}, {"数", 40}}},
      {"a,b,1", {{"a", 0}}},
      {",10", {{"", 10}}},
      {"", {}},
      {"ID", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHeadingText(c.heading), c.columns) << c.heading;
}

}  // namespace
}  // namespace krv
