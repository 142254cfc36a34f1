#include "window/readerview.h"

#include "ui_mainwindow.h"

#include "app/handlerguard.h"
#include "platform/showntext.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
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
    // Below the two panels, as wide as both: a name too long for it is cut
    // with an ellipsis and shown whole in its hint.
    m_nameLabel = new QLabel(m_ui.Panel1->parentWidget());
    m_nameLabel->setObjectName(QStringLiteral("ReaderName1"));
    m_nameLabel->setFont(m_ui.Label10->font());
    const QRect serial = m_ui.Panel1->geometry();
    const QRect version = m_ui.Panel2->geometry();
    m_nameLabel->setGeometry(serial.left(), serial.bottom() + 2, version.right() - serial.left() + 1,
                             m_ui.Label10->height());
    for (QLabel *caption : {m_ui.Label1, m_ui.Label2, m_ui.Label3, m_ui.Label4}) {
        m_outputCaptions << caption->text();
        m_outputCaptionPlaces << caption->geometry();
    }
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
    ShowReaderName({});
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
    if (m_nameCommand) {
        m_readerMenu.addSeparator();
        m_readerMenu.addAction(m_nameCommand);
        m_nameCommand->setEnabled(inUse >= 0);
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

void ReaderView::AddNameCommand(QAction &action)
{
    m_nameCommand = &action;
    m_nameCommand->setEnabled(false);
}

QString ReaderView::InUseSerial() const
{
    return m_readerInUse >= 0 && m_readerInUse < m_listedReaders.size() ? m_listedReaders.at(m_readerInUse)
                                                                         : QString();
}

void ReaderView::ShowReaderName(const readernames::ReaderName &name)
{
    const QString shownName = ShownText(name.name);
    m_nameLabel->setText(m_nameLabel->fontMetrics().elidedText(shownName, Qt::ElideRight, m_nameLabel->width()));
    m_nameLabel->setToolTip(name.place.isEmpty() ? shownName
                                                 : shownName + QStringLiteral("\n") + ShownText(name.place));
    const QList<QLabel *> captions{m_ui.Label1, m_ui.Label2, m_ui.Label3, m_ui.Label4};
    for (int i = 0; i < captions.size(); ++i) {
        QLabel &caption = *captions[i];
        const QString label = ShownText(name.outputs[std::size_t(i)]);
        // The label goes on a line of its own under the caption: the caption
        // keeps its place beside its box, and the label takes the room down
        // to the next output's.
        const QRect designed = m_outputCaptionPlaces.at(i);
        if (label.isEmpty()) {
            caption.setText(m_outputCaptions.at(i));
            caption.setToolTip(QString());
            caption.setGeometry(designed);
            caption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            continue;
        }
        // The caption's line where it was designed, the label's below it.
        caption.setGeometry(designed.x(), designed.y(), designed.width(), designed.height() * 2 + 2);
        caption.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        caption.setText(m_outputCaptions.at(i) + QLatin1Char('\n')
                        + caption.fontMetrics().elidedText(label, Qt::ElideRight, caption.width()));
        caption.setToolTip(m_outputCaptions.at(i) + QStringLiteral(": ") + label);
    }
}
