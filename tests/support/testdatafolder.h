#pragma once

#include <QTemporaryDir>

// A folder of the test's own for CR.ini and CardList.txt, so that a window
// under test never reads or writes the files beside the test executable.
inline QString TestDataFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}
