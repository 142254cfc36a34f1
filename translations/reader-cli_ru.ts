<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>ReaderCli</name>
    <message>
        <source>--trace needs a file</source>
        <translation>--trace требует имени файла</translation>
    </message>
    <message>
        <source>cannot write the trace %1: %2</source>
        <translation>не удаётся записывать обмен в файл %1: %2</translation>
    </message>
    <message>
        <source>reader-cli: the trace stopped early: %1</source>
        <translation>reader-cli: запись обмена прервалась: %1</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>не удалось создать папку %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>reader-cli: udevadm is not found: udev is not installed or not running here. The rule takes effect when udev runs; then unplug the reader and plug it in again.</source>
        <translation>reader-cli: udevadm не найден: udev здесь не установлен или не работает. Правило вступит в силу, когда udev заработает; тогда отключите считыватель и подключите снова.</translation>
    </message>
    <message>
        <source>reader-cli: udev did not reload its rules (udevadm control --reload: %1). The rule takes effect when udev runs again (sudo udevadm control --reload, or a restart); then unplug the reader and plug it in again.</source>
        <translation>reader-cli: udev не перечитал правила (udevadm control --reload: %1). Правило вступит в силу, когда udev перечитает их (sudo udevadm control --reload или перезагрузка); тогда отключите считыватель и подключите снова.</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>причина не названа</translation>
    </message>
    <message>
        <source>udev has read its rules again. Unplug the reader and plug it in again; reader-cli list shows it.</source>
        <translation>udev перечитал правила. Отключите считыватель и подключите снова; reader-cli list его покажет.</translation>
    </message>
    <message>
        <source>allow writes the system&apos;s allow-list (%1) and a udev rule (%2): run it as root, for instance: sudo reader-cli allow %3</source>
        <translation>allow пишет системный список разрешённых устройств (%1) и правило udev (%2): запустите её от имени root, например: sudo reader-cli allow %3</translation>
    </message>
    <message>
        <source>%1 stands in the allow-list %2 already</source>
        <translation>%1 уже есть в списке разрешённых устройств %2</translation>
    </message>
    <message>
        <source>%1 added to the allow-list %2</source>
        <translation>%1 добавлен в список разрешённых устройств %2</translation>
    </message>
    <message>
        <source>the udev rule %1 names %2 already</source>
        <translation>правило udev %1 уже называет %2</translation>
    </message>
    <message>
        <source>udev rule for %1 added to %2</source>
        <translation>правило udev для %1 добавлено в %2</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>стандартный ввод</translation>
    </message>
    <message>
        <source>%1 is too large for a card file</source>
        <translation>%1 слишком велик для файла карт</translation>
    </message>
    <message>
        <source>%1: not every card can be taken, nothing was written:
%2</source>
        <translation>%1: не все карты можно взять, ничего не записано:
%2</translation>
    </message>
    <message>
        <source>%1 holds more than %2 cards, more than a reader takes</source>
        <translation>в %1 больше %2 карт, больше, чем вмещает считыватель</translation>
    </message>
    <message>
        <source>%1 holds no card</source>
        <translation>в %1 нет ни одной карты</translation>
    </message>
    <message>
        <source>cannot write to standard output</source>
        <translation>не удалось писать в стандартный вывод</translation>
    </message>
    <message>
        <source>cannot make the workbook: %1</source>
        <translation>не удалось создать книгу: %1</translation>
    </message>
    <message>
        <source> or </source>
        <translation> или </translation>
    </message>
    <message>
        <source>%1: interrupted; the card table in the reader is unchanged</source>
        <translation>%1: прервано; таблица карт в считывателе не изменилась</translation>
    </message>
    <message>
        <source>the card table was not verified</source>
        <translation>таблица карт не проверена</translation>
    </message>
    <message>
        <source>the card table was not written</source>
        <translation>таблица карт не записана</translation>
    </message>
    <message numerus="yes">
        <source>%1: wrote and verified %n card</source>
        <translation>
            <numerusform>%1: записана и проверена %n карта</numerusform>
            <numerusform>%1: записаны и проверены %n карты</numerusform>
            <numerusform>%1: записано и проверено %n карт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: wrote and verified %n cards</source>
        <translation>
            <numerusform>%1: записана и проверена %n карта</numerusform>
            <numerusform>%1: записаны и проверены %n карты</numerusform>
            <numerusform>%1: записано и проверено %n карт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: wrote %n card</source>
        <translation>
            <numerusform>%1: записана %n карта</numerusform>
            <numerusform>%1: записаны %n карты</numerusform>
            <numerusform>%1: записано %n карт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: wrote %n cards</source>
        <translation>
            <numerusform>%1: записана %n карта</numerusform>
            <numerusform>%1: записаны %n карты</numerusform>
            <numerusform>%1: записано %n карт</numerusform>
        </translation>
    </message>
    <message>
        <source>only in file</source>
        <translation>только в файле</translation>
    </message>
    <message>
        <source>only in reader</source>
        <translation>только в считывателе</translation>
    </message>
    <message>
        <source>outputs differ</source>
        <translation>выходы различаются</translation>
    </message>
    <message>
        <source>  file %1</source>
        <translation>  файл %1</translation>
    </message>
    <message>
        <source>  reader %1</source>
        <translation>  считыватель %1</translation>
    </message>
    <message numerus="yes">
        <source>%n card matches, %1 only in file, %2 only in reader, %3 with other outputs</source>
        <translation>
            <numerusform>совпадает %n карта, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадают %n карты, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадает %n карт, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cards match, %1 only in file, %2 only in reader, %3 with other outputs</source>
        <translation>
            <numerusform>совпадает %n карта, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадают %n карты, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадает %n карт, только в файле - %1, только в считывателе - %2, с другими выходами - %3</numerusform>
        </translation>
    </message>
    <message>
        <source>nothing was written to them</source>
        <translation>в них ничего не записано</translation>
    </message>
    <message>
        <source>no reader found</source>
        <translation>считыватель не найден</translation>
    </message>
    <message>
        <source>reader-cli: the serial &quot;%1&quot; cannot name a file; that reader was left alone</source>
        <translation>reader-cli: серийный номер «%1» не может быть именем файла; этот считыватель не тронут</translation>
    </message>
    <message>
        <source>%1: the card table was not read</source>
        <translation>%1: таблица карт не считана</translation>
    </message>
    <message>
        <source>no folder %1</source>
        <translation>нет папки %1</translation>
    </message>
    <message>
        <source>reader-cli: %1: no card file for it in %2; it was skipped</source>
        <translation>reader-cli: %1: для него нет файла карт в %2; он пропущен</translation>
    </message>
    <message>
        <source>reader-cli: %1: %2 are all its files; it was skipped</source>
        <translation>reader-cli: %1: для него несколько файлов (%2); он пропущен</translation>
    </message>
    <message>
        <source>reader-cli: %1: no reader with that serial is attached</source>
        <translation>reader-cli: %1: считыватель с таким серийным номером не подключён</translation>
    </message>
    <message>
        <source>nothing was read from them</source>
        <translation>из них ничего не считано</translation>
    </message>
    <message numerus="yes">
        <source>%1: read %n card into %2</source>
        <translation>
            <numerusform>%1: %n карта считана в %2</numerusform>
            <numerusform>%1: %n карты считаны в %2</numerusform>
            <numerusform>%1: %n карт считано в %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: read %n cards into %2</source>
        <translation>
            <numerusform>%1: %n карта считана в %2</numerusform>
            <numerusform>%1: %n карты считаны в %2</numerusform>
            <numerusform>%1: %n карт считано в %2</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: writing block %2 of %3</source>
        <translation>%1: запись блока %2 из %3</translation>
    </message>
    <message>
        <source>
