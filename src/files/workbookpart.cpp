/*
 * Reads the XML of a workbook part on top of QXmlStreamReader and turns its errors into
 * WorkbookError. The token loops run through step(), which refuses a DTD and tells a proper end
 * from a broken one. Helpers that let Qt consume a whole element bypass step(), so they call
 * check() themselves.
 */
#include "files/workbookpart.h"

#include <QCoreApplication>

namespace cards::xlsx {

// Each escape is decoded once and the result is not scanned again: "_x005F_x000D_" gives "_" for
// its first seven characters, then copies the rest, ending as the literal "_x000D_".
QString UnescapedText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        constexpr qsizetype EscapeLength = 7;  // _xHHHH_
        if (text[i] == u'_' && i + EscapeLength <= text.size() && text[i + 1] == u'x'
            && text[i + EscapeLength - 1] == u'_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            // Half of a surrogate pair is no character: the text stays as it is.
            if (ok && !QChar::isSurrogate(code)) {
                result += QChar(char16_t(code));
                // The loop's own increment adds the seventh character.
                i += EscapeLength - 1;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

bool PartReader::step()
{
    // atEnd() is also true after an error, so check() must run before false may mean a normal end.
    if (atEnd()) {
        check();
        return false;
    }
    if (readNext() == DTD)
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 содержит объявление DTD").arg(m_name)};
    if (atEnd()) {
        check();
        return false;
    }
    return true;
}

bool PartReader::nextStart()
{
    while (step()) {
        if (isStartElement())
            return true;
    }
    return false;
}

QString PartReader::stringItem()
{
    QString text;
    int depth = 0;
    while (step()) {
        if (isStartElement()) {
            if (name() == QLatin1String("t")) {
                text += readElementText(IncludeChildElements);
                check();
            } else if (name() == QLatin1String("rPh")) {
                skipCurrentElement();
                check();
            } else {
                ++depth;
            }
        } else if (isEndElement()) {
            // Only elements not consumed whole are counted. A run "r" raises depth to 1 and its
            // end returns it to 0; the next end tag, met at 0, closes the item itself.
            if (depth-- == 0)
                break;
        }
    }
    return UnescapedText(text);
}

QString PartReader::elementText()
{
    QString text = readElementText(IncludeChildElements);
    check();
    return text;
}

void PartReader::check()
{
    // Tested first so that a cut-off part gets its own message instead of the general one.
    if (hasError() && error() == PrematureEndOfDocumentError)
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 оборвана").arg(m_name)};
    if (hasError())
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 повреждена: %2").arg(m_name, errorString())};
}

} // namespace cards::xlsx
