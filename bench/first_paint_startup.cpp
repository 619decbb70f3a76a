// Linked into the real program for the start-up benchmark only: once the application
// object exists, the probe waits for the client area's first paint and ends the process.
#include <QCoreApplication>

#include "first_paint_probe.h"

namespace {
void InstallClientAreaProbe() { InstallFirstPaintProbe("ClientArea"); }
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallClientAreaProbe)
