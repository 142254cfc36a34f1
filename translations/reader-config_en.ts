<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>CardComparison</name>
    <message>
        <source>Сравнение со считывателем: таблицы совпадают (карт - %1)</source>
        <translation>Comparison with the reader: the tables match (cards - %1)</translation>
    </message>
    <message>
        <source>Сравнение со считывателем: только в таблице - %1, только в считывателе - %2, выходы различаются - %3, совпадают - %4</source>
        <translation>Comparison with the reader: only in the table - %1, only in the reader - %2, outputs differ - %3, match - %4</translation>
    </message>
    <message>
        <source>Только в таблице</source>
        <translation>Only in the table</translation>
    </message>
    <message>
        <source>Только в считывателе</source>
        <translation>Only in the reader</translation>
    </message>
    <message>
        <source>Выходы различаются</source>
        <translation>Outputs differ</translation>
    </message>
</context>
<context>
    <name>CardComparisonDialog</name>
    <message>
        <source>Сравнение со считывателем</source>
        <translation>Comparison with the reader</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Только в таблице: %1. Только в считывателе: %2. Выходы различаются: %3. Совпадают: %4.</source>
        <translation>Only in the table: %1. Only in the reader: %2. Outputs differ: %3. Match: %4.</translation>
    </message>
</context>
<context>
    <name>CardComparisonModel</name>
    <message>
        <source>Различие</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>Номер карты</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>Выходы в таблице</source>
        <translation>Outputs in the table</translation>
    </message>
    <message>
        <source>Выходы в считывателе</source>
        <translation>Outputs in the reader</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Surname</translation>
    </message>
</context>
<context>
    <name>CardCsv</name>
    <message>
        <source>Строка %1 файла не загружена: %2</source>
        <translation>Line %1 of the file not loaded: %2</translation>
    </message>
    <message>
        <source>кавычки не закрыты</source>
        <translation>quotes not closed</translation>
    </message>
    <message>
        <source>нет номера карты</source>
        <translation>no card number</translation>
    </message>
    <message>
        <source>номер карты «%1» не читается как число</source>
        <translation>card number &quot;%1&quot; does not read as a number</translation>
    </message>
    <message>
        <source>номер карты 0</source>
        <translation>card number 0</translation>
    </message>
    <message>
        <source>Строка %1 файла: код выходов «%2» заменён на %3</source>
        <translation>Line %1 of the file: outputs code &quot;%2&quot; replaced by %3</translation>
    </message>
    <message>
        <source>файл пустой</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>в первой строке нет столбца «%1»</source>
        <translation>the first line has no column &quot;%1&quot;</translation>
    </message>
    <message>
        <source>в файле нет ни одной карты</source>
        <translation>the file holds no card</translation>
    </message>
    <message>
        <source>Строки файла с %1-й не загружены: карт больше %2 (строк - %3)</source>
        <translation>Lines of the file from line %1 on not loaded: more than %2 cards (lines - %3)</translation>
    </message>
    <message>
        <source>табуляция</source>
        <translation>tab</translation>
    </message>
    <message>
        <source>электронная таблица хранит в числе только %1 цифр</source>
        <translation>a spreadsheet keeps only %1 digits of a number</translation>
    </message>
    <message>
        <source>номер карты «%1» хранится в таблице как число, а %2; задайте столбцу «%3» текстовый формат и введите номера заново</source>
        <translation>card number &quot;%1&quot; is stored in the spreadsheet as a number, and %2; give column &quot;%3&quot; the text format and enter the numbers again</translation>
    </message>
    <message>
        <source>Строка %1 файла: номер карты %2 хранится в таблице как число, а %3; проверьте номер или задайте столбцу «%4» текстовый формат</source>
        <translation>File line %1: card number %2 is stored in the spreadsheet as a number, and %3; check the number or give column &quot;%4&quot; the text format</translation>
    </message>
    <message>
        <source>номер карты «%1» записан как число в экспоненциальной форме: %2, цифры номера потеряны; используйте экспорт в Excel</source>
        <translation>card number &quot;%1&quot; is written as a number in exponent form: %2, its digits are lost; use the Excel export</translation>
    </message>
    <message>
        <source>Строка %1 файла: в номере карты %2 больше %3 цифр, а %4; если файл открывали в электронной таблице, проверьте номер или используйте экспорт в Excel</source>
        <translation>File line %1: card number %2 has more than %3 digits, and %4; if the file was opened in a spreadsheet, check the number or use the Excel export</translation>
    </message>
    <message>
        <source>Номер карты %1 повторяется в строках файла %2</source>
        <translation>Card number %1 is repeated in file lines %2</translation>
    </message>
    <message>
        <source>лист пустой</source>
        <translation>the sheet is empty</translation>
    </message>
    <message>
        <source>в первой строке листа нет столбца «%1»</source>
        <translation>the first row of the sheet has no column &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>CardCsvFile</name>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Could not write the file %1: %2</translation>
    </message>
    <message>
        <source>Экспорт CSV: записано карт - %1</source>
        <translation type="vanished">CSV export: cards written - %1</translation>
    </message>
    <message>
        <source>Не удалось импортировать файл %1: %2</source>
        <translation>Could not import the file %1: %2</translation>
    </message>
    <message>
        <source>Импорт CSV: загружено карт - %1, отклонено строк - %2 (разделитель %3, %4)</source>
        <translation type="vanished">CSV import: cards loaded - %1, lines refused - %2 (separator %3, %4)</translation>
    </message>
    <message>
        <source>%1: записано карт - %2</source>
        <translation>%1: cards written - %2</translation>
    </message>
    <message>
        <source>Экспорт в Excel</source>
        <translation>Export to Excel</translation>
    </message>
    <message>
        <source>Экспорт CSV</source>
        <translation>CSV export</translation>
    </message>
    <message>
        <source>Импорт из Excel</source>
        <translation>Import from Excel</translation>
    </message>
    <message>
        <source>Импорт CSV</source>
        <translation>CSV import</translation>
    </message>
    <message>
        <source>Импорт списка карт</source>
        <translation>Card list import</translation>
    </message>
    <message>
        <source>Строк файла не загружено: %1 (причины - в журнале).
Заменить таблицу остальными картами (%2)?</source>
        <translation>File lines not loaded: %1 (the reasons are in the log).
Replace the table with the other cards (%2)?</translation>
    </message>
    <message>
        <source>%1 отменён: таблица не изменена</source>
        <translation>%1 cancelled: the table is unchanged</translation>
    </message>
    <message>
        <source>%1: загружено карт - %2, отклонено строк - %3</source>
        <translation>%1: cards loaded - %2, lines refused - %3</translation>
    </message>
    <message>
        <source>%1 (разделитель %2, %3)</source>
        <translation>%1 (separator %2, %3)</translation>
    </message>
</context>
<context>
    <name>CardJson</name>
    <message>
        <source>запись %1: %2</source>
        <translation>entry %1: %2</translation>
    </message>
    <message>
        <source>не объект с номером и выходами</source>
        <translation>not an object with a number and outputs</translation>
    </message>
    <message>
        <source>«number» — не номер карты</source>
        <translation>&quot;number&quot; is not a card number</translation>
    </message>
    <message>
        <source>«outputs» — не четыре цифры от 0 до 2</source>
        <translation>&quot;outputs&quot; is not four digits 0 to 2</translation>
    </message>
    <message>
        <source>«surname» — не текст</source>
        <translation>&quot;surname&quot; is not a text</translation>
    </message>