Try &apos;reader-cli --help&apos;.</source>
        <translation>
См. «reader-cli --help».</translation>
    </message>
    <message>
        <source>--%1 takes a positive decimal number, not &quot;%2&quot;</source>
        <translation>--%1 принимает положительное десятичное число, а не «%2»</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>Неизвестный параметр «%1».</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>команда не указана</translation>
    </message>
    <message>
        <source>cards needs read, write or compare</source>
        <translation>после cards нужно read, write или compare</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>неизвестная команда «%1»</translation>
    </message>
    <message>
        <source>allow needs the reader model&apos;s USB ID, VVVV:PPPP (lsusb shows it)</source>
        <translation>allow нужен код USB модели считывателя, VVVV:PPPP (его показывает lsusb)</translation>
    </message>
    <message>
        <source>allow takes a USB ID of four hexadecimal digits, a colon and four more (VVVV:PPPP), not &quot;%1&quot;</source>
        <translation>allow принимает код USB из четырёх шестнадцатеричных цифр, двоеточия и ещё четырёх (VVVV:PPPP), а не «%1»</translation>
    </message>
    <message>
        <source>%1 takes a FILE or --from DIR, not both</source>
        <translation>%1 принимает ФАЙЛ или --from ПАПКА, но не оба</translation>
    </message>
    <message>
        <source>%1 needs a FILE</source>
        <translation>%1 нужен ФАЙЛ</translation>
    </message>
    <message>
        <source>unexpected &quot;%1&quot;</source>
        <translation>лишнее «%1»</translation>
    </message>
    <message>
        <source>%1 takes no --%2</source>
        <translation>%1 не принимает --%2</translation>
    </message>
    <message>
        <source>--reader needs a serial number</source>
        <translation>--reader нужен серийный номер</translation>
    </message>
    <message>
        <source>--reader and --all exclude each other</source>
        <translation>--reader и --all исключают друг друга</translation>
    </message>
    <message>
        <source>--from needs a folder</source>
        <translation>--from нужна папка</translation>
    </message>
    <message>
        <source>--format is %1, not &quot;%2&quot;</source>
        <translation>--format — это %1, а не «%2»</translation>
    </message>
    <message>
        <source>cards read --all needs -o DIR, the folder for one file per reader</source>
        <translation>cards read --all нужен -o ПАПКА, папка для файлов считывателей, по одному на каждый</translation>
    </message>
    <message>
        <source>--mode is 0 (every card) or 1 (only listed cards), not &quot;%1&quot;</source>
        <translation>--mode — это 0 (все карты) или 1 (только карты из списка), а не «%1»</translation>
    </message>
    <message>
        <source>--address is one or two hexadecimal digits, not &quot;%1&quot;</source>
        <translation>--address — это одна или две шестнадцатеричные цифры, а не «%1»</translation>
    </message>
    <message>
        <source>--speed is one of the reader&apos;s speeds %1, not %2</source>
        <translation>--speed — одна из скоростей считывателя %1, а не %2</translation>
    </message>
    <message>
        <source>write error</source>
        <translation>ошибка записи</translation>
    </message>
    <message>
        <source>(no reply)</source>
        <translation>(нет ответа)</translation>
    </message>
    <message>
        <source>mode     %1</source>
        <translation>режим    %1</translation>
    </message>
    <message>
        <source>address  %1</source>
        <translation>адрес    %1</translation>
    </message>
    <message>
        <source>speed    %1</source>
        <translation>скорость %1</translation>
    </message>
    <message>
        <source>no reply from the reader</source>
        <translation>считыватель не ответил</translation>
    </message>
    <message>
        <source>refused by the reader, which holds %1</source>
        <translation>отвергнуто считывателем, у него %1</translation>
    </message>
    <message>
        <source>%1: the reader did not answer every settings query</source>
        <translation>%1: считыватель ответил не на все запросы настроек</translation>
    </message>
    <message>
        <source>serial   %1</source>
        <translation>номер    %1</translation>
    </message>
    <message>
        <source>usb      %1</source>
        <translation>usb      %1</translation>
    </message>
    <message>
        <source>version  %1</source>
        <translation>версия   %1</translation>
    </message>
    <message>
        <source>refused by the reader (ERROR=%1)</source>
        <translation>отвергнуто считывателем (ERROR=%1)</translation>
    </message>
    <message>
        <source>the reader&apos;s reply is not understood: %1</source>
        <translation>ответ считывателя не понят: %1</translation>
    </message>
    <message>
        <source>%1: ok</source>
        <translation>%1: ok</translation>
    </message>
    <message>
        <source>mode %1</source>
        <translation>режим %1</translation>
    </message>
    <message>
        <source>address </source>
        <translation>адрес </translation>
    </message>
    <message>
        <source>speed </source>
        <translation>скорость </translation>
    </message>
    <message>
        <source>not confirmed by the reader</source>
        <translation>считыватель не подтвердил</translation>
    </message>
    <message>
        <source>reader-cli: a reply of the reader is not understood: </source>
        <translation>reader-cli: ответ считывателя не понят: </translation>
    </message>
    <message>
        <source>reader-cli: cannot write to standard output: </source>
        <translation>reader-cli: не удалось писать в стандартный вывод: </translation>
    </message>
    <message>
        <source>the bridge could not list the readers</source>
        <translation>библиотека не смогла перечислить считыватели</translation>
    </message>
    <message>
        <source>%1 readers report the serial %2 and cannot be told apart; attach them one at a time</source>
        <translation>считыватели (%1) сообщают один серийный номер %2, различить их нельзя; подключайте их по одному</translation>
    </message>
    <message>
        <source>reader %1 not found; attached:
