#include "window/readerview.h"

#include "ui_mainwindow.h"

#include "app/handlerguard.h"
#include "platform/showntext.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>

namespace {

const QString BlankReaderText = QStringLiteral("-----");

} // namespace

ReaderView::ReaderView(QWidget &window, Ui::MainWindow &ui, QMenu &readerMenu, QProgressBar &progress,
                       std::function<void(int index)> chooseReader)
    : m_window(window), m_ui(ui), m_readerMenu(readerMenu), m_progress(progress),
      m_chooseReader(std::move(chooseReader))
{
}

void ReaderView::ShowSerialNumber(const QString &text)
{
    m_ui.Panel1->setText(ShownText(text));
}

void ReaderView::ShowVersion(const QString &text)
{
    m_ui.Panel2->setText(ShownText(text));
}

void ReaderView::BlankReaderControls()
{
    m_readerShown = false;
    Controls().ForgetReportedValues();
    m_ui.Panel1->setText(BlankReaderText);
    m_ui.Panel2->setText(BlankReaderText);
    m_ui.edModBusAddr->setText(BlankReaderText);
    m_ui.cbModBusSpeed->setEditText(BlankReaderText);
    m_ui.cbDevMode->setEditText(BlankReaderText);
}

SettingsControls ReaderView::Controls() const
{
    return SettingsControls(m_ui.cbDevMode, m_ui.edModBusAddr, m_ui.cbModBusSpeed);
}

void ReaderView::ShowSettings(const SettingsRead &settings)
{
    SettingsControls controls = Controls();
    if (settings.mode)
        RunHandler(&m_window, [&] { controls.ShowDeviceMode(*settings.mode); });
    if (settings.address)
        RunHandler(&m_window, [&] { controls.ShowModbusAddr(*settings.address); });
    if (settings.speed)
        RunHandler(&m_window, [&] { controls.ShowModbusSpeed(*settings.speed); });
}

void ReaderView::ShowAttachedReaders(const QStringList &serials, int inUse, bool commandsHeld)
{
    if (serials == m_listedReaders && inUse == m_readerInUse)
        return;
    m_listedReaders = serials;
    m_readerInUse = inUse;
    m_readerMenu.clear();
    auto *group = new QActionGroup(&m_readerMenu);
    for (int i = 0; i < serials.size(); ++i) {
        QAction *action = m_readerMenu.addAction(serials[i]);
        action->setCheckable(true);
        action->setChecked(i == inUse);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &m_readerMenu, [this, i] { m_chooseReader(i); });
    }
    m_readerMenu.setEnabled(!commandsHeld && !serials.isEmpty());
}

QString ReaderView::ReaderPicked(int index)
{
    // The tick moves once the other reader is connected, not at the click.
    const QList<QAction *> actions = m_readerMenu.actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == m_readerInUse);
    if (index < 0 || index >= m_listedReaders.size() || index == m_readerInUse)
        return {};
    return m_listedReaders[index];
}

void ReaderView::HoldReaderCommands(bool held)
{
    // While a job that holds them runs, the commands that talk to the reader
    // are disabled, so that none is given twice or against a reader that is
    // being connected; a poll holds nothing (a command waits for it to end).
    const bool enabled = !held;
    for (QWidget *widget : {static_cast<QWidget *>(m_ui.btSort), static_cast<QWidget *>(m_ui.Button4),
                            static_cast<QWidget *>(m_ui.btSaveConfig)})
        widget->setEnabled(enabled);
    for (QAction *action : {m_ui.WriteAndVerify1, m_ui.CompareWithReader1, m_ui.GrantCard1, m_ui.RevokeCard1})
        action->setEnabled(enabled);
    m_readerMenu.setEnabled(enabled && !m_listedReaders.isEmpty());
}

void ReaderView::ShowProgress(int done, int total)
{
    if (total == 0) {
        m_progress.hide();
        return;
    }
    if (total < 0) {
        // A read: the reader sends its table as one stream.
        m_progress.setRange(0, 0);
        m_progress.setFormat(QCoreApplication::translate("MainWindow", "Чтение карт..."));
    } else {
        m_progress.setRange(0, total);
        m_progress.setValue(done);
        m_progress.setFormat(QCoreApplication::translate("MainWindow", "Запись карт: блок %v из %m"));
    }
    m_progress.show();
}
