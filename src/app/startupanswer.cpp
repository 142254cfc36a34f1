/*
 * Turns the command line into at most one question, and that question into finished text, printing
 * nothing itself. Arguments it does not know are passed over without complaint, so the caller gets
 * no question for them.
 */
#include "app/startupanswer.h"

#include <QCoreApplication>

std::optional<StartupQuestion> StartupQuestionOf(const QStringList &arguments)
{
    // Index 0 holds the program's name and is never taken for an option; an empty list ends the
    // loop at once.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return StartupQuestion::Help;
        if (argument == QLatin1String("--version"))
            return StartupQuestion::Version;
    }
    return std::nullopt;
}

QString StartupAnswer(StartupQuestion question)
{
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(APP_VERSION_MAJOR)
                                .arg(APP_VERSION_MINOR)
                                .arg(APP_VERSION_PATCH)
                                .arg(APP_VERSION_TWEAK);
    if (question == StartupQuestion::Version)
        return QStringLiteral("reader-config ") + version + QLatin1Char('\n');
    // The version goes in after the translation, so a translated text must keep its %1. Any
    // question other than Version ends up here.
    return QCoreApplication::translate(
               "StartupAnswer",
               "Использование: reader-config [--help | --version]\n"
               "Окно настройки считывателя карт: его настройки, новые карты, таблица карт, запись в считыватель\n"
               "и чтение из него, файлы списка карт, CSV и Excel. Без параметров открывает окно (нужен дисплей);\n"
               "F1 в окне открывает справку, man reader-config рассказывает больше.\n"
               "То же из командной строки и сценариев, без дисплея: reader-cli --help.\n"
               "\n"
               "  -h, --help   эта справка\n"
               "  --version    версия программы (%1)\n")
        .arg(version);
}
