#pragma once

#include <QString>
#include <QStringList>

// Where the parts of the tool lie, seen from the folder of its executable.
// An installed copy finds its private library folder and its help through
// paths relative to its own bin folder, computed when the tool is built, so
// that an install to any prefix finds them.

// The file name of the bridge library on this platform.
QString BridgeLibraryFileName();

// The install's private library folder (the bridge's home), relative to its
// bin folder, e.g. "../lib/reader-config".
QString PrivateLibraryFolderFromBin();

// The install's help folder (index.html in it), relative to its bin folder,
// e.g. "../share/reader-config/help".
QString HelpFolderFromBin();

// The install's translations folder, relative to its bin folder, e.g.
// "../share/reader-config/translations".
QString TranslationFolderFromBin();

// The places the bridge library is loaded from, in this order: beside the
// executable, in the private library folder found from the executable's
// folder, then the bare file name, which the system loader looks up in its own
// library path only. Never the current directory: a relative or empty
// exeFolder adds no folder.
QStringList BridgeSearchPlaces(const QString &exeFolder,
                               const QString &privateFromBin = PrivateLibraryFolderFromBin());

// The installed help folder found from the executable's folder; empty for a
// relative or empty exeFolder.
QString InstalledHelpFolder(const QString &exeFolder, const QString &helpFromBin = HelpFolderFromBin());

// The installed translations folder found from the executable's folder; empty
// for a relative or empty exeFolder.
QString InstalledTranslationFolder(const QString &exeFolder,
                                   const QString &translationsFromBin = TranslationFolderFromBin());

// A portable copy runs beside its own bridge library: the build tree, or a
// folder holding the tool and its bridge, as on Windows (where the installed
// copy has its bridge beside it too, and is told apart by its uninstaller,
// uninstall.exe). Any other copy is installed and keeps its state in the
// user's configuration folder.
bool IsPortableCopy(const QString &exeFolder);
