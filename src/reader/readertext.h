#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The reader speaks 8-bit text in the Windows-1251 code page, as do the
// tool's own files; the controls hold Unicode.
QString DecodeReaderText(QByteArrayView bytes);
QByteArray EncodeReaderText(QStringView text);
