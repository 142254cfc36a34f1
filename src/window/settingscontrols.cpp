/*
 * Shows a reader's mode, Modbus address and speed in three widgets and reads them back from there,
 * keeping no copy. A reported mode or speed that a box has no item for is appended as a temporary
 * item, marked by its data roles. Each box holds at most one such item, since showing a new value
 * first removes the old one. A separate check builds the question asked before a doubtful address
 * is sent.
 */
#include "window/settingscontrols.h"

#include "cards/integerconversion.h"
#include "settings/settingrules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace {

// An item added at run time for a value the reader reported that none of
// the box's own items is: it holds that value, and the index that was
// selected before it, to which the box returns when the item goes.
constexpr int ReportedValueRole = Qt::UserRole + 1;
constexpr int PreviousIndexRole = Qt::UserRole + 2;

// Shows the selected item's text, or the empty text when none is selected.
void ShowSelectedItem(QComboBox *box)
{
    box->setEditText(box->itemText(box->currentIndex()));
}

// Items without data under this role give an invalid QVariant, so the box's own items test false,
// as does index -1 (nothing selected).
bool IsReportedItem(const QComboBox *box, int index)
{
    return index >= 0 && box->itemData(index, ReportedValueRole).isValid();
}

void RemoveReportedItem(QComboBox *box)
{
    // Runs from the end, so a removal does not shift the items still to be checked.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (!IsReportedItem(box, i))
            continue;
        // Both values are read before removeItem, which drops the item's data and can itself move
        // the selection.
        const bool selected = box->currentIndex() == i;
        const int previous = box->itemData(i, PreviousIndexRole).toInt();
        box->removeItem(i);
        if (selected)
            box->setCurrentIndex(previous);
    }
}

// Call RemoveReportedItem first: otherwise the remembered index could be that of another temporary
// item. Appending leaves the indexes of the box's own items unchanged.
void AddReportedItem(QComboBox *box, const QString &text, int value)
{
    const int previous = box->currentIndex();
    box->addItem(text);
    const int index = box->count() - 1;
    box->setItemData(index, value, ReportedValueRole);
    box->setItemData(index, previous, PreviousIndexRole);
    box->setCurrentIndex(index);
}

} // namespace

SettingsControls::SettingsControls(QComboBox *cbDevMode, QLineEdit *edModBusAddr,
                                   QComboBox *cbModBusSpeed)
    : m_mode(cbDevMode), m_address(edModBusAddr), m_speed(cbModBusSpeed)
{
}

int SettingsControls::DeviceMode() const
{
    const int index = m_mode->currentIndex();
    // The index of an added item is only its position: mode 7 added to a box of two items sits at
    // index 2, yet 7 is returned.
    if (IsReportedItem(m_mode, index))
        return m_mode->itemData(index, ReportedValueRole).toInt();
    return index;
}

void SettingsControls::ShowDeviceMode(int mode)
{
    RemoveReportedItem(m_mode);
    // The items are the modes by their index.
    if (IsReaderMode(mode) && mode < m_mode->count())
        m_mode->setCurrentIndex(mode);
    else
        AddReportedItem(m_mode, ModeItemText(mode), mode);
    ShowSelectedItem(m_mode);
}

QString SettingsControls::ModeItemText(int mode)
{
    return QCoreApplication::translate("SettingsControls", "Режим %1").arg(mode);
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
    // Text set with setEditText does not change the index, so this still gives the selected speed
    // while the box shows "-----".
    return m_speed->itemText(m_speed->currentIndex());
}

QString SettingsControls::ShownModbusSpeed() const
{
    return m_speed->currentText();
}

bool SettingsControls::ShowModbusSpeed(int speed)
{
    // An item left from an earlier report would match in the loop and make an unlisted speed count
    // as usual.
    RemoveReportedItem(m_speed);
    bool usual = false;
    for (int i = 0; i < m_speed->count(); ++i) {
        if (cards::StrictToInt(m_speed->itemText(i)) == speed) {
            m_speed->setCurrentIndex(i);
            usual = true;
        }
    }
    if (!usual)
        AddReportedItem(m_speed, QString::number(speed), speed);
    ShowSelectedItem(m_speed);
    return usual;
}

void SettingsControls::ForgetReportedValues()
{
    // Returning to the earlier item rewrites the box's edit text, so a caller that blanks the
    // boxes does so after this call.
    RemoveReportedItem(m_mode);
    RemoveReportedItem(m_speed);
}

QString SettingsControls::AddressQuestionText(const QString &address)
{
    // The cut text is judged: "0105" goes as "01", a station's address, so no question is asked.
    const QString sent = SentAddressText(address);
    QString why;
    switch (CheckStationAddress(sent)) {
    case StationAddress::Station:
        return QString();
    case StationAddress::NotHex:
        why = QCoreApplication::translate("SettingsControls", "Адрес «%1» — не шестнадцатеричное число из одной или двух цифр.")
                  .arg(sent);
        break;
    case StationAddress::Broadcast:
        why = QCoreApplication::translate("SettingsControls", "Адрес %1 — широковещательный: его слышат все станции линии, и ни одна не отвечает.")
                  .arg(sent);
        break;
    case StationAddress::Reserved:
        why = QCoreApplication::translate("SettingsControls", "Адрес %1 зарезервирован (F8–FF).").arg(sent);
        break;
    }
    QString question = why;
    // The reader gets only the first two characters, and it is those that
    // are judged.
    if (sent != address)
        question += QLatin1Char(' ')
                  + QCoreApplication::translate("SettingsControls", "Из «%1» считыватель получит только «%2».")
                        .arg(address, sent);
    question += QLatin1Char('\n')
              + QCoreApplication::translate("SettingsControls", "Адрес станции Modbus — от 01 до F7. Отправить настройки с этим адресом?");
    return question;
}