</context>
<context>
    <name>CardListCommands</name>
    <message>
        <source>Открыть список водителей</source>
        <translation>Open the list of drivers</translation>
    </message>
    <message>
        <source>Сохранить список водителей</source>
        <translation>Save the list of drivers</translation>
    </message>
    <message>
        <source>Файл не существует</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>Считыватель отключён: несохранённый список карт (%1) записан в файл %2</source>
        <translation>Reader disconnected: the unsaved card list (%1) was written to the file %2</translation>
    </message>
    <message>
        <source>Считыватель подключён: таблица заменена картами считывателя, несохранённый список карт (%1) записан в файл %2</source>
        <translation>Reader connected: the table was replaced by the reader&apos;s cards, the unsaved card list (%1) was written to the file %2</translation>
    </message>
    <message>
        <source>Считыватель отключён: несохранённый список карт (%1) не записан в файл и оставлен в таблице</source>
        <translation>Reader disconnected: the unsaved card list (%1) was not written to a file and stays in the table</translation>
    </message>
    <message>
        <source>Считыватель подключён: несохранённый список карт (%1) не записан в файл и оставлен в таблице, таблица считывателя не загружена</source>
        <translation>Reader connected: the unsaved card list (%1) was not written to a file and stays in the table; the reader&apos;s table was not loaded</translation>
    </message>
    <message>
        <source>Фамилии не сохранены в файл, а считыватель их не хранит (номера карт и выходы сохранены).</source>
        <translation>The surnames are in no file, and the reader does not keep them (the card numbers and outputs are kept).</translation>
    </message>
    <message>
        <source>Номера карт или выходы изменены и не записаны ни в считыватель, ни в файл.</source>
        <translation>Card numbers or outputs were changed and are neither in the reader nor in a file.</translation>
    </message>
    <message>
        <source>Сохранить изменения в таблице карт?</source>
        <translation>Save the changes to the card table?</translation>
    </message>
    <message>
        <source>Программа завершается: несохранённый список карт (%1) не удалось записать в файл</source>
        <translation>The program is ending: the unsaved card list (%1) could not be written to a file</translation>
    </message>
    <message>
        <source>Программа завершается: несохранённый список карт (%1) записан в файл %2</source>
        <translation>The program is ending: the unsaved card list (%1) was written to the file %2</translation>
    </message>
</context>
<context>
    <name>CardListFile</name>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Could not write the file %1: %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1: %2</source>
        <translation>Could not read the file %1: %2</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1: %2</source>
        <translation>Could not create the file %1: %2</translation>
    </message>
    <message>
        <source>Запись списка в файл</source>
        <translation>Writing the list to the file</translation>
    </message>
    <message>
        <source>Чтение списка из файла</source>
        <translation>Reading the list from the file</translation>
    </message>
    <message>
        <source> (пропущено пустых строк: %1)</source>
        <translation> (blank lines skipped: %1)</translation>
    </message>
</context>
<context>
    <name>CardListFormat</name>
    <message>
        <source>возврат каретки</source>
        <translation>carriage return</translation>
    </message>
    <message>
        <source>перевод строки</source>
        <translation>line feed</translation>
    </message>
    <message>
        <source>Строка %1: заменены символы, которые нельзя сохранить в файле: %2</source>
        <translation>Line %1: characters that cannot be saved in the file were replaced: %2</translation>
    </message>
    <message>
        <source>Строки файла после %1-й не прочитаны, их число: %2</source>
        <translation>Lines of the file after line %1 not read, their number: %2</translation>
    </message>
    <message>
        <source>строка %1: «%2» как %3</source>
        <translation>line %1: &quot;%2&quot; as %3</translation>
    </message>
    <message>
        <source>Коды выходов, которых нет у считывателя, будут записаны иначе (%1)</source>
        <translation>Output codes the reader does not have will be written differently (%1)</translation>
    </message>
</context>
<context>
    <name>CardTableCheck</name>
    <message>
        <source>Строки, в которых номер карты не читается как число: %1. Считыватель получит эти карты с номером 0.
Записать таблицу в считыватель?</source>
        <translation>Rows whose card number does not read as a number: %1. The reader would get those cards with the number 0.
Write the table to the reader?</translation>
    </message>
    <message>
        <source>Номер карты %1 повторяется в строках %2</source>
        <translation>Card number %1 is repeated in rows %2</translation>
    </message>
    <message>
        <source>Строка %1: номер карты 0</source>
        <translation>Row %1: card number 0</translation>
    </message>
    <message>
        <source>Строка %1: нет номера карты</source>
        <translation>Row %1: no card number</translation>
    </message>
    <message>
        <source>Строка %1: номер карты «%2» не читается как число</source>
        <translation>Row %1: card number &quot;%2&quot; does not read as a number</translation>
    </message>
    <message>
        <source>Проверка таблицы: замечаний нет (карт - %1)</source>
        <translation>Table check: no findings (cards - %1)</translation>
    </message>
    <message>
        <source>Проверка таблицы: замечаний - %1</source>
        <translation>Table check: findings - %1</translation>
    </message>
    <message>
        <source>Строка %1: номер карты «%2» считыватель получит как %3</source>
        <translation>Row %1: the reader will get card number &quot;%2&quot; as %3</translation>
    </message>
</context>
<context>
    <name>CardTableModel</name>
    <message>
        <source>Число карт больше %1</source>
        <translation>More than %1 cards</translation>
    </message>
</context>
<context>
    <name>CardTableTools</name>
    <message>
        <source>Проверка не выполнена: таблица не записана</source>
        <translation>Not verified: the table was not written</translation>
    </message>
    <message>
        <source>Проверка не выполнена: таблица считывателя не прочитана</source>
        <translation>Not verified: the reader&apos;s table was not read</translation>
    </message>
    <message>
        <source>Сравнение не выполнено: таблица считывателя не прочитана</source>
        <translation>Not compared: the reader&apos;s table was not read</translation>
    </message>
</context>
<context>
    <name>CardTransfer</name>
    <message>
        <source>блок %1</source>
        <translation>block %1</translation>
    </message>
    <message>
        <source>Таблица пустая</source>
        <translation>The table is empty</translation>
    </message>
    <message>
        <source>команда записи</source>
        <translation>write command</translation>
    </message>
    <message>
        <source>Ждите ... %1 </source>
        <translation>Wait ... %1 </translation>
    </message>
    <message>
        <source>Записано карт - %1</source>
        <translation>Cards written - %1</translation>
    </message>
    <message>
        <source>считыватель не принял данные</source>
        <translation>the reader did not accept the data</translation>
    </message>
    <message>
        <source>нет ответа считывателя</source>
        <translation>no answer from the reader</translation>
    </message>
    <message>
        <source>Неизвестно, сохранил ли считыватель таблицу карт</source>
        <translation>Unknown whether the reader stored the card table</translation>
    </message>
    <message>
        <source>Таблица карт в считывателе не изменена</source>
        <translation>The reader&apos;s card table was not changed</translation>
    </message>
    <message>
        <source>Ошибка записи карт: %1 (%2)</source>
        <translation>Card write failed: %1 (%2)</translation>
    </message>
    <message>
        <source>Считано карт - %1 </source>
        <translation>Cards read - %1 </translation>
    </message>
    <message>
        <source>Считыватель не ответил на запрос списка карт</source>
        <translation>The reader did not answer the request for the card list</translation>
    </message>
    <message>
        <source>Считыватель сообщил недопустимый размер списка карт: %1</source>
        <translation>The reader announced an impossible card list size: %1</translation>
    </message>
    <message>
        <source>Список карт получен не полностью: объявлено %1, получено %2</source>
        <translation>Card list received in part: %1 announced, %2 received</translation>
    </message>
    <message>
        <source>Запись таблицы карт прервана</source>
        <translation>Card table write interrupted</translation>
    </message>
    <message>
        <source>считыватель ответил «%1»</source>
        <translation>the reader answered &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Записано карт - %1, %2</source>
        <translation>Cards written - %1, %2</translation>
    </message>
    <message>
        <source>Считыватель объявил список карт в %1: это не целое число записей по %2 байт; последние %3 не взяты</source>
        <translation>The reader announced a card table of %1: that is no whole number of %2-byte records; the last %3 were not taken</translation>
    </message>
