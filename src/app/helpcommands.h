#pragma once

#include <QString>

#include <functional>

class LogSink;
class QUrl;
class QWidget;

// Hands a file's URL to the desktop's viewer; true when it was handed on.
using HelpOpener = std::function<bool(const QUrl &)>;

// Replaces the viewer (tests see what would be opened); an empty opener
// restores the desktop's (QDesktopServices::openUrl).
void SetHelpOpener(HelpOpener opener);

// The file name of the HTML help page in the window's language: "index.html"
// (Russian), "index.en.html" (English), as the installed translation says.
QString HelpPageName();

// The help file to open: the compiled help "DA_VEVO_d.1.10.chm" beside the
// executable, else the HTML help page of the window's language in "help/"
// beside the executable, else that page in helpFolder (the install's help
// folder); in either folder the Russian "index.html" where that page is
// missing. Never the current directory. Empty when there is none.
QString FindHelpFile(const QString &exeFolder, const QString &helpFolder);

// Opens the help found by FindHelpFile; a red log line when there is none or
// the desktop cannot open it.
void OpenHelp(QWidget *parent, LogSink &log, const QString &exeFolder, const QString &helpFolder);

// "Справка" and F1: OpenHelp with the install's help folder found from the
// executable's folder (InstalledHelpFolder).
void N3Click(QWidget *parent, LogSink &log, const QString &exeFolder);

// The version history, shown by "Изменения".
QString VersionHistoryText();

// "Изменения": the version history in an information box.
void N5Click(QWidget *parent);
