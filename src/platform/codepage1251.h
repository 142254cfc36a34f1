#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1251, the 8-bit code page of the reader's text and of the card
// list files that a Russian-language Windows writes, by our own table of its
// 128 upper code points, the same on every platform (a codec looked up by
// name needs ICU, which not every Qt has).
//
// Bytes 00 to 7F are ASCII. Each of 80 to FF stands for one character; 98,
// which Windows leaves unassigned, stands for the C1 control U+0098, so that
// every byte decodes and the character encodes back to the same byte.

// The text the bytes hold. Never fails: every byte is a character.
QString DecodeWindows1251(QByteArrayView bytes);

// The text's bytes. A character the code page lacks (a Latin "ü", a sign
// such as "×", one beyond the BMP), and half of a surrogate pair standing
// alone, becomes one byte 1A (SUB); an invisible one (Unicode's
// default-ignorable characters: a zero-width space, U+FEFF, a variation
// selector) is left out. Either sets *unmappable when it is given, which is
// left as it is otherwise.
QByteArray EncodeWindows1251(QStringView text, bool *unmappable = nullptr);

// The byte that stands for a character the code page lacks.
inline constexpr char Windows1251Substitute = '\x1a';
