/*
 * Runs a reader link over a bridge table that exchangetrace::Traced puts around a scripted reader,
 * records the traffic between Start and Stop, and reads the file back as JSON objects. Two
 * table-driven tests call the formatting functions directly. The others send calls from the link
 * through the traced table to the script and compare the lines left behind. The recording belongs
 * to the exchangetrace functions and not to the link, so it would run on into the next test if
 * cleanup did not stop it.
 */
#include "reader/exchangetrace.h"
#include "reader/readerlink.h"
#include "scriptedbridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The trace of the exchange: its lines, and the bridge table that writes them
// around a scripted reader.
class tst_ExchangeTrace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bytesAsHexAndText_data();
    void bytesAsHexAndText();
    void linesAreJsonObjects_data();
    void linesAreJsonObjects();
    void exchangeWithAReaderIsRecorded();
    void readerThatLeavesTheListIsGone();
    void nothingIsRecordedBeforeStartOrAfterStop();
    void traceBegunWithAReaderOpenNamesIt();
    void fileThatCannotBeOpenedIsRefused_data();
    void fileThatCannotBeOpenedIsRefused();

private:
    QList<QJsonObject> lines() const;
    // Usable between init and cleanup, while m_folder exists.
    QString tracePath() const { return m_folder->filePath(QStringLiteral("trace.jsonl")); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedBridge> m_script;
    // Qt Test uses one object for the whole run, so this link outlives a test and init has to
    // replace it.
    ReaderLink m_link;
};

void tst_ExchangeTrace::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<ScriptedBridge>();
    m_script->devices = {{0x1209, 0x00a5, "TRC-01"}};
    m_script->replies.insert("NUMBER=?;", "NUMBER=TRC-01;");
    // Drops the handle and other state left by the previous test before the new table is put in.
    m_link = ReaderLink();
    // The script stays reachable through m_script, so a test can still change its devices, replies
    // or results after this.
    m_link.bridge = exchangetrace::Traced(m_script->table());
}

void tst_ExchangeTrace::cleanup()
{
    // Closing comes first because it goes through the traced table to the script, which must still
    // exist. A test that fails halfway returns early, so the reader may still be open here.
    if (m_link.DeviceHandle)
        m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    // Must come before the folder goes, since a running trace has its file in there. Tests that
    // have already stopped their trace reach this call a second time.
    exchangetrace::Stop();
    m_script.reset();
    m_folder.reset();
}

// Reads the trace back. One line that does not parse makes the result empty instead of leaving it
// out, so the comparison in the test fails and the warning names the line.
QList<QJsonObject> tst_ExchangeTrace::lines() const
{
    QList<QJsonObject> objects;
    QFile file(tracePath());
    if (!file.open(QIODevice::ReadOnly))
        return objects;
    const QList<QByteArray> all = file.readAll().split('\n');
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Splitting "a\nb\n" leaves an empty piece at the end, which is the final newline and no
        // line. An empty piece elsewhere goes on to the parser and is reported as broken.
        if (all[i].isEmpty() && i == all.size() - 1)
            break;
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(all[i], &error);
        if (error.error != QJsonParseError::NoError || !line.isObject()) {
            qWarning("line %lld is no JSON object: %s", qlonglong(i + 1), all[i].constData());
            return {};
        }
        objects << line.object();
    }
    return objects;
}

void tst_ExchangeTrace::bytesAsHexAndText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("command") << QByteArray("NUMBER=?;") << QByteArray("4e 55 4d 42 45 52 3d 3f 3b")
                             << QByteArray("NUMBER=?;");
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("acknowledgement") << QByteArray("\x06") << QByteArray("06") << QByteArray(".");
    // A card record: NUL, DEL and bytes past ASCII are no text.
    QTest::newRow("record") << QByteArray::fromHex("2a000000007f80ff20417e1f")
                            << QByteArray("2a 00 00 00 00 7f 80 ff 20 41 7e 1f") << QByteArray("*....... A~.");
    QTest::newRow("line ends") << QByteArray("A\r\nB") << QByteArray("41 0d 0a 42") << QByteArray("A..B");
    // Windows-1251 "Ж" is one byte past ASCII.
    QTest::newRow("8-bit text") << QByteArray("\xc6=1;") << QByteArray("c6 3d 31 3b") << QByteArray(".=1;");
}

