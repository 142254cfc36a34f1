#pragma once

#include <QString>

#include <functional>

class QWidget;

// The title of the application's error box.
QString ApplicationTitle();

// Runs one event handler. No exception may cross Qt's event loop, so an error
// that ends a handler (a reply that is not a number, a file that cannot be
// written) is shown here in the application's error box, and the loop goes
// on; whatever the handler had done before stays done.
void RunHandler(QWidget *parent, const std::function<void()> &handler);

// The message of the error box: the error's text followed by a full stop.
QString ErrorBoxText(const QString &message);
