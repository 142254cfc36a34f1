#pragma once

// Raises the process's soft limit on open files to its hard limit, as a
// program that may hold a port for each of many readers at once must: the
// soft limit a shell gives (often 1024) is far below what the system allows.
// Does nothing where there is no such limit (Windows) or it cannot be raised.
void RaiseDescriptorLimit();