</context>
<context>
    <name>CardVerification</name>
    <message>
        <source>нет записи</source>
        <translation>no record</translation>
    </message>
    <message>
        <source>карта %1, выходы %2</source>
        <translation>card %1, outputs %2</translation>
    </message>
    <message>
        <source>Проверено: таблица считывателя совпадает (%1)</source>
        <translation>Verified: the reader&apos;s table matches (%1)</translation>
    </message>
    <message>
        <source>Проверка не пройдена: таблица считывателя отличается от записанной, различий - %1</source>
        <translation>Verification failed: the reader&apos;s table differs from the one written, differences - %1</translation>
    </message>
    <message>
        <source>Записано карт - %1, в считывателе - %2</source>
        <translation>Cards written - %1, in the reader - %2</translation>
    </message>
    <message>
        <source>Запись %1: записано %2; в считывателе %3</source>
        <translation type="vanished">Record %1: written %2; in the reader %3</translation>
    </message>
    <message>
        <source>... и ещё различий - %1</source>
        <translation>... and more differences - %1</translation>
    </message>
    <message>
        <source>Карта %1 (строка %2)</source>
        <translation>Card %1 (row %2)</translation>
    </message>
    <message>
        <source>Карта %1</source>
        <translation>Card %1</translation>
    </message>
    <message>
        <source>из них с номером 0: %1</source>
        <translation>of them with number 0: %1</translation>
    </message>
    <message>
        <source>Проверено: таблица считывателя совпадает (%1, %2)</source>
        <translation>Verified: the reader&apos;s table matches (%1, %2)</translation>
    </message>
    <message>
        <source>%1: записано %2; в считывателе %3</source>
        <translation>%1: written %2; in the reader %3</translation>
    </message>
</context>
<context>
    <name>CardXlsx</name>
    <message>
        <source>файл не является книгой Excel (.xlsx)</source>
        <translation>the file is not an Excel workbook (.xlsx)</translation>
    </message>
    <message>
        <source>не удалось создать временную папку: %1</source>
        <translation>could not create a temporary folder: %1</translation>
    </message>
    <message>
        <source>не удалось создать книгу</source>
        <translation>could not create the workbook</translation>
    </message>
    <message>
        <source>не удалось создать лист</source>
        <translation>could not create the sheet</translation>
    </message>
    <message>
        <source>в архиве больше %1 частей: это не список карт</source>
        <translation>the package has more than %1 parts: this is not a card list</translation>
    </message>
    <message>
        <source>часть %1 не читается: архив повреждён</source>
        <translation>part %1 cannot be read: the package is damaged</translation>
    </message>
    <message>
        <source>часть %1 больше %2 МБ после распаковки: это не список карт</source>
        <translation>part %1 is larger than %2 MB unpacked: this is not a card list</translation>
    </message>
    <message>
        <source>часть %1 содержит объявление DTD</source>
        <translation>part %1 holds a DTD declaration</translation>
    </message>
    <message>
        <source>часть %1 оборвана</source>
        <translation>part %1 is cut short</translation>
    </message>
    <message>
        <source>часть %1 повреждена: %2</source>
        <translation>part %1 is damaged: %2</translation>
    </message>
    <message>
        <source>в книге нет ни одного листа</source>
        <translation>the workbook has no sheet</translation>
    </message>
    <message>
        <source>в книге больше %1 строк текста: это не список карт</source>
        <translation>the workbook has more than %1 text strings: this is not a card list</translation>
    </message>
    <message>
        <source>в книге нет листа %1</source>
        <translation>the workbook has no sheet %1</translation>
    </message>
    <message>
        <source>в листе больше %1 строк: это не список карт</source>
        <translation>the sheet has more than %1 rows: this is not a card list</translation>
    </message>
</context>
<context>
    <name>ConnectionSupervisor</name>
    <message>
        <source>Считыватель не подключён</source>
        <translation>No reader connected</translation>
    </message>
    <message>
        <source>Запись таблицы карт была прервана: считыватель вышел из режима записи, таблица не изменена</source>
        <translation>A card table write was interrupted: the reader has left its write mode, the table is unchanged</translation>
    </message>
</context>
<context>
    <name>Counts</name>
    <message numerus="yes">
        <source>%n карт</source>
        <translation>
            <numerusform>%n card</numerusform>
            <numerusform>%n cards</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n байт</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeviceWatcher</name>
    <message>
        <source>Нет слежения за папкой %1: устройства проверяются каждые %2 с</source>
        <translation>The folder %1 is not watched: devices are checked every %2 s</translation>
    </message>
