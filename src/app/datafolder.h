#pragma once

#include <QString>

// The folder, ending in a separator, that holds CR.ini and CardList.txt: the
// executable's folder when it can be written (a portable install), else the
// user's configuration folder of the tool, created when missing, so that an
// installed tool never fails at exit for want of a writable folder.
QString DataFolder(const QString &exeFolder);
