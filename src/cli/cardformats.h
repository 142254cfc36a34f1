#pragma once

#include "cards/cardtablemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace cli {

// One format that cards read writes a table in. Another format is one more
// entry of CardFormats().
struct CardFormat
{
    QString name;      // the value of --format
    QString extension; // of the file each reader gets with --all, without the dot
    std::function<QByteArray(const QList<cards::CardRow> &rows)> format;
};

const QList<CardFormat> &CardFormats();
// The format of that name; null when there is none.
const CardFormat *FindCardFormat(const QString &name);
// "list, csv or json", for messages.
QString CardFormatNames();

} // namespace cli
