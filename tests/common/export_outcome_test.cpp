#include "common/export_outcome.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Every workbook save writes .xlsx under the chosen name, never a doubled suffix.
TEST(WorkbookFileName, OneSuffixWhateverTheUserTyped) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"/out/report", "/out/report.xlsx"},         {"/out/report.xls", "/out/report.xlsx"},
      {"/out/report.XLS", "/out/report.xlsx"},     {"/out/report.xlsx", "/out/report.xlsx"},
      {"/out/report.XLSX", "/out/report.XLSX"},    {"/out/报表.2013.xls", "/out/报表.2013.xlsx"},
      {"/out.xls/report", "/out.xls/report.xlsx"}, {"/out/report.txt", "/out/report.txt.xlsx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WorkbookFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written))
        << c.chosen;
  EXPECT_TRUE(WorkbookFileFilter().contains("*.xlsx"));
}

}  // namespace
}  // namespace common