%2</source>
        <translation>считыватель %1 не найден; подключены:
%2</translation>
    </message>
    <message>
        <source>%1 readers attached; choose one with --reader SERIAL:
%2</source>
        <translation>подключено считывателей: %1; выберите один: --reader СЕРИЙНЫЙ:
%2</translation>
    </message>
    <message>
        <source>reader %1 is %2</source>
        <translation>считыватель %1 %2</translation>
    </message>
    <message>
        <source>reader %1 could not be opened</source>
        <translation>считыватель %1 не удалось открыть</translation>
    </message>
    <message>
        <source>reader-cli: %1: an earlier card table write was cut off; waited until the reader dropped it</source>
        <translation>reader-cli: %1: прежняя запись таблицы карт была прервана; программа подождала, пока считыватель её сбросит</translation>
    </message>
    <message>
        <source>reader %1 not found: the reader listed as %2 reports %3</source>
        <translation>считыватель %1 не найден: считыватель, указанный как %2, сообщает %3</translation>
    </message>
    <message>
        <source>the serial </source>
        <translation>серийный номер </translation>
    </message>
    <message>
        <source>no serial</source>
        <translation>без серийного номера</translation>
    </message>
    <message>
        <source>reader-cli: reader %1 went away</source>
        <translation>reader-cli: считыватель %1 отключён</translation>
    </message>
    <message>
        <source>in use by another program</source>
        <translation>занят другой программой</translation>
    </message>
    <message>
        <source>in use by </source>
        <translation>занят программой </translation>
    </message>
    <message>
        <source>went away</source>
        <translation>отключён</translation>
    </message>
    <message>
        <source>does not answer</source>
        <translation>не отвечает</translation>
    </message>
    <message>
        <source>answers again</source>
        <translation>снова отвечает</translation>
    </message>
    <message>
        <source>%1: --strict: nothing was written:
%2</source>
        <translation>%1: --strict: ничего не записано:
%2</translation>
    </message>
    <message>
        <source>--address %1 is the broadcast address: a Modbus station address is 01 to F7 (00 is broadcast, F8 to FF reserved); --force sends it all the same</source>
        <translation>--address %1 — широковещательный адрес: адрес станции Modbus — от 01 до F7 (00 — широковещательный, F8–FF зарезервированы); с --force он всё равно будет отправлен</translation>
    </message>
    <message>
        <source>--address %1 is reserved: a Modbus station address is 01 to F7 (00 is broadcast, F8 to FF reserved); --force sends it all the same</source>
        <translation>--address %1 зарезервирован: адрес станции Modbus — от 01 до F7 (00 — широковещательный, F8–FF зарезервированы); с --force он всё равно будет отправлен</translation>
    </message>
    <message>
        <source>not 0 or 1</source>
        <translation>не 0 и не 1</translation>
    </message>
    <message>
        <source>not one or two hexadecimal digits</source>
        <translation>не одна или две шестнадцатеричные цифры</translation>
    </message>
    <message>
        <source>not a speed of the reader</source>
        <translation>не из скоростей считывателя</translation>
    </message>
    <message>
        <source>%1: the reader reports settings that no reader holds</source>
        <translation>%1: считыватель сообщает настройки, которых у считывателей не бывает</translation>
    </message>
    <message>
        <source>no reply</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>serial shared</source>
        <translation>серийный номер повторяется</translation>
    </message>
    <message>
        <source>not opened</source>
        <translation>не открыт</translation>
    </message>
    <message>
        <source>reader-cli: reader %1 %2</source>
        <translation>reader-cli: считыватель %1 %2</translation>
    </message>
    <message>
        <source>table    %1</source>
        <translation>таблица  %1</translation>
    </message>
    <message>
        <source>(not read)</source>
        <translation>(не считана)</translation>
    </message>
    <message>
        <source>%1: without a snapshot of what the reader holds nothing was sent; --no-snapshot writes without one</source>
        <translation>%1: без снимка того, что хранит считыватель, ничего не отправлено; с --no-snapshot запись идёт без снимка</translation>
    </message>
    <message>
        <source>Usage:
  reader-cli list [--json]                          every reader: serial, vid:pid, version, status
  reader-cli info [--reader SERIAL|--all] [--json]  serial, version, mode, address, speed, fingerprint
  reader-cli settings [--reader SERIAL|--all] [--mode 0|1] [--address HH] [--speed N] [--save] [--force] [--dry-run] [--no-snapshot]
  reader-cli cards read [--reader SERIAL] [-o FILE] [--format list|csv|json|xlsx]
  reader-cli cards read --all -o DIR [--format list|csv|json|xlsx]   one file per reader, DIR/SERIAL.txt|csv|json|xlsx
  reader-cli cards write FILE [--reader SERIAL|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]
  reader-cli cards write --from DIR [--reader SERIAL|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]
                                                    each reader its own DIR/SERIAL file
  reader-cli cards grant NUMBER --outputs CODE [--surname TEXT] [--reader SERIAL|--all] [--dry-run] [--no-snapshot]
  reader-cli cards revoke NUMBER [--reader SERIAL|--all] [--dry-run] [--no-snapshot]
                                                    one card given or taken, the reader&apos;s other cards as they
                                                    were; verified; a reader that needs no change is skipped
  reader-cli cards compare FILE [--reader SERIAL] [--json]
  reader-cli cards diff A B [--json]                each a FILE or reader:SERIAL: cards added, removed, changed
  reader-cli history [--reader SERIAL] [--json]     the snapshots kept of the reader, newest first: ID, cause,
                                                    cards, fingerprint, what the write after it changed
  reader-cli history --git-init                     make the snapshots&apos; folder a git repository: each snapshot
                                                    a commit from then on, those kept so far the first
  reader-cli undo [--reader SERIAL] [--to ID] [--dry-run] [--no-snapshot]   write a snapshot back (the newest
                                                    by default): settings that differ, then the table, verified
  reader-cli backup [--reader SERIAL|--all] -o DIR [--json]   keep the table and settings of each reader
                                                    in DIR/SERIAL.json, a snapshot file, with the fingerprint
  reader-cli restore --from DIR|FILE [--reader SERIAL|--all] [--dry-run] [--no-snapshot]   write each reader&apos;s
                                                    backup back: settings that differ, then the table, verified
  reader-cli watch [--reader SERIAL|--all] [--json] print each card presented, one per line
                                                    (with --all after its reader&apos;s serial)
  reader-cli name [--reader SERIAL] [TEXT] [--place P] [--output N=LABEL]... [--json]   the reader&apos;s name,
                                                    place and output labels (N 1 to 4), kept on this PC;
                                                    without TEXT or options, shown; &quot;&quot; removes one
  reader-cli report [--reader SERIAL|--all] -o FILE.pdf|FILE.html   the commissioning report: a page per
                                                    reader (settings, fingerprint, cards, last verify), then
                                                    the site&apos;s summary; A4 PDF or HTML, by FILE&apos;s extension
  reader-cli plan check FILE                        check a site plan against itself and the readers attached
  reader-cli plan apply FILE [--dry-run] [--force] [--no-snapshot]   every reader of the plan at once: its
                                                    settings (saved) and its table (verified), its name kept
