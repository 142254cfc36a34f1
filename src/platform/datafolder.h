#pragma once

#include <QString>

// The folder, ending in a separator, that holds CR.ini and CardList.txt. A
// portable copy (IsPortableCopy) keeps them beside its executable when that
// folder can be written. An installed copy, root's included, keeps them in the
// user's configuration folder of the tool (XDG_CONFIG_HOME honoured), so that
// nothing is ever written into the install's bin folder; so does a portable
// copy on a folder it cannot write. The configuration folder is created when
// missing, so that the tool never fails at exit for want of a folder. On
// Windows that folder is the user's application data (%APPDATA%\reader-config),
// which an installed copy's Program Files folder, not writable, leads to.
QString DataFolder(const QString &exeFolder);

// The folder of the readers' snapshots (what each held before a write), the
// same for the window and reader-cli: the user's data folder's
// reader-config/snapshots (XDG_DATA_HOME honoured, ~/.local/share by
// default; %LOCALAPPDATA% on Windows). Not created here.
QString SnapshotFolder();

// The file of the readers' names, places and output labels
// (files/readernames.h), beside the snapshots' folder: reader-config/
// reader-names.json in the user's data folder, the same for the window and
// reader-cli, portable copy or not, since it records the site, not a copy of
// the tool. Not created here.
QString ReaderNamesFile();

// The folder of each reader's last verify record (when a verified write last
// read the table back and whether it matched), beside the snapshots' folder:
// reader-config/verifies of the user's data folder. Not created here.
QString VerifyFolder();
