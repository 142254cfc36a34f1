#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The text of a PDF as a person reading it sees it, by poppler's pdftotext,
// its pages apart by form feeds; empty when it could not be read. pages,
// when given, gets their number.
inline QString PdfText(const QString &path, int *pages = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    if (pages)
        *pages = int(text.count(QLatin1Char('\f')));
    return text;
}