</context>
<context>
    <name>DiagnosisText</name>
    <message>
        <source>выполните «sudo udevadm control --reload» и переподключите считыватель</source>
        <translation>run &quot;sudo udevadm control --reload&quot; and plug the reader in again</translation>
    </message>
    <message>
        <source>добавьте пользователя в группу %1 («sudo usermod -aG %1 $USER») и войдите в систему заново</source>
        <translation>add the user to the group %1 (&quot;sudo usermod -aG %1 $USER&quot;) and log in again</translation>
    </message>
    <message>
        <source>Нет доступа к %1 (считыватель %2): </source>
        <translation>No access to %1 (reader %2): </translation>
    </message>
    <message>
        <source>пользователь внесён в группу %1 после входа в систему; выйдите из системы и войдите заново</source>
        <translation>the user joined the group %1 after logging in; log out and in again</translation>
    </message>
    <message>
        <source>правило udev даёт доступ только тому, кто работает за этим компьютером; </source>
        <translation>the udev rule gives access only to the person at this computer; </translation>
    </message>
    <message>
        <source>установите правило udev из пакета, </source>
        <translation>install the package&apos;s udev rule, </translation>
    </message>
    <message>
        <source>, или </source>
        <translation>, or </translation>
    </message>
    <message>
        <source>Порт %1 (считыватель %2) занят </source>
        <translation>Port %1 (reader %2) is held </translation>
    </message>
    <message>
        <source>: закройте её и переподключите считыватель</source>
        <translation>: close it and plug the reader in again</translation>
    </message>
    <message>
        <source>другой программой</source>
        <translation>by another program</translation>
    </message>
    <message>
        <source>программой </source>
        <translation>by the program </translation>
    </message>
    <message>
        <source>программами </source>
        <translation>by the programs </translation>
    </message>
    <message>
        <source>: закройте их и переподключите считыватель</source>
        <translation>: close them and plug the reader in again</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: его нет в списке разрешённых устройств %3; если это считыватель, выполните «sudo reader-cli allow %4» (строка в %3 и правило udev) и переподключите его</source>
        <translation>Port %1 (device %2) not opened: it is not in the allow-list %3; if it is the reader, run &quot;sudo reader-cli allow %4&quot; (a line in %3 and a udev rule) and plug it in again</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: нет списка разрешённых устройств %3; установите пакет или выполните «sudo reader-cli allow %4» и переподключите считыватель</source>
        <translation>Port %1 (device %2) not opened: there is no allow-list %3; install the package or run &quot;sudo reader-cli allow %4&quot; and plug the reader in again</translation>
    </message>
    <message>
        <source>ModemManager может опрашивать порт %1 (считыватель %2) и мешать обмену: установите правило udev из пакета (оно задаёт ID_MM_DEVICE_IGNORE=1), </source>
        <translation>ModemManager may probe the port %1 (reader %2) and disturb the exchange: install the package&apos;s udev rule (it sets ID_MM_DEVICE_IGNORE=1), </translation>
    </message>
    <message>
        <source>Порт считывателя %1 появился и сразу пропал: адаптер забирает brltty; удалите brltty («sudo apt remove brltty») или его правило udev для этого адаптера и переподключите считыватель</source>
        <translation>The reader&apos;s port %1 came and went at once: brltty takes the adapter; remove brltty (&quot;sudo apt remove brltty&quot;) or its udev rule for this adapter and plug the reader in again</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: список разрешённых устройств %3 не читается (%4); сделайте его обычным файлом, доступным для чтения всем («sudo chmod 644 %3»), и переподключите считыватель</source>
        <translation>Port %1 (device %2) not opened: the allow-list %3 cannot be read (%4); make it a regular file everyone can read (&quot;sudo chmod 644 %3&quot;) and plug the reader in again</translation>
    </message>
    <message>
        <source>выполните «reader-cli allow %1» в командной строке, запущенной от имени администратора</source>
        <translation>run &quot;reader-cli allow %1&quot; in a command prompt started as administrator</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: его нет в списке разрешённых устройств %3; если это считыватель, </source>
        <translation>Port %1 (device %2) not opened: it is not in the allow-list %3; if it is the reader, </translation>
    </message>
    <message>
        <source>, и переподключите его</source>
        <translation> and plug it in again</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: нет списка разрешённых устройств %3; установите программу заново или </source>
        <translation>Port %1 (device %2) not opened: there is no allow-list %3; install the program again or </translation>
    </message>
    <message>
        <source>, и переподключите считыватель</source>
        <translation> and plug the reader in again</translation>
    </message>
    <message>
        <source>Порт %1 (устройство %2) не открыт: список разрешённых устройств %3 не читается (%4); это должен быть обычный файл, который пользователи могут читать (его свойства, вкладка «Безопасность»); исправьте это от имени администратора и переподключите считыватель</source>
        <translation>Port %1 (device %2) not opened: the allow-list %3 cannot be read (%4); it must be a regular file the users may read (its Properties, the Security tab); mend that as administrator and plug the reader in again</translation>
    </message>
    <message>
        <source>Нет доступа к %1 (считыватель %2): Windows не дала открыть порт; переподключите считыватель, а если это не поможет, проверьте его в диспетчере устройств</source>
        <translation>No access to %1 (reader %2): Windows refused to open the port; plug the reader in again, and if that does not help, look at it in Device Manager</translation>
    </message>
    <message>
        <source>Порт %1 (считыватель %2) занят другой программой: закройте программу, которая держит %1 открытым (терминал, другую программу настройки), и переподключите считыватель</source>
        <translation>Port %1 (reader %2) is held by another program: close the program that has %1 open (a terminal, another configuration tool) and plug the reader in again</translation>
    </message>
    <message>
        <source>Считыватель %1 подключён, но у него нет COM-порта: для него не установлен драйвер или драйвер не работает; откройте диспетчер устройств, найдите устройство с жёлтым значком (в «Других устройствах» или в «Портах (COM и LPT)»), установите драйвер адаптера («Обновить драйвер») и переподключите считыватель</source>
        <translation>The reader %1 is plugged in but has no COM port: no driver is installed for it or its driver does not work; open Device Manager, find the device with a yellow mark (under &quot;Other devices&quot; or &quot;Ports (COM &amp; LPT)&quot;), install the adapter&apos;s driver (&quot;Update driver&quot;) and plug the reader in again</translation>
    </message>
    <message>
        <source>Считыватель %1 не открыт: программе не хватило файловых дескрипторов (предел — %2 открытых файлов); поднимите предел («ulimit -n» в оболочке, из которой запускается программа) и повторите</source>
        <translation>Reader %1 was not opened: the program ran out of file descriptors (the limit is %2 open files); raise the limit (&quot;ulimit -n&quot; in the shell the program is started from) and try again</translation>
    </message>
</context>
<context>
    <name>EventLogFile</name>
    <message>
        <source>папка %1 не создана</source>
        <translation>the folder %1 was not created</translation>
    </message>
    <message>
        <source>старый журнал %1 не переименован</source>
        <translation>the old log %1 was not renamed</translation>
    </message>
</context>
<context>
    <name>HelpCommands</name>
    <message>
        <source>index.html</source>
        <comment>the help page in the window&apos;s language</comment>
        <translation>index.en.html</translation>
    </message>
    <message>
        <source>Справка не найдена: нет файла справки %1 или %2</source>
        <translation>Help not found: there is no help file %1 or %2</translation>
    </message>
    <message>
        <source>Не удалось открыть справку %1</source>
        <translation>Could not open the help %1</translation>
    </message>
    <message>
        <source>Изменения в версиях
<byte value="xd"/>Версия 1.14:  Адрес MODBUS в HEX. В файле CR.ini сохраняется положение окна и галочка на чтение карт.</source>
        <translation>Changes in versions
