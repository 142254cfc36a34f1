/*
 * Puts the program's questions and file choices to the user through modal Qt dialogs, behind an
 * interface whose implementation can be swapped. Callers go through Current, which gives the
 * installed prompts or else the static dialogPrompts. Questions with their own captions all pass
 * through Ask, which reports the answer as a position in the button list. Each caller names those
 * positions with a local enum, so the enum and the list must keep the same order.
 */
#include "app/userprompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// A question with the buttons given, in their order; the index of the one
// clicked, or of the escape button when the box was closed another way.
int Ask(QWidget *parent, const QString &title, const QString &text,
        const QList<std::pair<QString, QMessageBox::ButtonRole>> &buttons, int defaultButton, int escapeButton)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> added;
    for (const auto &[caption, role] : buttons)
        added << box.addButton(caption, role);
    // Both numbers index the list of buttons given, so they must lie within it; an empty list has
    // no valid default.
    box.setDefaultButton(added[defaultButton]);
    box.setEscapeButton(added[escapeButton]);
    box.exec();
    // With no button clicked, the cast gives null and indexOf gives -1, which the next line turns
    // into the escape button's index.
    const qsizetype clicked = added.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return clicked >= 0 ? int(clicked) : escapeButton;
}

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
        enum { Yes, No };
        // "Нет" is both default and escape, so Enter pressed at once or a closed box never counts
        // as consent.
        return Ask(parent, title, text,
                   {{QCoreApplication::translate("UserPrompts", "Да"), QMessageBox::YesRole},
                    {QCoreApplication::translate("UserPrompts", "Нет"), QMessageBox::NoRole}},
                   No, No)
            == Yes;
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
        // The proposed name is only preselected; the user may pick or type another.
        dialog.selectFile(proposedName);
        // value(0) gives an empty string even for an empty list, so the caller sees the same
        // result as for a cancel.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
};

DialogPrompts dialogPrompts;
// Not owned: whoever installs prompts must keep them alive until they are replaced.
UserPrompts *installed = nullptr;

} // namespace

UserPrompts::SaveChanges UserPrompts::AskSaveChanges(QWidget *parent, const QString &title, const QString &text)
{
    enum { Save, Discard, Cancel };
    // Enter saves, while Escape or closing the box cancels, so the changes are dropped only by an
    // explicit click.
    switch (Ask(parent, title, text,
                {{QCoreApplication::translate("UserPrompts", "Сохранить"), QMessageBox::AcceptRole},
                 {QCoreApplication::translate("UserPrompts", "Не сохранять"), QMessageBox::DestructiveRole},
                 {QCoreApplication::translate("UserPrompts", "Отмена"), QMessageBox::RejectRole}},
                Save, Cancel)) {
    case Save:
        return SaveChanges::Save;
    case Discard:
        return SaveChanges::Discard;
    default:
        return SaveChanges::Cancel;
    }
}

bool UserPrompts::ConfirmReplace(QWidget *parent, const QString &title, const QString &text)
{
    enum { Replace, Cancel };
    // Cancel is both default and escape here, so replacing takes a deliberate choice.
    return Ask(parent, title, text,
               {{QCoreApplication::translate("UserPrompts", "Заменить"), QMessageBox::AcceptRole},
                {QCoreApplication::translate("UserPrompts", "Отмена"), QMessageBox::RejectRole}},
               Cancel, Cancel)
        == Replace;
}

UserPrompts &UserPrompts::Current()
{
    return installed ? *installed : dialogPrompts;
}

UserPrompts *UserPrompts::Install(UserPrompts *prompts)
{
    return std::exchange(installed, prompts);
}
