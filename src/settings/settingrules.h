#pragma once

#include "settings/readerspeeds.h"

#include <QString>
#include <QStringView>

// What a reader's settings may be, for the values it reports and for the
// values sent to it. The window and reader-cli check with the same rules.

// The operating modes: 0 every card, 1 only the cards in the table.
bool IsReaderMode(int mode);

// The speeds of ReaderSpeeds as "9600, 19200, ...".
QString ReaderSpeedsText();

// An address as a reader holds it: one or two hexadecimal digits.
bool IsAddressText(QStringView text);

// The part of an address text that goes to the reader: its first two
// characters (the reader takes no more), a shorter text whole.
QString SentAddressText(const QString &text);

// What an address text, as it is sent, is as a Modbus station address.
enum class StationAddress {
    Station,   // 01 to F7: one station on the line
    NotHex,    // empty, or not one or two hexadecimal digits
    Broadcast, // 00: every station at once, none answers
    Reserved,  // F8 to FF
};
StationAddress CheckStationAddress(QStringView sent);