<byte value="xd"/>Version 1.14:  MODBUS address in HEX. CR.ini keeps the window&apos;s place and the read-cards tick.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Ис&amp;тория считывателя…</source>
        <translation>Reader &amp;history…</translation>
    </message>
    <message>
        <source>Записывать о&amp;бмен…</source>
        <translation>&amp;Record the exchange…</translation>
    </message>
    <message>
        <source>Запись карт отменена: таблица карт в считывателе не изменена</source>
        <translation>Writing the cards cancelled: the card table in the reader is unchanged</translation>
    </message>
    <message>
        <source>Lectorio Config</source>
        <translation>Lectorio Config</translation>
    </message>
    <message>
        <source>Чтение карт...</source>
        <translation>Reading cards...</translation>
    </message>
    <message>
        <source>Запись карт: блок %v из %m</source>
        <translation>Writing cards: block %v of %m</translation>
    </message>
    <message>
        <source>&amp;Открыть CardList.txt</source>
        <translation>&amp;Open CardList.txt</translation>
    </message>
    <message>
        <source>О&amp;ткрыть...</source>
        <translation>O&amp;pen...</translation>
    </message>
    <message>
        <source>&amp;Сохранить в CardList.txt</source>
        <translation>&amp;Save to CardList.txt</translation>
    </message>
    <message>
        <source>Со&amp;хранить...</source>
        <translation>Sa&amp;ve...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Изменения</source>
        <translation>&amp;Changes</translation>
    </message>
    <message>
        <source>&amp;Записать и проверить</source>
        <translation>&amp;Write and verify</translation>
    </message>
    <message>
        <source>С&amp;равнить со считывателем</source>
        <translation>&amp;Compare with the reader</translation>
    </message>
    <message>
        <source>&amp;Проверить таблицу</source>
        <translation>C&amp;heck the table</translation>
    </message>
    <message>
        <source>&amp;Экспорт CSV...</source>
        <translation>&amp;Export CSV...</translation>
    </message>
    <message>
        <source>&amp;Импорт CSV...</source>
        <translation>&amp;Import CSV...</translation>
    </message>
    <message>
        <source>Карты</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>Удалить выбранную строку</source>
        <translation>Delete the selected row</translation>
    </message>
    <message>
        <source>Удалить из списка карт выбранную карту</source>
        <translation>Delete the selected card from the card list</translation>
    </message>
    <message>
        <source>Сохранить карты</source>
        <translation>Save cards</translation>
    </message>
    <message>
        <source>Сохранить список карт в считывателе (без фамилий)</source>
        <translation>Save the card list in the reader (without surnames)</translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>Добавить новые выбранные карты в список карт</source>
        <translation>Add the selected new cards to the card list</translation>
    </message>
    <message>
        <source>Список новых считанных карт</source>
        <translation>List of new cards read</translation>
    </message>
    <message>
        <source>Управление выходами для выбранной карты</source>
        <translation>Output control for the selected card</translation>
    </message>
    <message>
        <source>Управление выходами</source>
        <translation>Output control</translation>
    </message>
    <message>
        <source>Вых. 1</source>
        <translation>Out 1</translation>
    </message>
    <message>
        <source>0 - ничего</source>
        <translation>0 - nothing</translation>
    </message>
    <message>
        <source>1 - импульс</source>
        <translation>1 - pulse</translation>
    </message>
    <message>
        <source>2 - удерживать</source>
        <translation>2 - hold</translation>
    </message>
    <message>
        <source>Вых. 2</source>
        <translation>Out 2</translation>
    </message>
    <message>
        <source>Вых. 3</source>
        <translation>Out 3</translation>
    </message>
    <message>
        <source>1 - импульс </source>
        <translation>1 - pulse </translation>
    </message>
    <message>
        <source>Вых. 4</source>
        <translation>Out 4</translation>
    </message>
    <message>
        <source>Список карт</source>
        <translation>Card list</translation>
    </message>
    <message>
        <source>Считать карты</source>
        <translation>Read cards</translation>
    </message>
    <message>
        <source>Считать список карт из считывателя</source>
        <translation>Read the card list from the reader</translation>
    </message>
    <message>
        <source> Считать карты при включении</source>
        <translation> Read cards on connection</translation>
    </message>
    <message>
        <source>Удалить новые карты</source>
        <translation>Delete new cards</translation>
    </message>
    <message>
        <source>Выходы</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>№пп</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Фамилии</source>
        <translation>Surnames</translation>
    </message>
    <message>
        <source>4 3 2 1</source>
        <translation>4 3 2 1</translation>
    </message>
    <message>
        <source>Номера карт</source>
        <translation>Card numbers</translation>
    </message>
    <message>
        <source>Новые карты</source>
        <translation>New cards</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Режим работы</source>
        <translation>Operating mode</translation>
    </message>
    <message>
        <source>Режим работы считывателя</source>
        <translation>The reader&apos;s operating mode</translation>
    </message>
    <message>
        <source>Выдавать все карты</source>
        <translation>Issue every card</translation>
    </message>
    <message>
        <source>Выдавать только из списка</source>
        <translation>Issue listed cards only</translation>
    </message>
    <message>
        <source>RS485</source>
        <translation>RS485</translation>
    </message>
    <message>
        <source>Адрес и скорость для Modbus</source>
        <translation>Address and speed for Modbus</translation>
    </message>
    <message>
        <source>Адрес, Hex</source>
        <translation>Address, hex</translation>
    </message>
    <message>
        <source>F0</source>
        <translation>F0</translation>
    </message>
    <message>
        <source>Скорость, бит/с</source>
        <translation>Speed, bit/s</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Сохранить все настройки этой страницы в считывателе</source>
        <translation>Save every setting of this page in the reader</translation>
    </message>
    <message>
        <source>Журнал выполненных действий и сообщений об ошибках </source>
        <translation>Log of actions done and of error messages </translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Се&amp;рвис</source>
        <translation>&amp;Service</translation>
    </message>
    <message>
        <source>Журнал не записан в файл %1: %2</source>
        <translation>The log was not written to the file %1: %2</translation>
    </message>
    <message>
        <source>Экспорт &amp;в Excel...</source>
        <translation>Export to E&amp;xcel...</translation>
    </message>
    <message>
        <source>И&amp;мпорт из Excel...</source>
        <translation>Import from Exce&amp;l...</translation>
    </message>
    <message>
        <source>С&amp;читыватель</source>
        <translation>&amp;Reader</translation>
    </message>
    <message>
        <source>Настройки не отправлены: адрес оставлен для исправления</source>
        <translation>Settings not sent: the address is left to be corrected</translation>
    </message>
    <message>
        <source>Программа завершается по сигналу %1</source>
        <translation>The program is ending on signal %1</translation>
    </message>
    <message>
        <source>В&amp;ыдать карту…</source>
        <translation>&amp;Grant a card…</translation>
    </message>
    <message>
        <source>З&amp;абрать карту…</source>
        <translation>Re&amp;voke a card…</translation>
    </message>
    <message>
        <source>Имя…</source>
        <translation>Name…</translation>
    </message>
    <message>
        <source>&amp;Отчёт…</source>
        <translation>Re&amp;port…</translation>
    </message>
</context>
<context>
    <name>NewCardCapture</name>
    <message>
        <source>Карта уже есть в списке новых карт</source>
        <translation>The card is in the list of new cards already</translation>
    </message>
    <message>
        <source>Новая карта считана</source>
        <translation>New card read</translation>
    </message>
    <message>
        <source>Номер %1 уже есть в списке</source>
        <translation>Number %1 is in the list already</translation>
    </message>
    <message>
        <source>Карты не выделены</source>
        <translation>No cards selected</translation>
    </message>
    <message>
        <source>Копирование новых карт в список</source>
        <translation>Copying new cards into the list</translation>
    </message>
    <message>
        <source>Новые карты не выделены</source>
        <translation>No new cards selected</translation>
    </message>
    <message>
        <source>Карты удалены</source>
        <translation>Cards deleted</translation>
    </message>
    <message>
        <source>Список новых карт заполнен (%1): карта %2 не добавлена</source>
        <translation>The new-card list is full (%1): card %2 was not added</translation>
    </message>
    <message>
        <source>Считыватель сообщил номер карты «%1»: это не номер карты (целое от 0 до 18446744073709551615); карта не взята</source>
        <translation>The reader reported the card number &quot;%1&quot;: that is no card number (a whole number from 0 to 18446744073709551615); no card taken</translation>
    </message>
</context>
<context>
    <name>PollAnswerWatch</name>
    <message>
        <source>Считыватель не отвечает</source>
        <translation>The reader does not answer</translation>
    </message>
    <message>
        <source>Считыватель снова отвечает</source>
        <translation>The reader answers again</translation>
    </message>
</context>
<context>
    <name>ReaderBridge</name>
    <message>
        <source>Драйвер устройств VX не установлен.</source>
        <translation>The VX device driver is not installed.</translation>
    </message>
    <message>
        <source>Библиотека %1 не загружена. Искали: %2</source>
        <translation>The library %1 was not loaded. Looked in: %2</translation>
    </message>
