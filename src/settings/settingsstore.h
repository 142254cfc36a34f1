#pragma once

#include <QString>

// Where the reader's three settings are kept on the PC side while they are
// read from or written to the reader. The window keeps them in the Settings
// tab's controls; reader-cli keeps plain values. The exchange with the reader
// and its rules (what is sent, what counts as confirmed, the conversions) are
// the same for both and live in readersettings.h.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The operating mode to send: 0 every card, 1 only listed cards, -1 when
    // none is chosen.
    virtual int DeviceMode() const = 0;
    // Takes the reader's mode, whatever it is: a mode that none of the
    // store's usual choices is (not 0 or 1) is kept as it is, and is what a
    // later DeviceMode() gives until another mode is chosen or shown.
    virtual void ShowDeviceMode(int mode) = 0;

    // The Modbus address, hexadecimal text as the reader holds it.
    virtual QString ModbusAddr() const = 0;
    virtual void ShowModbusAddr(const QString &address) = 0;

    // The speed to send, in bit/s, as text; empty when none is chosen.
    virtual QString ModbusSpeed() const = 0;
    // The speed the user sees, which the reader's echo must match.
    virtual QString ShownModbusSpeed() const = 0;
    // Takes the reader's speed, whatever it is, so that a later ModbusSpeed()
    // gives it back until another speed is chosen or shown. False when it is
    // none of the store's usual choices and is kept apart from them.
    virtual bool ShowModbusSpeed(int speed) = 0;
};
