/*
 * Checks modes and addresses and lists the speeds, without any state. CheckStationAddress()
 * converts only what IsAddressText() accepts, so a longer text has to go through SentAddressText()
 * first or it counts as NotHex.
 */
#include "settings/settingrules.h"

#include <QStringList>

namespace {

// The reader takes at most two characters of address.
constexpr int ModbusAddrChars = 2;
constexpr int FirstReservedAddress = 0xF8;

bool IsHexDigit(QChar c)
{
    // ASCII only; QChar::isDigit() would let digits of other scripts through.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

bool IsReaderMode(int mode)
{
    return mode == 0 || mode == 1;
}

QString ReaderSpeedsText()
{
    QStringList speeds;
    for (const int speed : ReaderSpeeds)
        speeds << QString::number(speed);
    return speeds.join(QStringLiteral(", "));
}

bool IsAddressText(QStringView text)
{
    return !text.isEmpty() && text.size() <= ModbusAddrChars && std::all_of(text.begin(), text.end(), IsHexDigit);
}

QString SentAddressText(const QString &text)
{
    return text.left(ModbusAddrChars);
}

StationAddress CheckStationAddress(QStringView sent)
{
    if (!IsAddressText(sent))
        return StationAddress::NotHex;
    // Cannot fail after the check above: two digits give at most 255. "F7" gives 247, a station;
    // "F8" gives 248, reserved.
    const int address = sent.toString().toInt(nullptr, 16);
    if (address == 0)
        return StationAddress::Broadcast;
    if (address >= FirstReservedAddress)
        return StationAddress::Reserved;
    return StationAddress::Station;
}
