#pragma once

#include "settingsstore.h"

class QComboBox;
class QLineEdit;

// The Settings tab's three controls, which are the only store of the
// reader's settings in the window.
class SettingsControls final : public SettingsStore
{
public:
    SettingsControls(QComboBox *cbDevMode, QLineEdit *edModBusAddr, QComboBox *cbModBusSpeed);

    // The mode is the selected item's index (item 0 every card, item 1 only
    // listed cards); a mode with no item leaves none selected and the text empty.
    int DeviceMode() const override;
    void ShowDeviceMode(int mode) override;
    QString ModbusAddr() const override;
    void ShowModbusAddr(const QString &address) override;
    // The selected item's text is sent; the shown (edit) text is compared.
    QString ModbusSpeed() const override;
    QString ShownModbusSpeed() const override;
    // Selects the item of that speed; with none, the selection stays. The
    // selected item's text is shown again either way, which also replaces a
    // "-----" shown while the reader was away.
    void ShowModbusSpeed(int speed) override;

private:
    QComboBox *m_mode;
    QLineEdit *m_address;
    QComboBox *m_speed;
};
