// One XML part of an Excel workbook (the workbook, its relationships, the
// shared strings, a sheet), read token by token. A part that is cut off,
// damaged or holds a document type declaration throws WorkbookError naming
// the part: a workbook has no DTD, and entities are the way to blow up a
// small file.
//
// How to call it:
//   xlsx::PartReader xml(bytes, name);
//   while (xml.nextStart()) { if (xml.name() == ...) ... }
#ifndef FILES_WORKBOOKPART_H
#define FILES_WORKBOOKPART_H

#include "files/workbookpackage.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace cards::xlsx {

// "_x000D_" and the like: a character that XML cannot hold as it is, as
// Excel escapes it in a string, back as that character.
QString UnescapedText(const QString &text);

class PartReader : public QXmlStreamReader
{
public:
    PartReader(const QByteArray &bytes, QString name) : QXmlStreamReader(bytes), m_name(std::move(name)) {}

    // The next token; false at the end of the part.
    bool step();
    // The next start of an element; false at the end of the part.
    bool nextStart();
    // From the start of a string item ("si" or "is") to its end: the text of
    // its "t" elements (one per run of a rich-text string), phonetic runs
    // left out.
    QString stringItem();
    // The text of the element that has just started, up to its end.
    QString elementText();
    // Throws for an error of the XML read so far.
    void check();

private:
    QString m_name;
};

} // namespace cards::xlsx

#endif
