#pragma once
// Ends the process as soon as the first paint of a visible top-level window has been
// drawn, printing the time since the process started. Benchmark builds only.
// With a name, only the paint of the widget of that object name counts.
void InstallFirstPaintProbe(const char* objectName = nullptr);