</context>
<context>
    <name>ReaderNameDialog</name>
    <message>
        <source>Имя считывателя %1</source>
        <translation>Name of reader %1</translation>
    </message>
    <message>
        <source>Имя:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Место:</source>
        <translation>Place:</translation>
    </message>
    <message>
        <source>Выход %1:</source>
        <translation>Output %1:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ReaderNames</name>
    <message>
        <source>Файл имён считывателей %1 не прочитан: %2. Он оставлен как есть; имена не сохраняются, пока он не исправлен или не убран.</source>
        <translation>The readers&apos; names file %1 was not read: %2. It is left as it is; no names are saved until it is mended or moved away.</translation>
    </message>
    <message>
        <source>это не файл имён считывателей</source>
        <translation>it is no readers&apos; names file</translation>
    </message>
    <message>
        <source>длиннее %1 знаков</source>
        <translation>longer than %1 characters</translation>
    </message>
    <message>
        <source>в нём управляющий знак (перевод строки, табуляция и подобные)</source>
        <translation>it holds a control character (a line break, a tab or the like)</translation>
    </message>
    <message>
        <source>ошибка JSON на знаке %1: %2</source>
        <translation>JSON error at character %1: %2</translation>
    </message>
    <message>
        <source>запись считывателя «%1» не читается</source>
        <translation>the entry of reader &quot;%1&quot; cannot be read</translation>
    </message>
    <message>
        <source>файл не прочитан</source>
        <translation>the file was not read</translation>
    </message>
    <message>
        <source>Имена считывателей не сохранены в %1: %2</source>
        <translation>The readers&apos; names were not saved in %1: %2</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Место</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>%1 не принято: %2</source>
        <translation>%1 not taken: %2</translation>
    </message>
    <message>
        <source>Название выхода %1 не принято: %2</source>
        <translation>Label of output %1 not taken: %2</translation>
    </message>
</context>
<context>
    <name>ReaderSession</name>
    <message>
        <source>Вернуть снимок</source>
        <translation>Write a snapshot back</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Записать и проверить</source>
        <translation>Write and verify</translation>
    </message>
    <message>
        <source>Сохранить карты</source>
        <translation>Save cards</translation>
    </message>
    <message>
        <source>Выдать карту</source>
        <translation>Grant a card</translation>
    </message>
    <message>
        <source>Забрать карту</source>
        <translation>Revoke a card</translation>
    </message>
</context>
<context>
    <name>ReaderSettings</name>
    <message>
        <source>Чтение DevMode</source>
        <translation>Reading DevMode</translation>
    </message>
    <message>
        <source>Чтение ModBusAddr</source>
        <translation>Reading ModBusAddr</translation>
    </message>
    <message>
        <source>Чтение ModBusSpeed</source>
        <translation>Reading ModBusSpeed</translation>
    </message>
    <message>
        <source>Запись DevMode</source>
        <translation>Writing DevMode</translation>
    </message>
    <message>
        <source>Запись ModBusAddr</source>
        <translation>Writing ModBusAddr</translation>
    </message>
    <message>
        <source>Запись ModBusSpeed</source>
        <translation>Writing ModBusSpeed</translation>
    </message>
    <message>
        <source>Запись SaveConfig</source>
        <translation>Writing SaveConfig</translation>
    </message>
    <message>
        <source>%1: считыватель отказал (ERROR=%2)</source>
        <translation>%1: the reader refused (ERROR=%2)</translation>
    </message>
    <message>
        <source>%1: ответ считывателя не число: «%2»</source>
        <translation>%1: the reader&apos;s answer is not a number: &quot;%2&quot;</translation>
    </message>
    <message>
        <source>DevMode: считыватель сообщил режим %1, а режимы считывателя — 0 и 1</source>
        <translation>DevMode: the reader reported mode %1, while a reader&apos;s modes are 0 and 1</translation>
    </message>
    <message>
        <source>ModBusAddr: считыватель сообщил адрес «%1», а не одну или две шестнадцатеричные цифры</source>
        <translation>ModBusAddr: the reader reported the address &quot;%1&quot;, not one or two hexadecimal digits</translation>
    </message>
    <message>
        <source>ModBusSpeed: считыватель сообщил скорость %1, а скорости считывателя — %2</source>
        <translation>ModBusSpeed: the reader reported the speed %1, while a reader&apos;s speeds are %2</translation>
    </message>
    <message>
        <source>ModBusSpeed: скорость %1 не из обычных пунктов списка; она показана, пока подключён этот считыватель</source>
        <translation>ModBusSpeed: the speed %1 is not one of the usual items; it is shown while this reader is connected</translation>
    </message>
</context>
<context>
    <name>ReaderHistoryDialog</name>
    <message>
        <source>История считывателя</source>
        <translation>Reader history</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Причина</source>
        <translation>Cause</translation>
    </message>
    <message>
        <source>Карт</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>Отпечаток</source>
        <translation>Fingerprint</translation>
    </message>
    <message>
        <source>Что изменила следующая запись</source>
        <translation>What the next write changed</translation>
    </message>
    <message>
        <source>Вернуть</source>
        <translation>Write back</translation>
    </message>
    <message>
        <source>Записать выбранный снимок в считыватель: настройки, затем таблицу карт, с проверкой</source>
        <translation>Write the chosen snapshot to the reader: the settings, then the card table, verified</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Показать таблицу карт выбранного снимка в таблице окна</source>
        <translation>Show the chosen snapshot&apos;s card table in the window&apos;s grid</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Считыватель %1: снимков нет. Снимок делается перед каждой записью в считыватель.</source>
        <translation>Reader %1: no snapshots. A snapshot is made before every write to the reader.</translation>
    </message>
    <message>
        <source>Считыватель %1: снимков %2, новые сверху. Снимок хранит то, что было в считывателе перед записью.</source>
        <translation>Reader %1: %2 snapshots, newest at the top. A snapshot holds what the reader held before a write.</translation>
    </message>
    <message>
        <source>не сравнить: считыватель не ответил</source>
        <translation>not compared: the reader did not answer</translation>
    </message>
</context>
<context>
    <name>ReaderHistory</name>
    <message>
        <source>режим</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>адрес</source>
        <translation>address</translation>
    </message>
    <message>
        <source>скорость</source>
        <translation>speed</translation>
    </message>
    <message>
        <source>добавлено %1, удалено %2, с другими выходами %3</source>
        <translation>added %1, removed %2, other outputs %3</translation>
    </message>
    <message>
        <source>Снимок не возвращён: %1</source>
        <translation>The snapshot was not written back: %1</translation>
    </message>
    <message>
        <source>у карты %1 в снимке выходы %2, а такие запись не передаёт</source>
        <translation>the outputs of card %1 in the snapshot are %2, which no write sends</translation>
    </message>
    <message>
        <source>в снимке нет карт, а пустую таблицу считыватель не примет</source>
        <translation>the snapshot holds no cards, and a reader takes no empty table</translation>
    </message>
    <message>
        <source>считыватель не подтвердил настройки; таблица не записана</source>
        <translation>the reader did not confirm the settings; the table was not written</translation>
    </message>
    <message>
        <source>таблица карт не записана или не сверена</source>
        <translation>the card table was not written or not verified</translation>
    </message>
</context>
<context>
    <name>ReaderSnapshot</name>
    <message>
        <source>Снимок считывателя не сделан: %1</source>
        <translation>No snapshot of the reader was made: %1</translation>
    </message>
    <message>
        <source>Таблица считывателя не прочитана: %1</source>
        <translation>The reader&apos;s table was not read: %1</translation>
    </message>
    <message>
        <source>Снимок %1 сохранён, но в git не записан: %2</source>
        <translation>The snapshot %1 was saved but not committed to git: %2</translation>
    </message>
    <message>
        <source>считыватель не подключён</source>
        <translation>no reader is connected</translation>
    </message>
    <message>
        <source>считыватель не прислал таблицу карт</source>
        <translation>the reader did not send its card table</translation>
    </message>
    <message>
        <source>считыватель не ответил на запрос настроек</source>
        <translation>the reader did not answer the settings queries</translation>
    </message>
    <message>
        <source>папка %1 не создана</source>
        <translation>the folder %1 was not created</translation>
    </message>
