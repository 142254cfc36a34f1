#include "reader/readercommands.h"

namespace ReaderCommands {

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
