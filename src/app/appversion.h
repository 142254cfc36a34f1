#pragma once

#include <QString>

// The window title for a four-part file version a.b.c.d: the first and the
// last part, as the tool has always shown them ("OVCR_RozuZadozo 1.14" for
// 1.0.0.14).
QString VersionTitle(unsigned long major, unsigned long minor);

// The title for the version compiled into this build.
QString ApplicationVersionTitle();
