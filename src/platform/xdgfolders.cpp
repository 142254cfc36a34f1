/*
 * Drops relative values of the XDG base-directory variables from the process environment and reads
 * single variables under the same rule. The two name lists keep apart values tested whole and
 * values tested folder by folder, since one bad folder must not cost the good ones beside it.
 */
#include "platform/xdgfolders.h"

#include <QDir>
#include <QFile>

QStringList XdgFolderVariables()
{
    return {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_STATE_HOME"),
            QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_RUNTIME_DIR")};
}

QStringList XdgFolderListVariables()
{
    return {QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("XDG_DATA_DIRS")};
}

void IgnoreRelativeXdgFolders()
{
    for (const QString &name : XdgFolderVariables()) {
        const QByteArray variable = name.toLatin1();
        if (qEnvironmentVariableIsSet(variable.constData())
            && !QDir::isAbsolutePath(qEnvironmentVariable(variable.constData())))
            qunsetenv(variable.constData());
    }
    for (const QString &name : XdgFolderListVariables()) {
        const QByteArray variable = name.toLatin1();
        if (!qEnvironmentVariableIsSet(variable.constData()))
            continue;
        // An empty piece is not an absolute path either, so "/a::b" is cut to "/a".
        const QStringList folders = qEnvironmentVariable(variable.constData()).split(QLatin1Char(':'));
        QStringList kept;
        for (const QString &folder : folders) {
            if (QDir::isAbsolutePath(folder))
                kept << folder;
        }
        // Nothing was dropped, so the variable keeps its exact bytes instead of being decoded and
        // encoded again.
        if (kept == folders)
            continue;
        if (kept.isEmpty())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), QFile::encodeName(kept.join(QLatin1Char(':'))));
    }
}

QString AbsoluteXdgFolder(const char *variable)
{
    // An unset variable reads as empty text, which is not absolute, so it needs no test of its
    // own.
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QString();
}