%2  reader-cli --help | --version

Options of every command:
  -v, --verbose   narrate each step with the reader on standard error
  --trace FILE    record every exchange with the reader in FILE, one JSON line each

FILE is a card list file, CSV, JSON or an Excel workbook (.xlsx), told apart by content; &quot;-&quot; is standard input or output.
Without --reader the only attached reader is used; --all works on every reader at once.
--reader also takes a reader&apos;s name (reader-cli name), when no other reader has it; list and info show names.
--speed is one of %1.
--address is a Modbus station address, 01 to F7 (00 is broadcast, F8 to FF reserved);
  --force sends 00 or F8 to FF all the same.
settings sends no value the reader holds already (&quot;unchanged&quot;), unless --force, and leaves a reader
  that holds them all as it is (&quot;skipped: unchanged&quot;) unless --save; --dry-run prints what would go.
--strict refuses a card file with a card number in more than one row (and, as always,
  card 0 or more than 250 cards), naming each row; without it repeated numbers are warnings.
cards write leaves a reader that holds those very cards already as it is (&quot;skipped: unchanged&quot;),
  unless --force; --dry-run prints per reader what the write would change and sends nothing.
NUMBER is a card number in decimal digits, not 0; CODE the outputs 4 3 2 1, each 0, 1 or 2 (0001).
--surname is not kept: a reader holds no surnames (a card file does).
--dry-run reads each reader and prints what the command would do; nothing is sent.
Before every write the reader&apos;s table and settings are kept as a snapshot in the user&apos;s data folder
  (reader-config/snapshots/SERIAL/); when none can be made nothing is written, unless --no-snapshot.
  Where that folder is in a git work tree, each snapshot is also a commit of its file alone.
A plan is a CSV file or a workbook (.xlsx) with the header serial,name,line,mode,address,speed,table
  (any order) and a row per reader; an empty mode, address or speed is left as it is, table is a card
  file from the plan&apos;s folder. A serial twice or not attached, two readers of one line at one address,
  two speeds on one line, a value no reader takes or a table --strict refuses: each row named, nothing
  sent. A reader that holds its row already is skipped (&quot;skipped: unchanged&quot;) unless --force.
restore takes each reader&apos;s file only when it holds that reader&apos;s serial; a FILE of another reader
  goes only to the reader --reader names. With --all a reader without a file and a file without
  a reader are named and left alone.
Exit status: 0 done, 1 a reader refused or reported a value no reader holds, or a verify/compare
found differences, 2 bad usage or unreadable file, 3 no reader, reader not found or gone meanwhile;
  cards grant/revoke: 1 also a reader whose table cannot take the change (full, its last card);
  plan check/apply: 2 also a plan with a fault;