</context>
<context>
    <name>ServiceCommands</name>
    <message>
        <source>Запись обмена прервалась: %1</source>
        <translation>Recording the exchange stopped: %1</translation>
    </message>
    <message>
        <source>Запись обмена закончена: %1</source>
        <translation>Recording the exchange ended: %1</translation>
    </message>
    <message>
        <source>Не удалось начать запись обмена в файл %1: %2</source>
        <translation>Could not start recording the exchange in the file %1: %2</translation>
    </message>
    <message>
        <source>Обмен со считывателем записывается в файл %1</source>
        <translation>The exchange with the reader is being recorded in the file %1</translation>
    </message>
    <message>
        <source>Экспорт списка карт в CSV</source>
        <translation>Export the card list to CSV</translation>
    </message>
    <message>
        <source>Импорт списка карт из CSV</source>
        <translation>Import the card list from CSV</translation>
    </message>
    <message>
        <source>Экспорт списка карт в Excel</source>
        <translation>Export the card list to Excel</translation>
    </message>
    <message>
        <source>Импорт списка карт из Excel</source>
        <translation>Import a card list from Excel</translation>
    </message>
    <message>
        <source>Файл %1 уже существует. Заменить его?</source>
        <translation>File %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>Отчёт о считывателе</source>
        <translation>Reader report</translation>
    </message>
    <message>
        <source>Документ PDF (*.pdf);;Страница HTML (*.html *.htm)</source>
        <translation>PDF document (*.pdf);;HTML page (*.html *.htm)</translation>
    </message>
    <message>
        <source>Отчёт.pdf</source>
        <translation>Report.pdf</translation>
    </message>
    <message>
        <source>Отчёт не сохранён: файл отчёта — .pdf или .html, не %1</source>
        <translation>Report not saved: the report file is .pdf or .html, not %1</translation>
    </message>
    <message>
        <source>Отчёт не сохранён: %1</source>
        <translation>Report not saved: %1</translation>
    </message>
    <message>
        <source>Отчёт сохранён: %1</source>
        <translation>Report saved: %1</translation>
    </message>
</context>
<context>
    <name>SettingsControls</name>
    <message>
        <source>Режим %1</source>
        <translation>Mode %1</translation>
    </message>
    <message>
        <source>Адрес «%1» — не шестнадцатеричное число из одной или двух цифр.</source>
        <translation>The address &quot;%1&quot; is not a hexadecimal number of one or two digits.</translation>
    </message>
    <message>
        <source>Адрес %1 — широковещательный: его слышат все станции линии, и ни одна не отвечает.</source>
        <translation>The address %1 is the broadcast address: every station on the line hears it, and none answers.</translation>
    </message>
    <message>
        <source>Адрес %1 зарезервирован (F8–FF).</source>
        <translation>The address %1 is reserved (F8–FF).</translation>
    </message>
    <message>
        <source>Из «%1» считыватель получит только «%2».</source>
        <translation>Of &quot;%1&quot; the reader gets only &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Адрес станции Modbus — от 01 до F7. Отправить настройки с этим адресом?</source>
        <translation>A Modbus station address is 01 to F7. Send the settings with this address?</translation>
    </message>
</context>
<context>
    <name>StartupAnswer</name>
    <message>
        <source>Использование: reader-config [--help | --version]
Окно настройки считывателя карт: его настройки, новые карты, таблица карт, запись в считыватель
и чтение из него, файлы списка карт, CSV и Excel. Без параметров открывает окно (нужен дисплей);
F1 в окне открывает справку, man reader-config рассказывает больше.
То же из командной строки и сценариев, без дисплея: reader-cli --help.

  -h, --help   эта справка
  --version    версия программы (%1)
</source>
        <translation>Usage: reader-config [--help | --version]
The window that configures a card reader: its settings, new cards, the card table, writing it to
the reader and reading it back, card list files, CSV and Excel. Without options it opens the window
(a display is needed); F1 in the window opens the help, man reader-config tells more.
The same from the command line and scripts, with no display: reader-cli --help.

  -h, --help   this help
  --version    the program&apos;s version (%1)
</translation>
    </message>
</context>
<context>
    <name>UserPrompts</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>это не обычный файл</source>
        <translation>this is not a regular file</translation>
    </message>
    <message>
        <source>файл больше %1</source>
        <translation>the file is larger than %1</translation>
    </message>
    <message>
        <source>файл прочитан не полностью</source>
        <translation>the file was read in part</translation>
    </message>
    <message>
        <source>записано байт: %1 из %2</source>
        <translation>bytes written: %1 of %2</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>ссылка ведёт на несуществующий файл</source>
        <translation>the link leads to a file that does not exist</translation>
    </message>
    <message>
        <source>это ссылка, а не файл</source>
        <translation>it is a link, not a file</translation>
    </message>
    <message>
        <source>файл уже существует</source>
        <translation>the file already exists</translation>
    </message>
    <message>
        <source>другая программа записывала этот файл в то же время</source>
        <translation>another program was writing this file at the same time</translation>
    </message>
</context>
<context>
    <name>WindowState</name>
    <message>
        <source>Файл %1 не прочитан (%2): окно открыто с начальными размерами</source>
        <translation>File %1 was not read (%2): the window opened at its initial size</translation>
    </message>
</context>
<context>
    <name>ReaderHistoryView</name>
    <message>
        <source>Вернуть в считыватель снимок от %1 (%2, карт: %3, отпечаток %4)?
Настройки и таблица карт считывателя будут заменены; то, что в нём сейчас, сохранится снимком.</source>
        <translation>Write the snapshot of %1 (%2, cards: %3, fingerprint %4) back to the reader?
The reader&apos;s settings and card table will be replaced; what it holds now is kept as a snapshot.</translation>
    </message>
    <message>
        <source>Возврат снимка отменён: считыватель не изменён</source>
        <translation>Writing the snapshot back cancelled: the reader is unchanged</translation>
    </message>
    <message>
        <source>Возврат снимка от %1</source>
        <translation>Writing back the snapshot of %1</translation>
    </message>
    <message>
        <source>Снимок возвращён: считыватель уже хранил его</source>
        <translation>Snapshot written back: the reader held it already</translation>
    </message>
    <message>
        <source>Снимок возвращён: %1</source>
        <translation>Snapshot written back: %1</translation>
    </message>
    <message>
        <source>Открыт снимок от %1: карт %2, отпечаток %3</source>
        <translation>Opened the snapshot of %1: %2 cards, fingerprint %3</translation>
    </message>
    <message>
        <source>Отпечаток таблицы карт: %1</source>
        <translation>Card table fingerprint: %1</translation>
    </message>
    <message>
        <source>Снимок считывателя перед записью не сделан: %1.
Записать без снимка?</source>
        <translation>No snapshot of the reader was made before the write: %1.
Write without a snapshot?</translation>
    </message>
    <message>
        <source>Запись отменена: считыватель не изменён</source>
        <translation>Write cancelled: the reader is unchanged</translation>
    </message>
