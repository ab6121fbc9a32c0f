// The shared test data (Access and xls corpora) lives beside the repository,
// not in it: a clone without it skips the tests that need it, saying what is
// missing, instead of failing them. ORVESSA_TESTDATA_DIR in the environment
// points the tests at another copy (or at none).
#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace testsupport {

// The path of `relative` inside the shared test data.
QString TestDataPath(const QString& relative);
// The message of a test skipped because `relative` is missing; empty when present.
std::string MissingTestData(const QString& relative);

}  // namespace testsupport

// Ends the current test as skipped when `relative` (a file or folder of the
// shared test data) is missing.
#define SKIP_WITHOUT_TEST_DATA(relative)                                 \
  do {                                                                   \
    const std::string missing_ = testsupport::MissingTestData(relative); \
    if (!missing_.empty()) GTEST_SKIP() << missing_;                     \
  } while (false)
