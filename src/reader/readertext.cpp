#include "reader/readertext.h"

#include "platform/codepage1251.h"

QString DecodeReaderText(QByteArrayView bytes)
{
    return DecodeWindows1251(bytes);
}

QByteArray EncodeReaderText(QStringView text)
{
    return EncodeWindows1251(text);
}
