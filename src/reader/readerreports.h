#pragma once

#include "reader/cardtransfer.h"
#include "settings/settingsstore.h"
#include "reader/supervisorhost.h"
#include "reader/taskqueue.h"

#include <QObject>
#include <QStringList>

class ReaderLink;

// The settings as the window's controls held them when a command was given,
// for a settings job on the reader thread.
struct SettingsSnapshot
{
    int mode = -1;
    QString address;
    QString speed;
    QString shownSpeed;
};

// The reader thread's side of the window: what the link check, the settings
// exchange and the card transfers report crosses to the window's thread as
// plain values, in the order reported, and comes out there as these signals.
// The object lives on the window's thread, where its signals are emitted; its
// SupervisorHost, LogSink and SettingsStore calls are made by jobs on the
// reader thread only, and so is every change of its members.
class ReaderReports : public QObject, public SupervisorHost, public SettingsStore
{
    Q_OBJECT
public:
    // window: the window thread's queue, where the signals are emitted.
    ReaderReports(ReaderLink &link, TaskQueue &window);

    // From the reader thread: runs the emitter on the window's thread, after
    // whatever was reported before.
    template <typename Emit>
    void Report(Emit emitter)
    {
        m_window.Post(std::move(emitter));
    }

    // Set by a job before it runs the check or a settings write.
    void SetReadCardsOnConnect(bool read) { m_readCardsOnConnect = read; }
    void SetSettings(const SettingsSnapshot &settings) { m_settings = settings; }

    // After a poll: one red line when a connected reader first leaves a poll
    // unanswered, one line when it answers again.
    void NotePollAnswer(const ReaderLink &link, bool answered);
    static QString SilentReaderText();
    static QString AnswersAgainText();

    // SupervisorHost
    void ShowMissingDriverBox() override;
    void ClearLog() override;
    void ColorLog(const QString &text, int colour) override;
    void ShowSerialNumber(const QString &text) override;
    void ShowVersion(const QString &text) override;
    void SetCardGridColumnWidths() override;
    void ReadReaderSettings() override;
    bool ReadCardsOnConnect() const override { return m_readCardsOnConnect; }
    void ClearCardTable() override;
    void ReadCardsFromReader() override;
    void ClearNewCards() override;
    void BlankReaderControls() override;
    void ShowAttachedReaders(const QStringList &serials, int inUse) override;

    // SettingsStore: the snapshot's values; what the reader holds goes out.
    int DeviceMode() const override { return m_settings.mode; }
    void ShowDeviceMode(int mode) override;
    QString ModbusAddr() const override { return m_settings.address; }
    void ShowModbusAddr(const QString &address) override;
    QString ModbusSpeed() const override { return m_settings.speed; }
    QString ShownModbusSpeed() const override { return m_settings.shownSpeed; }
    // Whether the speed is one of the speed box's own items: those are told
    // once, before any job runs.
    bool ShowModbusSpeed(int speed) override;
    void SetUsualSpeeds(const QList<int> &speeds) { m_usualSpeeds = speeds; }

    // From a job: the reader's table, its failures logged here; the grid is
    // left to the window.
    std::optional<cards::ReaderTable> ReadTable();

    // Told by a transfer job: blocks done, of all; of -1 while a read runs
    // (its table comes as one stream); 0 of 0 when it has ended.
    void ReportProgress(int done, int total);

signals:
    void logLine(const QString &text, int colour);
    void logCleared();
    void missingBridge();
    void serialNumberRead(const QString &text);
    void versionRead(const QString &text);
    void connectSequenceBegun();
    void cardTableCleared();
    void newCardsCleared();
    void readerControlsBlanked();
    void readersListed(const QStringList &serials, int inUse);
    void deviceModeRead(int mode);
    void modbusAddrRead(const QString &address);
    void modbusSpeedRead(int speed);
    // The reader's table, read as the reader connected.
    void tableReadOnConnect(const cards::ReaderTable &table);
    // Blocks of a table transfer done, of all of them.
    void transferProgress(int done, int total);

private:
    ReaderLink &m_link;
    TaskQueue &m_window;
    bool m_readCardsOnConnect = false;
    SettingsSnapshot m_settings;
    QList<int> m_usualSpeeds;
    // The reader the last poll asked, and whether it left that poll unanswered.
    QByteArray m_polledReader;
    bool m_silent = false;
};
