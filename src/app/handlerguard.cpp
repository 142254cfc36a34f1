/*
 * Runs event handlers so that a thrown exception ends in an error box instead of reaching Qt's
 * event loop.
 */
#include "app/handlerguard.h"

#include "app/userprompts.h"

#include <exception>

QString ApplicationTitle()
{
    return QStringLiteral("Lectorio Config");
}

// Only a last character that sorts above '.' gets the stop, such as a letter or digit; "!" and an
// empty message stay as they are.
QString ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void RunHandler(QWidget *parent, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        // An error of unknown kind carries no text; it is still reported.
    }
    UserPrompts::Current().ErrorBox(parent, ApplicationTitle(), ErrorBoxText(message));
}
