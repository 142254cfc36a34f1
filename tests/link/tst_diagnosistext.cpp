/*
 * Checks the wording built from tab-separated diagnosis lines for Linux and for Windows, then the
 * way such lines are fetched from a bridge and searched for one reader's holders. The wording
 * tests pass a line and a platform straight to DiagnosisText. The fetching tests put a text and a
 * result code into file-level variables, set a fake GetDiagnostics in a ReaderBridge and compare
 * what ReaderDiagnoses or ReaderHolders returns. Those variables outlive a test, so a test that
 * uses the scripted fake has to set them before its call.
 */
#include "reader/bridgediagnostics.h"
#include "reader/diagnosistext.h"

#include <QTest>

#include <cstring>

// The messages the tool makes of the bridge's diagnosis lines, and how it
// fetches them through the optional entry point.
namespace {

// The entry point's signature has no context argument, so the fake takes its script from these
// variables. The text is held without a closing NUL; the fake copies the one that QByteArray keeps
// behind its data.
QByteArray scriptedText;
// Zero lets the text through. Another value is returned as it is, with the length set and the
// buffer left untouched.
int32_t scriptedResult = 0;
// Lets a test tell a single fetch from one repeated with a larger buffer.
int calls = 0;

// Behaves as the ABI says: the length always, the text only where it fits.
int32_t GetDiagnostics(char *buffer, uint32_t size, uint32_t *length)
{
    ++calls;
    *length = uint32_t(scriptedText.size());
    if (scriptedResult != 0)
        return scriptedResult;
    // The NUL needs a byte too, so a text exactly as long as the buffer is refused: 4095 bytes fit
    // into 4096, 4096 do not. The length set above tells the caller what to offer next time, which
    // is at least that length plus one.
    if (uint32_t(scriptedText.size()) >= size)
        return 8;
    // The extra byte takes the NUL along. An empty text still writes one byte, so the check above
    // has to refuse a size of 0 as well.
    std::memcpy(buffer, scriptedText.constData(), size_t(scriptedText.size()) + 1);
    return 0;
}

// A careless bridge: fills the whole buffer with no NUL and claims more.
int32_t OverlongDiagnostics(char *buffer, uint32_t size, uint32_t *length)
{
    // Fills exactly the room it was given; what is wrong is the missing NUL and the doubled
    // length, both reported with a success code. A caller that relied on either would read beyond
    // its own buffer.
    std::memset(buffer, 'x', size);
    *length = size * 2;
    return 0;
}

// This pair serves the Linux table and also the fetching test, which uses the wording of the
// system it runs on. That works because a line naming its holder reads the same on Windows, as the
// "busy, holder named" row there shows.
const QString Busy = QStringLiteral("busy\tport=/dev/ttyACM0\tid=1209:0001\tproduct=Reader\tholder=4242/minicom");
const QString BusyText = QStringLiteral("Порт /dev/ttyACM0 (считыватель 1209:0001) занят программой minicom "
                                        "(pid 4242): закройте её и переподключите считыватель");

// What the Windows bridge writes: COM ports, the allow-list in ProgramData.
const QString WindowsAllowList = QStringLiteral("C:\\ProgramData\\reader-config\\ovusb-allow.list");
// The kind is missing in front: a line is made by prepending it and a tab, and by appending
// further fields with a tab each.
const QString WindowsPort = QStringLiteral("port=COM5\tid=1a86:7523\tproduct=USB-SERIAL CH340");

// Every kind of line either bridge writes, as the Windows bridge would write it.
QStringList WindowsLinesOfEveryKind()
{
    // The kinds noaccess and busy stand twice because their later fields differ. No value here
    // holds a Linux path, so a path such as /etc found in a message must come from the wording
    // itself.
    return {
        "notallowed\t" + WindowsPort + "\tallowlist=" + WindowsAllowList,
        "noallowlist\t" + WindowsPort + "\tallowlist=" + WindowsAllowList,
        "unreadableallowlist\t" + WindowsPort + "\tallowlist=" + WindowsAllowList + "\treason=Access is denied.",
        "noaccess\t" + WindowsPort + "\tgroup=\tfix=rule",
        "noaccess\t" + WindowsPort + "\tgroup=dialout\tfix=group",
        "busy\t" + WindowsPort,
        "busy\t" + WindowsPort + "\tserial=A12345",
        "modemmanager\t" + WindowsPort,
        "brltty\tid=1a86:7523\tproduct=USB-SERIAL CH340",
        "nodriver\tid=1a86:7523\tproduct=USB-SERIAL CH340",
    };
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. QFETCH looks a
// column up by name and type, so a column renamed or retyped in one of the two has to be changed
// in the other.
class tst_DiagnosisText : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void windowsMessages_data();
    void windowsMessages();
    void windowsNamesNoLinuxFix_data();
    void windowsNamesNoLinuxFix();
    void fetchesThroughTheEntryPoint_data();
    void fetchesThroughTheEntryPoint();
    void bridgeWithoutDiagnosis();
    void neverReadsPastTheBuffer();
    void holdersOfOneReader_data();
    void holdersOfOneReader();
};

// The messages are compared whole, so a change of wording in DiagnosisText, even of one comma, has
// to be repeated here.
void tst_DiagnosisText::messages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // The rows built on this expect no "Reader" in their text: the no-access, busy and
    // ModemManager messages leave the product out, while the allow-list and brltty rows quote it.
    const QString port = QStringLiteral("port=/dev/ttyACM0\tid=1209:0001\tproduct=Reader");
    // Has no closing punctuation because the first no-access row carries the sentence on after it.
    const QString reload = QStringLiteral("выполните «sudo udevadm control --reload» и переподключите считыватель");