void tst_ExchangeTrace::bytesAsHexAndText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, text);

    QCOMPARE(exchangetrace::HexOf(bytes), hex);
    QCOMPARE(exchangetrace::TextOf(bytes), text);
    // One character per byte keeps the two forms aligned: character i of the text belongs to the
    // hex pair that starts at position 3 * i.
    QCOMPARE(exchangetrace::TextOf(bytes).size(), bytes.size());
}

void tst_ExchangeTrace::linesAreJsonObjects_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QJsonObject>("expected");

    // The time goes in as milliseconds and comes out as seconds, 1234 as 1.234; true gives "tx"
    // and false "rx". With no result passed, the object has no result key.
    QTest::newRow("tx") << exchangetrace::DataLine(1234, true, "OV1", "NUMBER=?;")
                        << QJsonObject{{"t", 1.234}, {"dir", "tx"}, {"serial", "OV1"},
                                       {"hex", "4e 55 4d 42 45 52 3d 3f 3b"}, {"text", "NUMBER=?;"}};
    // Empty bytes still give hex and text keys, both with empty strings.
    QTest::newRow("rx of nothing, failed") << exchangetrace::DataLine(3005, false, "OV1", "", 1)
                                           << QJsonObject{{"t", 3.005}, {"dir", "rx"}, {"serial", "OV1"},
                                                          {"hex", ""}, {"text", ""}, {"result", 1}};
    // Quote and backslash in the bytes stay JSON.
    QTest::newRow("quote and backslash") << exchangetrace::DataLine(0, false, {}, "A=\"\\;")
                                         << QJsonObject{{"t", 0.0}, {"dir", "rx"}, {"hex", "41 3d 22 5c 3b"},
                                                        {"text", "A=\"\\;"}};
    QTest::newRow("open") << exchangetrace::EventLine(7, "open", "OV1", {{"vid", "1209"}, {"pid", "0001"}})
                          << QJsonObject{{"t", 0.007}, {"event", "open"}, {"serial", "OV1"}, {"vid", "1209"},
                                         {"pid", "0001"}};
    // The fields are passed as strings, yet result comes out as the number 5, while vid and pid
    // above stay strings and so keep their leading zeros.
    QTest::newRow("open failed") << exchangetrace::EventLine(7, "open", "OV\"1", {{"result", "5"}})
                                 << QJsonObject{{"t", 0.007}, {"event", "open"}, {"serial", "OV\"1"}, {"result", 5}};
    QTest::newRow("gone") << exchangetrace::EventLine(60000, "gone", "OV1")
                          << QJsonObject{{"t", 60.0}, {"event", "gone"}, {"serial", "OV1"}};
}

void tst_ExchangeTrace::linesAreJsonObjects()
{
    QFETCH(QByteArray, line);
    QFETCH(QJsonObject, expected);

    // A newline inside would split one object over two lines of the file, and lines() would find
    // neither of them valid.
    QVERIFY2(!line.contains('\n'), line);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Comparing objects ignores key order and number format, which is why the raw text is checked
    // once more below: t comes first and 60000 ms is written as 60.000.
    QCOMPARE(document.object(), expected);
    // Seconds with three decimals, as a person reads them.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"t\":[0-9]+\\.[0-9]{3},")).match(QString::fromLatin1(line)).hasMatch(),
             line);
}

