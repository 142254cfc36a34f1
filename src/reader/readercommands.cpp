#include "reader/readercommands.h"

namespace ReaderCommands {

QByteArrayView CommandName(QByteArrayView command)
{
    const qsizetype equals = command.indexOf('=');
    return command.first(equals < 0 ? command.size() : equals);
}

QByteArray SetDeviceMode(int itemIndex)
{
    return "DEVICE_MODE=" + QByteArray::number(itemIndex) + ';';
}

QByteArray SetModbusAddr(QByteArrayView address)
{
    return "MODBUS_ADDR=" + address.toByteArray() + ';';
}

QByteArray SetModbusSpeed(int speed)
{
    return "MODBUS_SPEED=" + QByteArray::number(speed) + ';';
}

QByteArray WriteCards(int byteCount)
{
    return "WRITECARD=0," + QByteArray::number(byteCount) + ';';
}

} // namespace ReaderCommands
