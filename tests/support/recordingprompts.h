#pragma once

#include "app/userprompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Answers the tool's dialogs without a modal loop and records what was shown.
// Installed for its lifetime; the prompts installed before come back after.
class RecordingPrompts final : public UserPrompts
{
public:
    struct Box
    {
        QString kind; // "error", "information" or "question"
        QString title;
        QString text;
    };

    RecordingPrompts() : m_previous(UserPrompts::Install(this)) {}
    ~RecordingPrompts() override { UserPrompts::Install(m_previous); }

    QList<Box> boxes;
    // What the next file dialogs answer: a path, or empty for a cancel.
    QString openAnswer;
    QString saveAnswer;
    // What the next questions answer: true for "Да".
    bool questionAnswer = false;
    // Runs as a question is asked, to see what had happened by then.
    std::function<void()> onQuestion;
    QStringList dialogs; // "open|title|filter|proposed" per file dialog shown
    // The questions asked ("save|text" or "replace|text"), and their answers.
    // With realQuestions the real message boxes come up, for a test that
    // answers them with the mouse or the keyboard.
    QStringList questions;
    SaveChanges saveChangesAnswer = SaveChanges::Discard;
    bool replaceAnswer = true;
    bool realQuestions = false;

    SaveChanges AskSaveChanges(QWidget *parent, const QString &title, const QString &text) override
    {
        questions << QStringLiteral("save|") + text;
        return realQuestions ? UserPrompts::AskSaveChanges(parent, title, text) : saveChangesAnswer;
    }
    bool ConfirmReplace(QWidget *parent, const QString &title, const QString &text) override
    {
        questions << QStringLiteral("replace|") + text;
        return realQuestions ? UserPrompts::ConfirmReplace(parent, title, text) : replaceAnswer;
    }

    void ErrorBox(QWidget *, const QString &title, const QString &text) override
    {
        boxes.append({QStringLiteral("error"), title, text});
    }
    void InformationBox(QWidget *, const QString &title, const QString &text) override
    {
        boxes.append({QStringLiteral("information"), title, text});
    }
    bool YesNoQuestion(QWidget *, const QString &title, const QString &text) override
    {
        boxes.append({QStringLiteral("question"), title, text});
        if (onQuestion)
            onQuestion();
        return questionAnswer;
    }
    QString OpenFileName(QWidget *, const QString &title, const QString &filter,
                         const QString &proposedName) override
    {
        dialogs << QStringList{QStringLiteral("open"), title, filter, proposedName}.join(QLatin1Char('|'));
        return openAnswer;
    }
    QString SaveFileName(QWidget *, const QString &title, const QString &filter,
                         const QString &proposedName) override
    {
        dialogs << QStringList{QStringLiteral("save"), title, filter, proposedName}.join(QLatin1Char('|'));
        return saveAnswer;
    }

private:
    UserPrompts *m_previous;
};