void tst_ExchangeTrace::exchangeWithAReaderIsRecorded()
{
    QString error;
    QVERIFY2(exchangetrace::Start(tracePath(), "tst", "9.9", &error), qPrintable(error));
    QCOMPARE(exchangetrace::RecordingPath(), tracePath());

    // The list is asked for twice, first without a buffer to learn the count and then with room
    // for that many. Neither call leaves a line in the expected trace.
    quint32 count = 0;
    QCOMPARE(m_link.bridge->GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count), 0);
    std::vector<BridgeDeviceEntry> entries(count);
    QCOMPARE(m_link.bridge->GetListDevices(VX_FLAGS_DEFAULT, entries.data(), &count), 0);
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &m_link.DeviceHandle), 0);
    // A second open of the open reader hands back its handle: no new event.
    VX_HANDLE again = m_link.DeviceHandle;
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &again), 0);
    m_link.SendCommand("NUMBER=?;");
    QCOMPARE(m_link.ReadReply(), 0);
    QCOMPARE(QByteArray(m_link.ReplyValue()), "TRC-01");
    // A command the reader leaves unanswered: a read that brings nothing.
    m_link.SendCommand("VERSION=?;");
    QCOMPARE(m_link.ReadReply(), NoReply);
    // Raw bytes this time instead of a command and its reply, to show that WriteBytes and
    // ReadBytes are traced as well.
    m_script->readStream = QByteArray::fromHex("060606");
    QVERIFY(m_link.WriteBytes("\x01\x02", 2));
    std::array<char, 3> ack{};
    QCOMPARE(m_link.ReadBytes(ack.data(), 3), 3u);
    m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    // An empty string from Stop means that no error is reported. The file is read after this, once
    // the recording has ended.
    QCOMPARE(exchangetrace::Stop(), QString());
    QCOMPARE(exchangetrace::RecordingPath(), QString());

    const QList<QJsonObject> trace = lines();
    QStringList shown;
    double last = 0;
    for (const QJsonObject &line : trace) {
        QVERIFY(line["t"].isDouble());
        // Equal times are allowed, as two calls can fall into the same millisecond.
        QVERIFY(line["t"].toDouble() >= last);
        last = line["t"].toDouble();
        shown << (line.contains("event") ? line["event"].toString() + " " + line["serial"].toString()
                                         : line["dir"].toString() + " " + line["serial"].toString() + " "
                                               + line["hex"].toString() + " |" + line["text"].toString() + "|");
    }
    // The start line has no serial and so ends in a space. The unanswered VERSION shows two spaces
    // before the bars, because its hex is empty.
    QCOMPARE(shown, (QStringList{
                        "start ",
                        "open TRC-01",
                        "tx TRC-01 4e 55 4d 42 45 52 3d 3f 3b |NUMBER=?;|",
                        "rx TRC-01 4e 55 4d 42 45 52 3d 54 52 43 2d 30 31 3b |NUMBER=TRC-01;|",
                        "tx TRC-01 56 45 52 53 49 4f 4e 3d 3f 3b |VERSION=?;|",
                        "rx TRC-01  ||",
                        "tx TRC-01 01 02 |..|",
                        "rx TRC-01 06 06 06 |...|",
                        "close TRC-01",
                    }));
    QCOMPARE(trace[0]["program"].toString(), "tst");
    QCOMPARE(trace[0]["version"].toString(), "9.9");
    QCOMPARE(trace[1]["vid"].toString(), "1209");
    QCOMPARE(trace[1]["pid"].toString(), "00a5");
}

void tst_ExchangeTrace::readerThatLeavesTheListIsGone()
{
    QVERIFY(exchangetrace::Start(tracePath(), "tst", "1"));
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &m_link.DeviceHandle), 0);
    // The reader vanishes from the list while its handle is still open.
    m_script->devices.clear();
    quint32 count = 0;
    m_link.bridge->GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count);
    BridgeDeviceEntry entry{};
    // On input count is the room in entries, on return the number of devices, so it has to be set
    // again before each call.
    count = 1;
    QCOMPARE(m_link.bridge->GetListDevices(VX_FLAGS_DEFAULT, &entry, &count), 0);
    QCOMPARE(count, 0u);
    // Said once, however often the list is asked.
    count = 1;
    m_link.bridge->GetListDevices(VX_FLAGS_DEFAULT, &entry, &count);
    // Asked for again, it cannot be opened: gone already.
    m_script->openResult = 4;
    // A copy, so that whatever the refused open leaves in it, the link's own handle can still be
    // closed.
    VX_HANDLE again = m_link.DeviceHandle;
    QVERIFY(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &again) != 0);
    m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    // An open that fails for a reader not open is an open with its result.
    VX_HANDLE other = nullptr;
    QVERIFY(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-02", &other) != 0);
    exchangetrace::Stop();

    QStringList events;
    for (const QJsonObject &line : lines())
        events << line["event"].toString() + " " + line["serial"].toString()
                      + (line.contains("result") ? " " + QString::number(line["result"].toInt()) : QString());
    // The refused second open of TRC-01 has no line here, since "gone" has already told of it.
    // Closing the vanished reader still does, and TRC-02, which was not open, gets an open line
    // with the script's result 4.
    QCOMPARE(events, (QStringList{"start ", "open TRC-01", "gone TRC-01", "close TRC-01", "open TRC-02 4"}));
}

