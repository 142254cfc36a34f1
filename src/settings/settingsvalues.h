#pragma once

#include "settings/settingsstore.h"

// The reader's settings as plain values, for a caller without controls.
class SettingsValues final : public SettingsStore
{
public:
    int mode = -1;
    QString address;
    QString speed;  // decimal bit/s, empty when unknown

    int DeviceMode() const override { return mode; }
    void ShowDeviceMode(int value) override { mode = value; }
    QString ModbusAddr() const override { return address; }
    void ShowModbusAddr(const QString &value) override { address = value; }
    QString ModbusSpeed() const override { return speed; }
    QString ShownModbusSpeed() const override { return speed; }
    bool ShowModbusSpeed(int value) override
    {
        speed = QString::number(value);
        return true;
    }
};
