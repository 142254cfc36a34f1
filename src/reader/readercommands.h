#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Every command text the tool sends to the reader: NAME=values; in 8-bit
// text, sent without a terminating NUL.
namespace ReaderCommands {

inline constexpr QByteArrayView QueryNumber("NUMBER=?;");
inline constexpr QByteArrayView QueryVersion("VERSION=?;");
inline constexpr QByteArrayView QueryDeviceMode("DEVICE_MODE=?;");
inline constexpr QByteArrayView QueryModbusAddr("MODBUS_ADDR=?;");
inline constexpr QByteArrayView QueryModbusSpeed("MODBUS_SPEED=?;");
inline constexpr QByteArrayView SaveConfig("SAVECONFIG=1;");
inline constexpr QByteArrayView ReadCards("READCARD=1;");
inline constexpr QByteArrayView QueryCardNumber("CARDNUMBER=?;");

// The name of a command, the text before its "=" (all of it without one):
// the name the reader's reply to it carries.
QByteArrayView CommandName(QByteArrayView command);

// "DEVICE_MODE=%d;"
QByteArray SetDeviceMode(int itemIndex);
// "MODBUS_ADDR=%s;" with the (already cut) 8-bit address text.
QByteArray SetModbusAddr(QByteArrayView address);
// "MODBUS_SPEED=%d;"
QByteArray SetModbusSpeed(int speed);
// "WRITECARD=0,%d;" with the byte count of the card table that follows.
QByteArray WriteCards(int byteCount);

} // namespace ReaderCommands