    QTest::newRow("not in the allow-list")
        << "notallowed\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=USB Serial\tallowlist=/etc/ovusb/devices"
        << "Порт /dev/ttyUSB0 (устройство 1a86:7523 «USB Serial») не открыт: его нет в списке разрешённых "
           "устройств /etc/ovusb/devices; если это считыватель, выполните «sudo reader-cli allow 1a86:7523» "
           "(строка в /etc/ovusb/devices и правило udev) и переподключите его";
    // An empty product drops the quoted name together with the space before it, so the bracket
    // closes right after the id.
    QTest::newRow("no allow-list, no product")
        << "noallowlist\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=\tallowlist=/etc/ovusb/devices"
        << "Порт /dev/ttyUSB0 (устройство 1a86:7523) не открыт: нет списка разрешённых устройств "
           "/etc/ovusb/devices; установите пакет или выполните «sudo reader-cli allow 1a86:7523» "
           "и переподключите считыватель";
    // The reason goes into the brackets unchanged, and the path from the line is used twice, in
    // the statement and in the chmod command.
    QTest::newRow("allow-list that cannot be read")
        << "unreadableallowlist\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=\tallowlist=/etc/ovusb/devices"
           "\treason=Permission denied"
        << "Порт /dev/ttyUSB0 (устройство 1a86:7523) не открыт: список разрешённых устройств /etc/ovusb/devices "
           "не читается (Permission denied); сделайте его обычным файлом, доступным для чтения всем "
           "(«sudo chmod 644 /etc/ovusb/devices»), и переподключите считыватель";
    // Which advice is given depends on fix and group together. With fix=rule, a named group adds a
    // second way out and an empty one leaves just the udev rule; relogin and group each have a
    // text of their own that names the group.
    QTest::newRow("no access: rule or group")
        << "noaccess\t" + port + "\tgroup=dialout\tfix=rule"
        << "Нет доступа к /dev/ttyACM0 (считыватель 1209:0001): установите правило udev из пакета, " + reload
               + ", или добавьте пользователя в группу dialout («sudo usermod -aG dialout $USER») и войдите "
                 "в систему заново";
    QTest::newRow("no access: rule only")
        << "noaccess\t" + port + "\tgroup=\tfix=rule"
        << "Нет доступа к /dev/ttyACM0 (считыватель 1209:0001): установите правило udev из пакета, " + reload;
    QTest::newRow("no access: log in again")
        << "noaccess\t" + port + "\tgroup=dialout\tfix=relogin"
        << "Нет доступа к /dev/ttyACM0 (считыватель 1209:0001): пользователь внесён в группу dialout после "
           "входа в систему; выйдите из системы и войдите заново";
    QTest::newRow("no access: not at the seat")
        << "noaccess\t" + port + "\tgroup=dialout\tfix=group"
        << "Нет доступа к /dev/ttyACM0 (считыватель 1209:0001): правило udev даёт доступ только тому, кто "
           "работает за этим компьютером; добавьте пользователя в группу dialout («sudo usermod -aG dialout "
           "$USER») и войдите в систему заново";
    QTest::newRow("busy, one holder") << Busy << BusyText;
    // A holder is written as pid/name: "4242/minicom" becomes "minicom (pid 4242)", and "4250/"
    // with its empty name becomes "pid 4250". Repeated holder fields are joined by commas and put
    // the sentence into the plural.
    QTest::newRow("busy, two holders, one name unknown")
        << "busy\t" + port + "\tholder=4242/minicom\tholder=4250/"
        << "Порт /dev/ttyACM0 (считыватель 1209:0001) занят программами minicom (pid 4242), pid 4250: "
           "закройте их и переподключите считыватель";
    QTest::newRow("busy, holder unknown")
        << "busy\t" + port
        << "Порт /dev/ttyACM0 (считыватель 1209:0001) занят другой программой: закройте её и "
           "переподключите считыватель";
    QTest::newRow("ModemManager")
        << "modemmanager\t" + port
        << "ModemManager может опрашивать порт /dev/ttyACM0 (считыватель 1209:0001) и мешать обмену: "
           "установите правило udev из пакета (оно задаёт ID_MM_DEVICE_IGNORE=1), " + reload;
    QTest::newRow("brltty")
        << "brltty\tid=1a86:7523\tproduct=USB Serial"
        << "Порт считывателя 1a86:7523 «USB Serial» появился и сразу пропал: адаптер забирает brltty; "
           "удалите brltty («sudo apt remove brltty») или его правило udev для этого адаптера и "
           "переподключите считыватель";
    // This line carries neither port nor id, so the message names the reader by its serial.
    QTest::newRow("out of file descriptors")
        << "nodescriptors\tserial=A12345\tlimit=256"
        << "Считыватель A12345 не открыт: программе не хватило файловых дескрипторов (предел — 256 открытых "
           "файлов); поднимите предел («ulimit -n» в оболочке, из которой запускается программа) и повторите";
    // A line of no known kind is still shown: the outer spaces go and the tab becomes one space.
    QTest::newRow("another bridge's own words")
        << "  Port COM3\tin use  " << "Port COM3 in use";
    // Filling the template with one arg() call after another would take the %1 inside the port for
    // a place of its own and put the next value there. The values must come out exactly as the
    // line holds them.
    QTest::newRow("placeholders in values stay text")
        << "busy\tport=/dev/%1\tid=%2\tholder=1/%3" 
        << "Порт /dev/%1 (считыватель %2) занят программой %3 (pid 1): закройте её и переподключите считыватель";
}

