#pragma once

#include "settings/settingsstore.h"

class QComboBox;
class QLineEdit;

// The Settings tab's three controls, which are the only store of the
// reader's settings in the window.
class SettingsControls final : public SettingsStore
{
public:
    SettingsControls(QComboBox *cbDevMode, QLineEdit *edModBusAddr, QComboBox *cbModBusSpeed);

    // The mode is the selected item's index (item 0 every card, item 1 only
    // listed cards). A mode the reader reports that is neither gets an item
    // of its own ("Режим 2"), selected, so that a save sends it back unless
    // the user picks another.
    int DeviceMode() const override;
    void ShowDeviceMode(int mode) override;
    static QString ModeItemText(int mode);
    QString ModbusAddr() const override;
    void ShowModbusAddr(const QString &address) override;
    // The selected item's text is sent; the shown (edit) text is compared.
    QString ModbusSpeed() const override;
    QString ShownModbusSpeed() const override;
    // Selects the item of that speed; a speed no item has gets an item of
    // its own, selected (false). The selected item's text is shown again
    // either way, which also replaces a "-----" shown while the reader was
    // away.
    bool ShowModbusSpeed(int speed) override;

    // The items added for what a reader reported stay only while that
    // reader is shown: they go when it goes, and at the next reader's read,
    // and the box selects again what it had selected before them.
    void ForgetReportedValues();

    // The question to ask before an address text goes to the reader that is
    // no station's address (as cut for sending: not hexadecimal, 00, F8 to
    // FF); empty for a station's address.
    static QString AddressQuestionText(const QString &address);

private:
    QComboBox *m_mode;
    QLineEdit *m_address;
    QComboBox *m_speed;
};
