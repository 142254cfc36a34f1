#include "userprompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

class DialogPrompts final : public UserPrompts
{
public:
    void ErrorBox(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::critical(parent, title, text);
    }
    void InformationBox(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::information(parent, title, text);
    }
    bool YesNoQuestion(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QCoreApplication::translate("UserPrompts", "Да"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QCoreApplication::translate("UserPrompts", "Нет"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    QString OpenFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &proposedName) override
    {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is accepted here; the caller says when the file is missing.
        dialog.setFileMode(QFileDialog::AnyFile);
        return ChosenFile(dialog, proposedName);
    }
    QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &proposedName) override
    {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An existing file is replaced without a question, as it always was.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return ChosenFile(dialog, proposedName);
    }

private:
    static QString ChosenFile(QFileDialog &dialog, const QString &proposedName)
    {
        dialog.selectFile(proposedName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
};

DialogPrompts dialogPrompts;
UserPrompts *installed = nullptr;

} // namespace

UserPrompts::SaveChanges UserPrompts::AskSaveChanges(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *save = box.addButton(QCoreApplication::translate("UserPrompts", "Сохранить"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QCoreApplication::translate("UserPrompts", "Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("UserPrompts", "Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChanges::Save;
    if (box.clickedButton() == discard)
        return SaveChanges::Discard;
    return SaveChanges::Cancel;
}

bool UserPrompts::ConfirmReplace(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *replace = box.addButton(QCoreApplication::translate("UserPrompts", "Заменить"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("UserPrompts", "Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

UserPrompts &UserPrompts::Current()
{
    return installed ? *installed : dialogPrompts;
}

UserPrompts *UserPrompts::Install(UserPrompts *prompts)
{
    return std::exchange(installed, prompts);
}