void tst_DiagnosisText::messages()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    // The platform is passed in, not taken from the running system, so this table and the Windows
    // one can both be checked on either.
    QCOMPARE(DiagnosisText(line, DiagnosisPlatform::Linux), message);
}

void tst_DiagnosisText::windowsMessages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // Takes the place of the Linux wording's sudo.
    const QString admin = QStringLiteral("в командной строке, запущенной от имени администратора");
    QTest::newRow("not in the allow-list")
        << "notallowed\t" + WindowsPort + "\tallowlist=" + WindowsAllowList
        << "Порт COM5 (устройство 1a86:7523 «USB-SERIAL CH340») не открыт: его нет в списке разрешённых устройств "
               + WindowsAllowList + "; если это считыватель, выполните «reader-cli allow 1a86:7523» " + admin
               + ", и переподключите его";
    QTest::newRow("no allow-list")
        << "noallowlist\tport=COM5\tid=1a86:7523\tproduct=\tallowlist=" + WindowsAllowList
        << "Порт COM5 (устройство 1a86:7523) не открыт: нет списка разрешённых устройств " + WindowsAllowList
               + "; установите программу заново или выполните «reader-cli allow 1a86:7523» " + admin
               + ", и переподключите считыватель";
    QTest::newRow("allow-list that cannot be read")
        << "unreadableallowlist\tport=COM5\tid=1a86:7523\tproduct=\tallowlist=" + WindowsAllowList
               + "\treason=Access is denied."
        << "Порт COM5 (устройство 1a86:7523) не открыт: список разрешённых устройств " + WindowsAllowList
               + " не читается (Access is denied.); это должен быть обычный файл, который пользователи могут читать "
                 "(его свойства, вкладка «Безопасность»); исправьте это от имени администратора и переподключите "
                 "считыватель";
    // The group and fix fields that steer the Linux advice leave no mark on this text.
    QTest::newRow("no access")
        << "noaccess\t" + WindowsPort + "\tgroup=dialout\tfix=group"
        << QStringLiteral("Нет доступа к COM5 (считыватель 1a86:7523): Windows не дала открыть порт; переподключите "
                          "считыватель, а если это не поможет, проверьте его в диспетчере устройств");
    // Shared by the two rows below: the serial that a refused open adds must not change the
    // message.
    const QString busy = QStringLiteral("Порт COM5 (считыватель 1a86:7523) занят другой программой: закройте программу, "
                                        "которая держит COM5 открытым (терминал, другую программу настройки), и "
                                        "переподключите считыватель");
    QTest::newRow("busy, a listing's line") << "busy\t" + WindowsPort << busy;
    QTest::newRow("busy, a refused open's line") << "busy\t" + WindowsPort + "\tserial=A12345" << busy;
    // Another bridge that does name the holder: the holder is named.
    QTest::newRow("busy, holder named")
        << "busy\t" + WindowsPort + "\tholder=4242/terminal.exe"
        << QStringLiteral("Порт COM5 (считыватель 1a86:7523) занят программой terminal.exe (pid 4242): закройте её и "
                          "переподключите считыватель");
    QTest::newRow("no driver")
        << "nodriver\tid=1a86:7523\tproduct=USB-SERIAL CH340"
        << QStringLiteral("Считыватель 1a86:7523 «USB-SERIAL CH340» подключён, но у него нет COM-порта: для него не "
                          "установлен драйвер или драйвер не работает; откройте диспетчер устройств, найдите "
                          "устройство с жёлтым значком (в «Других устройствах» или в «Портах (COM и LPT)»), "
                          "установите драйвер адаптера («Обновить драйвер») и переподключите считыватель");
    QTest::newRow("no driver, no product")
        << "nodriver\tid=1a86:7523\tproduct="
        << QStringLiteral("Считыватель 1a86:7523 подключён, но у него нет COM-порта: для него не установлен драйвер "
                          "или драйвер не работает; откройте диспетчер устройств, найдите устройство с жёлтым "
                          "значком (в «Других устройствах» или в «Портах (COM и LPT)»), установите драйвер адаптера "
                          "(«Обновить драйвер») и переподключите считыватель");
    // This wording names the port twice, so COM%2 has to survive in both places, and the %1 of the
    // id must not be filled with the port.
    QTest::newRow("placeholders in values stay text")
        << "busy\tport=COM%2\tid=%1"
        << QStringLiteral("Порт COM%2 (считыватель %1) занят другой программой: закройте программу, которая держит "
                          "COM%2 открытым (терминал, другую программу настройки), и переподключите считыватель");
    // Kinds only Linux has stand as written.
    QTest::newRow("ModemManager, a Linux line") << "modemmanager\t" + WindowsPort
                                                << "modemmanager port=COM5 id=1a86:7523 product=USB-SERIAL CH340";
}

