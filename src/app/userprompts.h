#pragma once

#include <QString>

class QWidget;

// The modal dialogs the tool shows. Tests install their own answers, so no
// test ever waits in a modal loop.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;
    virtual void ErrorBox(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void InformationBox(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with the buttons "Да" and "Нет" ("Нет" the default): true for "Да".
    virtual bool YesNoQuestion(QWidget *parent, const QString &title, const QString &text) = 0;
    // The chosen path, or the empty text when the user cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &proposedName) = 0;
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &proposedName) = 0;

    // The answers to "save the changes first?".
    enum class SaveChanges { Save, Discard, Cancel };
    // Asks with the buttons "Сохранить", "Не сохранять" and "Отмена" (also
    // Escape and the close box). The real message box unless overridden.
    virtual SaveChanges AskSaveChanges(QWidget *parent, const QString &title, const QString &text);
    // Asks with the buttons "Заменить" and "Отмена"; true to replace. The
    // real message box unless overridden.
    virtual bool ConfirmReplace(QWidget *parent, const QString &title, const QString &text);

    // The prompts in use; the real dialogs unless a test replaced them.
    static UserPrompts &Current();
    // Replaces the prompts in use (null restores the real dialogs) and
    // returns the ones installed before, so that they can be put back.
    static UserPrompts *Install(UserPrompts *prompts);
};