</context>
<context>
    <name>CardChange</name>
    <message>
        <source>номер карты «%1» не читается как число</source>
        <translation>the card number &quot;%1&quot; does not read as a number</translation>
    </message>
    <message>
        <source>номер карты «%1» записан не десятичными цифрами (читается как %2)</source>
        <translation>the card number &quot;%1&quot; is not written in decimal digits (it reads as %2)</translation>
    </message>
    <message>
        <source>номер карты 0 означает «нет карты»</source>
        <translation>the card number 0 means &quot;no card&quot;</translation>
    </message>
    <message>
        <source>код выходов «%1» не годится: четыре цифры 0, 1 или 2 (выходы 4 3 2 1)</source>
        <translation>the outputs code &quot;%1&quot; is none: four digits 0, 1 or 2 (outputs 4 3 2 1)</translation>
    </message>
    <message>
        <source>карта %1 стоит в таблице считывателя не один раз; таблицу надо записать целиком</source>
        <translation>the card %1 stands in the reader&apos;s table more than once; the table must be written whole</translation>
    </message>
    <message>
        <source>в считывателе уже %1 карт, больше он не примет</source>
        <translation>the reader holds %1 cards already and takes no more</translation>
    </message>
    <message>
        <source>карта %1 — последняя в считывателе, а пустую таблицу считыватель не примет; карта осталась</source>
        <translation>the card %1 is the reader&apos;s last, and a reader takes no empty table; the card stays</translation>
    </message>
    <message>
        <source>считыватель прислал %1 байт таблицы, а взято %2 карт; запись потеряла бы остальные</source>
        <translation>the reader sent %1 bytes of its table, and %2 cards were taken; a write would lose the others</translation>
    </message>
    <message>
        <source>у карты %1 в считывателе выходы %2, а такие запись не передаёт</source>
        <translation>the card %1 has the outputs %2 in the reader, which no write sends</translation>
    </message>
    <message>
        <source>другие карты считывателя легли бы в другом порядке; таблицу надо записать целиком</source>
        <translation>the reader&apos;s other cards would come to stand in another order; the table must be written whole</translation>
    </message>
    <message>
        <source>снимок считывателя не сделан, ничего не отправлено</source>
        <translation>no snapshot of the reader was made; nothing was sent</translation>
    </message>
    <message>
        <source>таблица карт не записана или не сверена</source>
        <translation>the card table was not written or not verified</translation>
    </message>
    <message>
        <source>Карта %1 выдана, выходы %2</source>
        <translation>Card %1 granted, outputs %2</translation>
    </message>
    <message>
        <source>Карта %1: выходы %2 → %3</source>
        <translation>Card %1: outputs %2 → %3</translation>
    </message>
    <message>
        <source>Карта %1 забрана</source>
        <translation>Card %1 revoked</translation>
    </message>
    <message>
        <source>Карта %1 уже есть в считывателе с выходами %2: ничего не отправлено</source>
        <translation>Card %1 is in the reader already with the outputs %2: nothing was sent</translation>
    </message>
    <message>
        <source>Карты %1 в считывателе нет: ничего не отправлено</source>
        <translation>Card %1 is not in the reader: nothing was sent</translation>
    </message>
    <message>
        <source>Карта %1 не изменена: %2</source>
        <translation>Card %1 not changed: %2</translation>
    </message>
</context>
<context>
    <name>CardChangeDialog</name>
    <message>
        <source>Выдать карту</source>
        <translation>Grant a card</translation>
    </message>
    <message>
        <source>Забрать карту</source>
        <translation>Revoke a card</translation>
    </message>
    <message>
        <source>Номер карты:</source>
        <translation>Card number:</translation>
    </message>
    <message>
        <source>Выходы 4 3 2 1: 0 — ничего, 1 — импульс, 2 — удержание</source>
        <translation>Outputs 4 3 2 1: 0 nothing, 1 pulse, 2 hold</translation>
    </message>
    <message>
        <source>Выходы (4 3 2 1):</source>
        <translation>Outputs (4 3 2 1):</translation>
    </message>
    <message>
        <source>Карта записывается в считыватель, остальные его карты остаются как были. Фамилия в считывателе не хранится.</source>
        <translation>The card is written to the reader; its other cards stay as they were. The reader keeps no surname.</translation>
    </message>
    <message>
        <source>Карта удаляется из считывателя, остальные его карты остаются как были.</source>
        <translation>The card is taken off the reader; its other cards stay as they were.</translation>
    </message>
    <message>
        <source>Выдать</source>
        <translation>Grant</translation>
    </message>
    <message>
        <source>Забрать</source>
        <translation>Revoke</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VerifyRecord</name>
    <message>
        <source>папка %1 не создана</source>
        <translation>the folder %1 was not created</translation>
    </message>
</context>
<context>
    <name>SiteReport</name>
    <message>
        <source>нет ответа</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>0 — выдавать все карты</source>
        <translation>0 — every card</translation>
    </message>
    <message>
        <source>1 — выдавать только из списка</source>
        <translation>1 — only listed cards</translation>
    </message>
    <message>
        <source>%1 бит/с</source>
        <translation>%1 bit/s</translation>
    </message>
    <message>
        <source>не проверялся</source>
        <translation>never verified</translation>
    </message>
    <message>
        <source>совпало, %1</source>
        <translation>matched, %1</translation>
    </message>
    <message>
        <source>не совпало, %1</source>
        <translation>did not match, %1</translation>
    </message>
    <message>
        <source> (проверялась таблица %1, не нынешняя)</source>
        <translation> (table %1 was verified, not the present one)</translation>
    </message>
    <message>
        <source>импульс</source>
        <translation>pulse</translation>
    </message>
    <message>
        <source>удерживать</source>
        <translation>hold</translation>
    </message>
    <message>
        <source>Считыватель %1</source>
        <translation>Reader %1</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Место</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Режим работы</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Адрес Modbus, Hex</source>
        <translation>Modbus address, hex</translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Карт в таблице</source>
        <translation>Cards in the table</translation>
    </message>
    <message>
        <source>таблица не прочитана</source>
        <translation>table not read</translation>
    </message>
    <message>
        <source>Отпечаток таблицы</source>
        <translation>Table fingerprint</translation>
    </message>
    <message>
        <source>Последняя проверка</source>
        <translation>Last verify</translation>
    </message>
    <message>
        <source>Таблица карт не прочитана: %1</source>
        <translation>The card table was not read: %1</translation>
    </message>
    <message>
        <source>В таблице нет карт.</source>
        <translation>The table holds no cards.</translation>
    </message>
    <message>
        <source>Таблица карт</source>
        <translation>Card table</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Номер карты</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Surname</translation>
    </message>
    <message>
        <source>Выход %1</source>
        <translation>Output %1</translation>
    </message>
    <message>
        <source>Сводка объекта</source>
        <translation>Site summary</translation>
    </message>
    <message>
        <source>Отчёт составлен %1; считывателей: %2.</source>
        <translation>Report made %1; readers: %2.</translation>
    </message>
    <message>
        <source>Все считыватели</source>
        <translation>All readers</translation>
    </message>
    <message>
        <source>Линия RS485 не указана</source>
        <translation>RS485 line not given</translation>
    </message>
    <message>
        <source>Линия RS485 %1</source>
        <translation>RS485 line %1</translation>
    </message>
    <message>
        <source>Считыватель</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Карт</source>
        <translation>Cards</translation>
    </message>
    <message>
        <source>Отпечаток</source>
        <translation>Fingerprint</translation>
    </message>
    <message>
        <source>Отчёт о пусконаладке</source>
        <translation>Commissioning report</translation>
    </message>
    <message>
        <source>отчёт пишется в файл .pdf или .html</source>
        <translation>a report is written to a .pdf or .html file</translation>
    </message>
</context>
</TS>