void tst_DiagnosisText::windowsMessages()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    QCOMPARE(DiagnosisText(line, DiagnosisPlatform::Windows), message);
}

// No line of either bridge gets a Linux fix on Windows, and no Windows fix
// on Linux: no path of a Linux system, no Linux command, nothing of
// Windows' where the other system's message stands.
void tst_DiagnosisText::windowsNamesNoLinuxFix_data()
{
    QTest::addColumn<QString>("line");
    // Rows need names that can be told apart when one fails, and the kind alone repeats. The
    // line's length is added: the two busy lines become "busy 52" and "busy 66", as the serial
    // field takes 14 characters.
    for (const QString &line : WindowsLinesOfEveryKind())
        QTest::newRow(qPrintable(line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char(' ') + QString::number(line.size())))
            << line;
}

void tst_DiagnosisText::windowsNamesNoLinuxFix()
{
    QFETCH(QString, line);
    const QString windows = DiagnosisText(line, DiagnosisPlatform::Windows);
    for (const char *linuxWord : {"/etc", "/dev", "/usr", "/lib", "sudo", "udev", "usermod", "chmod", "fuser", "apt ",
                                  "группу", "$USER", "войдите в систему", "пакет"}) {
        QVERIFY2(!windows.contains(QLatin1String(linuxWord), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("«%1» in %2").arg(QLatin1String(linuxWord), windows)));
    }
    const QString linuxText = DiagnosisText(line, DiagnosisPlatform::Linux);
    // COM5 itself may appear in the Linux text, being a value from the line; the words looked for
    // belong to the Windows advice.
    for (const char *windowsWord : {"администратора", "диспетчер", "COM-порт", "«Безопасность»", "терминал"})
        QVERIFY2(!linuxText.contains(QString::fromUtf8(windowsWord)), qPrintable(linuxText));
}

