#pragma once

#include "files/readernames.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

// "Сервис > Считыватель > Имя…": the name, place and output labels that
// this PC keeps of the reader shown. OK saves them (the whole file, as every
// save); a text that is refused, or a file that cannot be written, is said in
// the dialog, which stays open with what was typed.
class ReaderNameDialog : public QDialog
{
    Q_OBJECT
public:
    ReaderNameDialog(const QString &namesFile, const QString &serial, const readernames::ReaderName &name,
                     QWidget *parent = nullptr);

    // What was saved, once accepted.
    readernames::ReaderName saved() const { return m_saved; }

    void accept() override;

private:
    readernames::ReaderName Typed() const;

    QString m_namesFile;
    QString m_serial;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_place = nullptr;
    std::array<QLineEdit *, readernames::OutputCount> m_outputs{};
    QLabel *m_problem = nullptr;
    readernames::ReaderName m_saved;
};
