#pragma once

#include "reader/readersession.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Сервис > Выдать карту…" and "Забрать карту…": the card number (and for a
// grant its outputs code) typed, checked by the rules of the card table when
// the button is pressed; a text those rules would read as another card or
// code is named in the dialog, which stays open. A change that passes is
// handed on (changeChosen) and the dialog closes. Shown window-modal without
// blocking, as the window's other dialogs.
class CardChangeDialog : public QDialog
{
    Q_OBJECT
public:
    CardChangeDialog(jobs::CardChange::Kind kind, QWidget *parent);

    // The window's one dialog of that kind, made the first time, emptied and shown.
    static CardChangeDialog *ShowIn(QWidget *window, jobs::CardChange::Kind kind);

signals:
    void changeChosen(const jobs::CardChange &change);

private:
    void Choose();

    jobs::CardChange::Kind m_kind;
    QLineEdit *m_number;
    QLineEdit *m_outputs = nullptr;
    QLabel *m_problem;
    QPushButton *m_ok;
};