129, 130, 143 a card table write stopped by SIGHUP, SIGINT, SIGTERM (the reader&apos;s table unchanged);
with --all the gravest of the readers&apos; statuses.
</source>
        <translation>Использование:
  reader-cli list [--json]                          все считыватели: серийный номер, vid:pid, версия, состояние
  reader-cli info [--reader СЕРИЙНЫЙ|--all] [--json]   серийный номер, версия, режим, адрес, скорость, отпечаток
  reader-cli settings [--reader СЕРИЙНЫЙ|--all] [--mode 0|1] [--address HH] [--speed N] [--save] [--force] [--dry-run] [--no-snapshot]
  reader-cli cards read [--reader СЕРИЙНЫЙ] [-o ФАЙЛ] [--format list|csv|json|xlsx]
  reader-cli cards read --all -o ПАПКА [--format list|csv|json|xlsx]   по файлу на считыватель, ПАПКА/СЕРИЙНЫЙ.txt|csv|json|xlsx
  reader-cli cards write ФАЙЛ [--reader СЕРИЙНЫЙ|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]
  reader-cli cards write --from ПАПКА [--reader СЕРИЙНЫЙ|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]
                                                    каждому считывателю свой файл ПАПКА/СЕРИЙНЫЙ
  reader-cli cards grant НОМЕР --outputs КОД [--surname ТЕКСТ] [--reader СЕРИЙНЫЙ|--all] [--dry-run] [--no-snapshot]
  reader-cli cards revoke НОМЕР [--reader СЕРИЙНЫЙ|--all] [--dry-run] [--no-snapshot]
                                                    выдать или забрать одну карту, остальные карты считывателя
                                                    как были; с проверкой; считыватель, где менять нечего, пропускается
  reader-cli cards compare ФАЙЛ [--reader СЕРИЙНЫЙ] [--json]
  reader-cli cards diff A B [--json]                каждая — ФАЙЛ или reader:СЕРИЙНЫЙ: карты добавленные, убранные, изменённые
  reader-cli history [--reader СЕРИЙНЫЙ] [--json]   снимки считывателя, новые первыми: ID, причина, карты,
                                                    отпечаток, что изменила следующая за снимком запись
  reader-cli history --git-init                     сделать папку снимков репозиторием git: с этих пор каждый
                                                    снимок — коммит, уже сохранённые — первый коммит
  reader-cli undo [--reader СЕРИЙНЫЙ] [--to ID] [--dry-run] [--no-snapshot]   вернуть снимок в считыватель
                                                    (по умолчанию последний): отличные настройки, затем таблицу, с проверкой
  reader-cli backup [--reader СЕРИЙНЫЙ|--all] -o ПАПКА [--json]   сохранить таблицу и настройки каждого
                                                    считывателя в ПАПКА/СЕРИЙНЫЙ.json, файлом снимка, с отпечатком
  reader-cli restore --from ПАПКА|ФАЙЛ [--reader СЕРИЙНЫЙ|--all] [--dry-run] [--no-snapshot]   вернуть каждому
                                                    считывателю его копию: отличные настройки, затем таблицу, с проверкой
  reader-cli watch [--reader СЕРИЙНЫЙ|--all] [--json]   печатать каждую поднесённую карту, по одной в строке
                                                    (с --all — после серийного номера её считывателя)
  reader-cli name [--reader СЕРИЙНЫЙ] [ТЕКСТ] [--place МЕСТО] [--output N=НАЗВАНИЕ]... [--json]   имя считывателя,
                                                    место и названия выходов (N от 1 до 4), хранятся на этом ПК;
                                                    без ТЕКСТА и параметров выводятся; &quot;&quot; убирает значение
  reader-cli report [--reader СЕРИЙНЫЙ|--all] -o ФАЙЛ.pdf|ФАЙЛ.html   отчёт о пусконаладке: по странице на
                                                    считыватель (настройки, отпечаток, карты, последняя проверка),
                                                    затем сводка объекта; PDF (A4) или HTML, по расширению ФАЙЛА
  reader-cli plan check ФАЙЛ                        проверить план объекта: сам по себе и по подключённым считывателям
  reader-cli plan apply ФАЙЛ [--dry-run] [--force] [--no-snapshot]   все считыватели плана сразу: каждому его
                                                    настройки (с сохранением) и таблицу (с проверкой), его имя — на ПК
%2  reader-cli --help | --version

Параметры любой команды:
  -v, --verbose   рассказывать о каждом шаге обмена со считывателем в стандартный поток ошибок
  --trace ФАЙЛ    записывать в ФАЙЛ весь обмен со считывателем, по строке JSON на каждую передачу

ФАЙЛ — список карт, CSV, JSON или книга Excel (.xlsx), вид определяется по содержимому; «-» — стандартный ввод или вывод.
Без --reader берётся единственный подключённый считыватель; --all работает со всеми считывателями сразу.
--reader принимает и имя считывателя (reader-cli name), если у других его нет; list и info показывают имена.
--speed — одна из скоростей %1.
--address — адрес станции Modbus, от 01 до F7 (00 — широковещательный, F8–FF зарезервированы);
  с --force отправляются и 00, и F8–FF.
settings не отправляет значение, которое уже стоит в считывателе («без изменений»), разве что с --force,
  и не трогает считыватель, где уже стоят все («пропущен: без изменений»), разве что с --save; с --dry-run
  печатает, что было бы отправлено.
--strict не принимает файл карт, где номер карты стоит больше чем в одной строке (и, как всегда,
  карту 0 или больше 250 карт), называя каждую такую строку; без него повторы номеров — предупреждения.
cards write не трогает считыватель, в котором уже те же карты («пропущен: без изменений»),
  разве что с --force; с --dry-run печатает для каждого считывателя, что изменит запись, и ничего не отправляет.
НОМЕР — номер карты десятичными цифрами, не 0; КОД — выходы 4 3 2 1, каждый 0, 1 или 2 (0001).
--surname не сохраняется: считыватель фамилий не хранит (их хранит файл карт).
--dry-run читает каждый считыватель и печатает, что команда сделала бы; ничего не отправляется.
Перед каждой записью таблица и настройки считывателя сохраняются снимком в папке данных пользователя
  (reader-config/snapshots/СЕРИЙНЫЙ/); если снимок не сделать, ничего не записывается, разве что с --no-snapshot.
  Если эта папка лежит в рабочем дереве git, каждый снимок ещё и коммит одного его файла.
План — файл CSV или книга (.xlsx) с заголовком serial,name,line,mode,address,speed,table
  (в любом порядке) и строкой на считыватель; пустые mode, address или speed остаются как есть, table — файл
  карт из папки плана. Серийный номер дважды или не подключён, два считывателя одной линии с одним адресом,
  две скорости на одной линии, значение, которого считыватель не берёт, или таблица, не проходящая --strict:
  называется каждая строка, ничего не отправляется. Считыватель, где уже всё по плану, пропускается
  («пропущен: без изменений»), разве что с --force.
restore берёт файл считывателя, только если в нём серийный номер этого считывателя; ФАЙЛ другого
  считывателя идёт лишь в тот, что назван в --reader. С --all считыватель без файла и файл без
  считывателя называются и остаются нетронутыми.
Код возврата: 0 сделано, 1 считыватель отказал или сообщил значение, которого у считывателей не бывает,
или проверка/сравнение нашли различия, 2 неверный вызов или нечитаемый файл, 3 нет считывателя,
нужный не найден или отключился во время работы;
  cards grant/revoke: 1 и тогда, когда таблица считывателя не может принять изменение (полна, последняя карта);
  plan check/apply: 2 и тогда, когда в плане есть ошибка;