void tst_DiagnosisText::fetchesThroughTheEntryPoint_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int32_t>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("expectedCalls");

    const QByteArray busy = Busy.toUtf8();
    QTest::newRow("nothing to say") << QByteArray() << 0 << QStringList{} << 1;
    QTest::newRow("one line, UTF-8") << busy + '\n' << 0 << QStringList{BusyText} << 1;
    // Equal lines give one message, the empty line gives none, and the last line counts without
    // its newline.
    QTest::newRow("same line twice, blank lines, no last newline")
        << busy + "\n\n" + busy << 0 << QStringList{BusyText} << 1;
    // Past the first buffer: the tool asks again with the room it was told.
    QByteArray many;
    QStringList manyMessages;
    // The messages are this system's: Windows names the port to look for.
    for (int i = 0; i < 200; ++i) {
        // A line takes 35 bytes plus the digits of its number, so the 200 lines make 7490 bytes.
        // The number also keeps them distinct; equal lines would merge into one message.
        many += "busy\tport=/dev/ttyUSB" + QByteArray::number(i) + "\tid=1209:0001\n";
        // The Windows text holds %1 twice, and a single arg(i) fills both. It is applied after the
        // choice, so it serves either text.
        manyMessages << (ThisDiagnosisPlatform == DiagnosisPlatform::Windows
                             ? QStringLiteral("Порт /dev/ttyUSB%1 (считыватель 1209:0001) занят другой программой: "
                                              "закройте программу, которая держит /dev/ttyUSB%1 открытым (терминал, "
                                              "другую программу настройки), и переподключите считыватель")
                             : QStringLiteral("Порт /dev/ttyUSB%1 (считыватель 1209:0001) занят другой программой: "
                                              "закройте её и переподключите считыватель")).arg(i);
    }
    // The first call is answered with 8 and the length needed, the second delivers the text: two
    // calls.
    QTest::newRow("longer than the first buffer") << many << 0 << manyMessages << 2;
    // The fake has a text but returns 3 before copying it. The expected result is no message and
    // no second attempt.
    QTest::newRow("the bridge fails") << busy << 3 << QStringList{} << 1;
}

