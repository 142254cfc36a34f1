#pragma once

#include <QStringList>

// The XDG base-directory variables name absolute folders; a relative value is
// to be ignored, as if the variable were unset. Qt's standard paths would take
// it relative to the current directory, so the programs drop such values from
// their environment before anything looks at them.
QStringList XdgFolderVariables();  // XDG_CONFIG_HOME, XDG_RUNTIME_DIR, ... (one folder each)
QStringList XdgFolderListVariables(); // XDG_CONFIG_DIRS, XDG_DATA_DIRS (folders separated by ':')

// Unsets each single-folder variable whose value is not an absolute path, and
// takes the relative folders out of each list (unsetting a list left empty).
void IgnoreRelativeXdgFolders();

// The variable's value when it is an absolute path, else the empty text.
QString AbsoluteXdgFolder(const char *variable);
