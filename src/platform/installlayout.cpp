#include "platform/installlayout.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Joins a folder and a relative path into a clean absolute path; empty when
// the folder is not absolute, so that nothing is ever looked up from the
// current directory.
QString Under(const QString &folder, const QString &relative)
{
    const QString from = QDir::fromNativeSeparators(folder);
    if (from.isEmpty() || !QDir::isAbsolutePath(from))
        return QString();
    return QDir::cleanPath(from + QLatin1Char('/') + relative);
}

} // namespace

QString BridgeLibraryFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("OVUSB.dll");
#else
    return QStringLiteral("libOVUSB.so");
#endif
}

QString PrivateLibraryFolderFromBin()
{
    return QStringLiteral(READER_PRIVATE_LIBDIR_FROM_BIN);
}

QString HelpFolderFromBin()
{
    return QStringLiteral(READER_HELPDIR_FROM_BIN);
}

QString TranslationFolderFromBin()
{
    return QStringLiteral(READER_TRANSLATIONSDIR_FROM_BIN);
}

QStringList BridgeSearchPlaces(const QString &exeFolder, const QString &privateFromBin)
{
    const QString fileName = BridgeLibraryFileName();
    QStringList places;
    for (const QString &place : {Under(exeFolder, fileName), Under(exeFolder, privateFromBin + QLatin1Char('/') + fileName)}) {
        if (!place.isEmpty() && !places.contains(place))
            places << place;
    }
    places << fileName;
    return places;
}

QString InstalledHelpFolder(const QString &exeFolder, const QString &helpFromBin)
{
    return Under(exeFolder, helpFromBin);
}

QString InstalledTranslationFolder(const QString &exeFolder, const QString &translationsFromBin)
{
    return Under(exeFolder, translationsFromBin);
}

bool IsPortableCopy(const QString &exeFolder)
{
    const QString beside = Under(exeFolder, BridgeLibraryFileName());
    if (beside.isEmpty() || !QFileInfo(beside).isFile())
        return false;
#ifdef Q_OS_WIN
    // The installer puts the bridge beside the tool too, and its uninstaller
    // with them: such a copy is installed, and keeps its state in the user's
    // folder even where it could write into its own (as an administrator).
    if (QFileInfo(Under(exeFolder, QStringLiteral("uninstall.exe"))).isFile())
        return false;
#endif
    return true;
}
