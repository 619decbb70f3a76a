#pragma once
// Ends the process as soon as the first paint of a visible top-level window has been
// drawn, printing the time since the process started. Benchmark builds only.
void InstallFirstPaintProbe();
