/*
 * Returns the one process-wide probe, built on first call.
 */
#include "jet/engine_probe.h"

namespace jet {

EngineProbe& Probe() {
  static EngineProbe probe;
  return probe;
}

}  // namespace jet
