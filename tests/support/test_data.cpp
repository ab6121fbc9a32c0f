/*
 * Locates the shared test data, taking ORVESSA_TESTDATA_DIR from the environment before the
 * directory built in, and forms the skip message when a path is absent.
 */
#include "support/test_data.h"

#include <QFileInfo>

namespace testsupport {

QString TestDataPath(const QString& relative) {
  const QString root = qEnvironmentVariableIsSet("ORVESSA_TESTDATA_DIR")
                           ? qEnvironmentVariable("ORVESSA_TESTDATA_DIR")
                           : QStringLiteral(ORVESSA_TESTDATA_DIR);
  // An empty relative path names the root itself.
  return relative.isEmpty() ? root : root + u'/' + relative;
}

std::string MissingTestData(const QString& relative) {
  const QString path = TestDataPath(relative);
  // An empty string tells the skip macro the data is present.
  if (QFileInfo::exists(path)) return {};
  return ("shared test data missing: " + path).toStdString();
}

}  // namespace testsupport
