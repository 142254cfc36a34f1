#include "reader/readertext.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char *ReaderCodePage = "windows-1251";
}

QString DecodeReaderText(QByteArrayView bytes)
{
    QStringDecoder decoder(ReaderCodePage);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray EncodeReaderText(QStringView text)
{
    QStringEncoder encoder(ReaderCodePage);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}