void tst_DiagnosisText::fetchesThroughTheEntryPoint()
{
    QFETCH(QByteArray, text);
    QFETCH(int32_t, result);
    QFETCH(QStringList, messages);
    QFETCH(int, expectedCalls);

    scriptedText = text;
    scriptedResult = result;
    // Reset for each row, so that the count compared below covers this fetch alone.
    calls = 0;
    ReaderBridge bridge;
    bridge.GetDiagnostics = GetDiagnostics;
    QCOMPARE(ReaderDiagnoses(bridge), messages);
    QCOMPARE(calls, expectedCalls);
}

void tst_DiagnosisText::bridgeWithoutDiagnosis()
{
    // With no entry point set, the answer is an empty list, the same as from a bridge that has
    // nothing to report.
    QCOMPARE(ReaderDiagnoses(ReaderBridge{}), QStringList{});
}

void tst_DiagnosisText::neverReadsPastTheBuffer()
{
    ReaderBridge bridge;
    bridge.GetDiagnostics = OverlongDiagnostics;
    const QStringList messages = ReaderDiagnoses(bridge);
    QCOMPARE(messages.size(), 1);
    // The message has to end at 4096 characters although the bridge claimed twice the room it was
    // given. A run of x is no known kind, so it comes through as written.
    QCOMPARE(messages.first(), QString(4096, QLatin1Char('x')));
}

void tst_DiagnosisText::holdersOfOneReader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("holders");

    const QByteArray port = "port=/dev/pts/4\tid=1209:0001\tproduct=";
    const QByteArray other = "busy\tport=/dev/pts/5\tid=1209:0001\tproduct=\tserial=OTHER\tholder=7/minicom\n";
    // Put in front in the first row and given the same id, so the right line can be found neither
    // by taking the first busy one nor by the id; the serial decides.
    QTest::newRow("its busy line among others")
        << other + "busy\t" + port + "\tserial=RDR1\tholder=4242/reader-cli\tholder=4250/\n" << true
        << QStringList{"reader-cli (pid 4242)", "pid 4250"};
    // Busy with an empty list means that someone holds the reader but nobody knows who, which is
    // not the same as finding no busy line.
    QTest::newRow("busy, holders unknown") << "busy\t" + port + "\tserial=RDR1\n" << true << QStringList{};
    QTest::newRow("only another reader busy") << other << false << QStringList{};
    // Without a serial the line cannot be tied to RDR1, so it does not count even though it is a
    // busy line.
    QTest::newRow("busy line of a listing, no serial") << "busy\t" + port + "\tholder=7/minicom\n" << false
                                                       << QStringList{};
    QTest::newRow("another kind of line") << "noaccess\t" + port + "\tserial=RDR1\tgroup=dialout\tfix=group\n"
                                          << false << QStringList{};
}

void tst_DiagnosisText::holdersOfOneReader()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, busy);
    QFETCH(QStringList, holders);

    scriptedText = text;
    scriptedResult = 0;
    ReaderBridge bridge;
    bridge.GetDiagnostics = GetDiagnostics;
    const std::optional<QStringList> found = ReaderHolders(bridge, QStringLiteral("RDR1"));
    // The optional carries two answers: whether the reader is busy, and by whom. value_or lets the
    // second comparison run for rows where nothing is found.
    QCOMPARE(found.has_value(), busy);
    QCOMPARE(found.value_or(QStringList{}), holders);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_GUILESS_MAIN(tst_DiagnosisText)
#include "tst_diagnosistext.moc"