129, 130, 143 запись таблицы карт остановлена сигналом SIGHUP, SIGINT, SIGTERM (таблица считывателя не изменилась);
с --all — самый серьёзный из кодов считывателей.
</translation>
    </message>
    <message>
        <source>cards diff needs two tables, A and B: each a FILE or reader:SERIAL</source>
        <translation>cards diff нужны две таблицы, A и B: каждая — ФАЙЛ или reader:СЕРИЙНЫЙ</translation>
    </message>
    <message>
        <source>%1 needs a serial number after reader:</source>
        <translation>%1: после reader: нужен серийный номер</translation>
    </message>
    <message numerus="yes">
        <source>%n card the same, %1 added, %2 removed, %3 with other outputs</source>
        <translation>
            <numerusform>совпадает %n карта, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадают %n карты, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадает %n карт, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cards the same, %1 added, %2 removed, %3 with other outputs</source>
        <translation>
            <numerusform>совпадает %n карта, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадают %n карты, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
            <numerusform>совпадает %n карт, добавлено - %1, убрано - %2, с другими выходами - %3</numerusform>
        </translation>
    </message>
    <message>
        <source>fingerprints %1 %2</source>
        <translation>отпечатки %1 %2</translation>
    </message>
    <message>
        <source>open a command prompt as administrator (right-click it, &quot;Run as administrator&quot;) and run reader-cli allow %1 there</source>
        <translation>откройте командную строку от имени администратора (правой кнопкой мыши, «Запуск от имени администратора») и выполните в ней reader-cli allow %1</translation>
    </message>
    <message>
        <source>reader-cli: the rights of the folder %1 were not set: every user may add files to it; give only administrators the right to change it (its Properties, Security)</source>
        <translation>reader-cli: права на папку %1 не заданы: любой пользователь может добавлять в неё файлы; дайте право изменять её только администраторам (её свойства, «Безопасность»)</translation>
    </message>
    <message>
        <source>the system does not say where its ProgramData folder is: the allow-list has no place</source>
        <translation>система не сообщает, где её папка ProgramData: списку разрешённых устройств негде лежать</translation>
    </message>
    <message>
        <source>allow writes the system&apos;s allow-list (%1), which only an administrator may change: %2</source>
        <translation>allow записывает системный список разрешённых устройств (%1), который может изменять только администратор: %2</translation>
    </message>
    <message>
        <source>Unplug the reader and plug it in again; reader-cli list shows it.</source>
        <translation>Отключите считыватель и подключите снова; reader-cli list покажет его.</translation>
    </message>
    <message>
        <source>the allow-list %1 may be changed only by an administrator: %2</source>
        <translation>список разрешённых устройств %1 может изменять только администратор: %2</translation>
    </message>
    <message>
        <source>  reader-cli allow VVVV:PPPP                        as administrator: let the bridge open a reader model (Device
                                                    Manager shows its ID as VID_VVVV&amp;PID_PPPP)
</source>
        <translation>  reader-cli allow VVVV:PPPP                        от имени администратора: разрешить библиотеке открывать модель
                                                    считывателя (её код диспетчер устройств показывает как VID_VVVV&amp;PID_PPPP)
</translation>
    </message>
    <message>
        <source>allow needs the reader model&apos;s USB ID, VVVV:PPPP (Device Manager shows it as VID_VVVV&amp;PID_PPPP)</source>
        <translation>allow нужен код USB модели считывателя, VVVV:PPPP (диспетчер устройств показывает его как VID_VVVV&amp;PID_PPPP)</translation>
    </message>
    <message>
        <source>  reader-cli allow VVVV:PPPP                        as root: let the bridge open a reader model (lsusb shows
                                                    its ID) and udev give the user access to it
</source>
        <translation>  reader-cli allow VVVV:PPPP                        от имени root: разрешить библиотеке открывать модель считывателя
                                                    (её код показывает lsusb), а udev — дать пользователю доступ к ней
