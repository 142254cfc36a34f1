/*
 * Reads and writes the reader's settings directly in two combo boxes and a line edit, keeping no
 * copy of the values. A combo box's edit text can differ from its selected item, so showing a mode
 * or speed first settles the selection and then copies that item's text into the edit field.
 */
#include "settingscontrols.h"

#include "cards/integerconversion.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Shows the selected item's text, or the empty text when none is selected.
void ShowSelectedItem(QComboBox *box)
{
    box->setEditText(box->itemText(box->currentIndex()));
}

} // namespace

SettingsControls::SettingsControls(QComboBox *cbDevMode, QLineEdit *edModBusAddr,
                                   QComboBox *cbModBusSpeed)
    : m_mode(cbDevMode), m_address(edModBusAddr), m_speed(cbModBusSpeed)
{
}

int SettingsControls::DeviceMode() const
{
    return m_mode->currentIndex();
}

void SettingsControls::ShowDeviceMode(int mode)
{
    // An index outside the items leaves no item selected.
    m_mode->setCurrentIndex(mode);
    ShowSelectedItem(m_mode);
}

QString SettingsControls::ModbusAddr() const
{
    return m_address->text();
}

void SettingsControls::ShowModbusAddr(const QString &address)
{
    m_address->setText(address);
}

QString SettingsControls::ModbusSpeed() const
{
    return m_speed->itemText(m_speed->currentIndex());
}

QString SettingsControls::ShownModbusSpeed() const
{
    return m_speed->currentText();
}

void SettingsControls::ShowModbusSpeed(int speed)
{
    // The loop goes on after a match, so if two items held the same speed, the later one would end
    // up selected.
    for (int i = 0; i < m_speed->count(); ++i) {
        if (cards::StrictToInt(m_speed->itemText(i)) == speed)
            m_speed->setCurrentIndex(i);
    }
    ShowSelectedItem(m_speed);
}
