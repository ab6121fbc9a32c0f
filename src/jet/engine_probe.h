// Observers of the engine's work, for the benchmark: which tables a run read
// and how long each statement took; and, for tests, a write that fails as a
// failing disk would. Unset, they cost one test per event.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace jet {

struct EngineProbe {
  // A table was read from its file into memory, in that wall time.
  std::function<void(const QString& path, const QString& table, qint64 nanoseconds)> tableLoaded;
  // A statement ran through a record set: its text and wall time.
  std::function<void(const QString& statement, qint64 nanoseconds)> statementRun;
  // A page of the file at `path` is about to be changed in place; false
  // makes that write fail there.
  std::function<bool(const QString& path, std::uint32_t page)> pageWriting;
};

EngineProbe& Probe();

}  // namespace jet