void tst_ExchangeTrace::nothingIsRecordedBeforeStartOrAfterStop()
{
    // The traced table has to pass calls on to the reader while nothing is being recorded.
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &m_link.DeviceHandle), 0);
    m_link.SendCommand("NUMBER=?;");
    QCOMPARE(m_link.ReadReply(), 0);
    QVERIFY(!exchangetrace::IsRecording());
    QVERIFY(!QFileInfo::exists(tracePath()));

    QVERIFY(exchangetrace::Start(tracePath(), "tst", "1"));
    m_link.SendCommand("NUMBER=?;");
    QCOMPARE(m_link.ReadReply(), 0);
    exchangetrace::Stop();
    // Taken after Stop, so the comparison below shows that the last command and its reply added
    // nothing.
    const qint64 size = QFileInfo(tracePath()).size();
    m_link.SendCommand("NUMBER=?;");
    QCOMPARE(m_link.ReadReply(), 0);
    QCOMPARE(QFileInfo(tracePath()).size(), size);
    // start, the reader open already, one command and its reply.
    QCOMPARE(lines().size(), 4);

    // A new trace in the same file starts it afresh.
    QVERIFY(exchangetrace::Start(tracePath(), "tst", "2"));
    exchangetrace::Stop();
    // The start line and the open line for the reader that is still open; the four lines of the
    // first trace are gone.
    QCOMPARE(lines().size(), 2);
    QCOMPARE(lines().first()["version"].toString(), "2");
}

void tst_ExchangeTrace::traceBegunWithAReaderOpenNamesIt()
{
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &m_link.DeviceHandle), 0);
    QVERIFY(exchangetrace::Start(tracePath(), "tst", "1"));
    m_link.SendCommand("NUMBER=?;");
    exchangetrace::Stop();
    const QList<QJsonObject> trace = lines();
    QCOMPARE(trace.size(), 3);
    QCOMPARE(trace[1]["event"].toString(), "open");
    QCOMPARE(trace[1]["serial"].toString(), "TRC-01");
    // The command is put down to the right reader although its handle was opened before the
    // recording began, so the table has to know the serial of such a handle too.
    QCOMPARE(trace[2]["serial"].toString(), "TRC-01");
}

void tst_ExchangeTrace::fileThatCannotBeOpenedIsRefused_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("folder that does not exist") << QStringLiteral("missing/trace.jsonl");
    QTest::newRow("a folder") << QStringLiteral(".");
    QTest::newRow("no name") << QString();
}

void tst_ExchangeTrace::fileThatCannotBeOpenedIsRefused()
{
    QFETCH(QString, name);

    // Joining an empty name to the folder would test a path in the folder again, so the empty path
    // is passed as it is.
    const QString path = name.isEmpty() ? QString() : m_folder->filePath(name);
    QString error;
    QVERIFY(!exchangetrace::Start(path, "tst", "1", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!exchangetrace::IsRecording());
    // The refused start leaves nothing behind, and in the first row it does not create the missing
    // folder either.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The exchange goes on untouched.
    QCOMPARE(m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, "TRC-01", &m_link.DeviceHandle), 0);
    m_link.SendCommand("NUMBER=?;");
    QCOMPARE(m_link.ReadReply(), 0);
}

QTEST_GUILESS_MAIN(tst_ExchangeTrace)
#include "tst_exchangetrace.moc"