</translation>
    </message>
    <message>
        <source>added %1, removed %2, other outputs %3</source>
        <translation>добавлено %1, удалено %2, с другими выходами %3</translation>
    </message>
    <message>
        <source>(not compared: the reader is not attached)</source>
        <translation>(не сравнить: считыватель не подключён)</translation>
    </message>
    <message>
        <source>%1: no snapshot kept</source>
        <translation>%1: снимков нет</translation>
    </message>
    <message>
        <source>%1: no snapshot kept, nothing to undo</source>
        <translation>%1: снимков нет, отменять нечего</translation>
    </message>
    <message>
        <source>%1: no snapshot &quot;%2&quot;; reader-cli history lists their IDs</source>
        <translation>%1: нет снимка «%2»; их ID показывает reader-cli history</translation>
    </message>
    <message>
        <source>%1: undo to %2 would change: %3; nothing was sent</source>
        <translation>%1: возврат к %2 изменил бы: %3; ничего не отправлено</translation>
    </message>
    <message>
        <source>%1: back to %2 (%3): %4</source>
        <translation>%1: возвращён снимок %2 (%3): %4</translation>
    </message>
    <message>
        <source>the reader held it already, nothing was sent</source>
        <translation>считыватель уже хранит его, ничего не отправлено</translation>
    </message>
    <message>
        <source>--to needs a snapshot&apos;s ID (reader-cli history lists them)</source>
        <translation>--to нужен ID снимка (их показывает reader-cli history)</translation>
    </message>
    <message numerus="yes">
        <source>%n card</source>
        <translation>
            <numerusform>%n карта</numerusform>
            <numerusform>%n карты</numerusform>
            <numerusform>%n карт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cards</source>
        <translation>
            <numerusform>%n карта</numerusform>
            <numerusform>%n карты</numerusform>
            <numerusform>%n карт</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2; no backup was written</source>
        <translation>%1: %2; резервная копия не записана</translation>
    </message>
    <message>
        <source>%1: the reader did not tell its %2; no backup was written</source>
        <translation>%1: считыватель не сообщил настройки %2; резервная копия не записана</translation>
    </message>
    <message numerus="yes">
        <source>%1: backed up %n card (fingerprint %2) into %3</source>
        <translation>
            <numerusform>%1: %n карта сохранена (отпечаток %2) в %3</numerusform>
            <numerusform>%1: %n карты сохранены (отпечаток %2) в %3</numerusform>
            <numerusform>%1: %n карт сохранено (отпечаток %2) в %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: backed up %n cards (fingerprint %2) into %3</source>
        <translation>
            <numerusform>%1: %n карта сохранена (отпечаток %2) в %3</numerusform>
            <numerusform>%1: %n карты сохранены (отпечаток %2) в %3</numerusform>
            <numerusform>%1: %n карт сохранено (отпечаток %2) в %3</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is no backup: not a file that reader-cli backup writes</source>
        <translation>%1 — не резервная копия: не такой файл, какой пишет reader-cli backup</translation>
    </message>
    <message>
        <source>%1: its records have the fingerprint %2, not the %3 it was written with: the file was changed or is damaged</source>
        <translation>%1: отпечаток его записей %2, а не %3, с которым он записан: файл изменён или повреждён</translation>
    </message>
    <message>
        <source>%1 is the backup of %2, not of %3; nothing was sent</source>
        <translation>%1 — резервная копия %2, а не %3; ничего не отправлено</translation>
    </message>
    <message>
        <source>restore --all needs --from DIR, a folder of backups; %1 is a file</source>
        <translation>restore --all нужна --from ПАПКА, папка резервных копий; %1 — файл</translation>
    </message>
    <message>
        <source>; --reader %1 writes it all the same</source>
        <translation>; с --reader %1 она всё равно будет записана</translation>
    </message>
    <message>
        <source>reader-cli: %1: %2 is the backup of %3; it goes to %1 as --reader names it</source>
        <translation>reader-cli: %1: %2 — резервная копия %3; она записывается в %1, как указано в --reader</translation>
    </message>
    <message>
        <source>%1: no backup of it in %2 (%3)</source>
        <translation>%1: в %2 нет его резервной копии (%3)</translation>
    </message>
    <message>
        <source>reader-cli: %1: no backup of it in %2; it was left alone</source>
        <translation>reader-cli: %1: в %2 нет его резервной копии; он не тронут</translation>
    </message>
    <message>
        <source>no backup in %1 of any reader attached; nothing was sent</source>
        <translation>в %1 нет резервной копии ни одного подключённого считывателя; ничего не отправлено</translation>
    </message>
    <message>
        <source>no folder or file %1</source>
        <translation>нет папки или файла %1</translation>
    </message>
    <message>
        <source>%1: restore from %2 would change: %3; nothing was sent</source>
        <translation>%1: восстановление из %2 изменило бы: %3; ничего не отправлено</translation>
    </message>
    <message>
        <source>%1: restored from %2 (%3): %4</source>
        <translation>%1: восстановлено из %2 (%3): %4</translation>
    </message>
    <message>
        <source>backup needs -o DIR, the folder for one file per reader</source>
        <translation>backup нужен -o ПАПКА, папка для файлов считывателей, по одному на каждый</translation>
    </message>
    <message>
        <source>restore needs --from DIR, the folder of the backups (or one backup file)</source>
        <translation>restore нужна --from ПАПКА, папка резервных копий (или один файл копии)</translation>
    </message>
    <message>
        <source>%1: would skip: unchanged</source>
        <translation>%1: был бы пропущен: без изменений</translation>
    </message>
    <message>
        <source>%1: would write: %2</source>
        <translation>%1: запись изменила бы: %2</translation>
    </message>
    <message>
        <source>%1: skipped: unchanged</source>
        <translation>%1: пропущен: без изменений</translation>
    </message>
    <message>
        <source>--git-init takes no --reader or --json: the snapshots of every reader share one folder</source>
        <translation>--git-init не принимает --reader и --json: снимки всех считывателей лежат в одной папке</translation>
    </message>
    <message>
        <source>this build of reader-cli has no git support; the snapshots are kept without git</source>
        <translation>эта сборка reader-cli не умеет работать с git; снимки сохраняются без git</translation>
    </message>
    <message>
        <source>%1 was not made a git repository: %2</source>
        <translation>%1 не сделана репозиторием git: %2</translation>
    </message>
    <message>
        <source>%1 is in the git work tree %2 already; nothing was done</source>
        <translation>%1 уже лежит в рабочем дереве git %2; ничего не сделано</translation>
    </message>
    <message>
        <source>%1 is a git repository now; no snapshot is kept yet</source>
        <translation>%1 теперь репозиторий git; снимков пока нет</translation>
    </message>
    <message numerus="yes">
        <source>%1 is a git repository now; its first commit holds the %n snapshot kept so far</source>
        <translation>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённый снимок</numerusform>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённых снимка</numerusform>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённых снимков</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is a git repository now; its first commit holds the %n snapshots kept so far</source>
        <translation>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённый снимок</numerusform>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённых снимка</numerusform>
            <numerusform>%1 теперь репозиторий git; в первом коммите %n уже сохранённых снимков</numerusform>
        </translation>
    </message>
    <message>
        <source>--force goes with --mode, --address or --speed</source>
        <translation>--force ставится вместе с --mode, --address или --speed</translation>
    </message>
    <message>
        <source>%1: would send: %2</source>
        <translation>%1: было бы отправлено: %2</translation>
    </message>
    <message>
        <source>%1: unchanged</source>
        <translation>%1: без изменений</translation>
    </message>
    <message>
        <source>granted %1, outputs %2</source>
        <translation>выдана карта %1, выходы %2</translation>
    </message>
    <message>
        <source>%1: outputs %2 → %3</source>
        <translation>%1: выходы %2 → %3</translation>
    </message>
    <message>
        <source>revoked %1</source>
        <translation>забрана карта %1</translation>
    </message>
    <message>
        <source>skipped: unchanged</source>
        <translation>пропущен: без изменений</translation>
    </message>
    <message>
        <source>%1: dry run: %2</source>
        <translation>%1: пробный прогон: %2</translation>
    </message>
    <message>
        <source>%1: %2 not granted: %3</source>
        <translation>%1: карта %2 не выдана: %3</translation>
    </message>
    <message>
        <source>%1: %2 not revoked: %3</source>
        <translation>%1: карта %2 не забрана: %3</translation>
    </message>
    <message>
        <source>reader-cli: --surname &quot;%1&quot; is not kept: a reader holds no surnames; a card file keeps them</source>
        <translation>reader-cli: --surname «%1» не сохраняется: считыватель фамилий не хранит, их хранит файл карт</translation>
    </message>
    <message>
        <source>%1 needs a card NUMBER</source>
        <translation>%1: нужен НОМЕР карты</translation>
    </message>
    <message>
        <source>cards grant needs --outputs CODE, the card&apos;s outputs 4 3 2 1 (0001: output 1 pulses)</source>
        <translation>cards grant: нужен --outputs КОД, выходы карты 4 3 2 1 (0001: импульс на выходе 1)</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; is not taken: %3</source>
        <translation>%1 «%2» не принято: %3</translation>
    </message>
    <message>
        <source>the name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>--place</source>
        <translation>--place</translation>
    </message>
    <message>
        <source>--output is N=LABEL, N an output 1 to 4, not &quot;%1&quot;</source>
        <translation>--output — это N=НАЗВАНИЕ, N — выход от 1 до 4, а не «%1»</translation>
    </message>
    <message>
        <source>--output %1</source>
        <translation>--output %1</translation>
    </message>
    <message>
        <source>name     %1</source>
        <translation>имя      %1</translation>
    </message>
    <message>
        <source>place    %1</source>
        <translation>место    %1</translation>
    </message>
    <message>
        <source>output %1 %2</source>
        <translation>выход %1  %2</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(нет)</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; is that of %2 readers: %3; choose one with --reader SERIAL</source>
        <translation>имя «%1» носят считыватели (%2): %3; выберите один: --reader СЕРИЙНЫЙ</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is the name of reader %2 and the serial of another; name one of them otherwise</source>
        <translation>«%1» — имя считывателя %2 и серийный номер другого; переименуйте один из них</translation>
    </message>
    <message>
        <source>they are left out of the report</source>
        <translation>они не вошли в отчёт</translation>
    </message>
    <message>
        <source>%1: the card table was not read: %2</source>
        <translation>%1: таблица карт не прочитана: %2</translation>
    </message>
    <message>
        <source>report needs -o FILE.pdf or -o FILE.html</source>
        <translation>report нужен -o ФАЙЛ.pdf или -o ФАЙЛ.html</translation>
    </message>
    <message>
        <source>report writes FILE.pdf or FILE.html, not &quot;%1&quot;</source>
        <translation>report пишет ФАЙЛ.pdf или ФАЙЛ.html, а не «%1»</translation>
    </message>
    <message numerus="yes">
        <source>report of %n reader(s) written to %1</source>
        <translation>
            <numerusform>отчёт о %n считывателе записан в %1</numerusform>
            <numerusform>отчёт о %n считывателях записан в %1</numerusform>
            <numerusform>отчёт о %n считывателях записан в %1</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: its names are not a reader&apos;s name, place and output labels</source>
        <translation>%1: имена в нём — не имя, место и названия выходов считывателя</translation>
    </message>
    <message>
        <source>%1: its names were not kept: %2</source>
        <translation>%1: имена не сохранены: %2</translation>
    </message>
    <message>
        <source>they are not watched</source>
        <translation>они не прослушиваются</translation>
    </message>
    <message>
        <source>plan needs check or apply</source>
        <translation>plan нужно check или apply</translation>
    </message>
    <message numerus="yes">
        <source>the plan has %n fault; nothing was sent</source>
        <translation>
            <numerusform>в плане %n ошибка; ничего не отправлено</numerusform>
            <numerusform>в плане %n ошибки; ничего не отправлено</numerusform>
            <numerusform>в плане %n ошибок; ничего не отправлено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the plan has %n faults; nothing was sent</source>
        <translation>
            <numerusform>в плане %n ошибка; ничего не отправлено</numerusform>
            <numerusform>в плане %n ошибки; ничего не отправлено</numerusform>
            <numerusform>в плане %n ошибок; ничего не отправлено</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: would name: %2</source>
        <translation>%1: было бы имя: %2</translation>
    </message>
    <message>
        <source>%1: named %2</source>
        <translation>%1: имя %2</translation>
    </message>
    <message numerus="yes">
        <source>plan OK: %n reader</source>
        <translation>
            <numerusform>план в порядке: %n считыватель</numerusform>
            <numerusform>план в порядке: %n считывателя</numerusform>
            <numerusform>план в порядке: %n считывателей</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>plan OK: %n readers</source>
        <translation>
            <numerusform>план в порядке: %n считыватель</numerusform>
            <numerusform>план в порядке: %n считывателя</numerusform>
            <numerusform>план в порядке: %n считывателей</numerusform>
        </translation>
    </message>
    <message>
        <source>cannot read the plan %1: %2</source>
        <translation>не прочитать план %1: %2</translation>
    </message>
    <message>
        <source>%1:%2: the column &quot;%3&quot; is none of %4, or stands twice</source>
        <translation>%1:%2: столбец «%3» не из %4 или стоит дважды</translation>
    </message>
    <message>
        <source>%1:%2: the header names no serial column</source>
        <translation>%1:%2: в заголовке нет столбца serial</translation>
    </message>
    <message>
        <source>the name is not taken: %1</source>
        <translation>имя не принято: %1</translation>
    </message>
    <message>
        <source>mode is 0 (every card) or 1 (only listed cards), not &quot;%1&quot;</source>
        <translation>mode — 0 (все карты) или 1 (только карты из таблицы), а не «%1»</translation>
    </message>
    <message>
        <source>address is a Modbus station address, 01 to F7, not &quot;%1&quot;</source>
        <translation>address — адрес станции Modbus, от 01 до F7, а не «%1»</translation>
    </message>
    <message>
        <source>speed is one of %1, not &quot;%2&quot;</source>
        <translation>speed — одна из скоростей %1, а не «%2»</translation>
    </message>
    <message>
        <source>table %1: %2</source>
        <translation>таблица %1: %2</translation>
    </message>
    <message>
        <source>serial %1 stands in line %2 too</source>
        <translation>серийный номер %1 стоит и в строке %2</translation>
    </message>
    <message>
        <source>address %1 on RS485 line %2 is line %3&apos;s of the plan too</source>
        <translation>адрес %1 на линии RS485 %2 стоит и в строке %3 плана</translation>
    </message>
    <message>
        <source>speed %1 on RS485 line %2, where line %3 of the plan has %4</source>
        <translation>скорость %1 на линии RS485 %2, где в строке %3 плана — %4</translation>
    </message>
    <message>
        <source>reader %1 is missing: not attached</source>
        <translation>считывателя %1 нет: не подключён</translation>
    </message>
    <message>
        <source>reader %1: %2 readers attached have that serial</source>
        <translation>считыватель %1: этот серийный номер у %2 подключённых считывателей</translation>
    </message>
    <message>
        <source>%1: the plan is empty</source>
        <translation>%1: план пустой</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>кавычка не закрыта</translation>
    </message>
    <message>
        <source>%1: the plan names no reader</source>
        <translation>%1: в плане нет ни одного считывателя</translation>
    </message>
    <message>
        <source>not opened: out of file descriptors, raise ulimit -n</source>
        <translation>не открыт: не хватило файловых дескрипторов, поднимите ulimit -n</translation>
    </message>
</context>
</TS>
