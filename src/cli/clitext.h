#pragma once

#include <QCoreApplication>

// reader-cli's own texts are English in the sources, written as
// ReaderCli::tr("..."); a Russian user gets them from
// translations/reader-cli_ru.ts, and the shared modules' Russian texts come
// in English from the window's translation for everybody else, so that one
// run speaks one language. Machine-read output (JSON, its keys and statuses)
// is never translated.
class ReaderCli
{
    Q_DECLARE_TR_FUNCTIONS(ReaderCli)
};
