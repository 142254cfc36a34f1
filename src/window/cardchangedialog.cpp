#include "window/cardchangedialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CardChangeDialog::CardChangeDialog(jobs::CardChange::Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_number(new QLineEdit(this))
    , m_problem(new QLabel(this))
    , m_ok(new QPushButton(this))
{
    const bool grant = kind == jobs::CardChange::Kind::Grant;
    setObjectName(grant ? QStringLiteral("GrantCardDialog") : QStringLiteral("RevokeCardDialog"));
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(grant ? tr("Выдать карту") : tr("Забрать карту"));
    auto *form = new QFormLayout;
    m_number->setObjectName(QStringLiteral("edCardNumber"));
    form->addRow(tr("Номер карты:"), m_number);
    if (grant) {
        m_outputs = new QLineEdit(this);
        m_outputs->setObjectName(QStringLiteral("edCardOutputs"));
        m_outputs->setMaxLength(4);
        m_outputs->setToolTip(tr("Выходы 4 3 2 1: 0 — ничего, 1 — импульс, 2 — удержание"));
        form->addRow(tr("Выходы (4 3 2 1):"), m_outputs);
    }
    auto *note = new QLabel(grant ? tr("Карта записывается в считыватель, остальные его карты остаются как были. "
                                       "Фамилия в считывателе не хранится.")
                                  : tr("Карта удаляется из считывателя, остальные его карты остаются как были."),
                            this);
    note->setWordWrap(true);
    m_problem->setObjectName(QStringLiteral("lbCardChangeProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    m_problem->hide();
    m_ok->setObjectName(QStringLiteral("btCardChange"));
    m_ok->setText(grant ? tr("Выдать") : tr("Забрать"));
    m_ok->setDefault(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    connect(m_ok, &QPushButton::clicked, this, &CardChangeDialog::Choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

CardChangeDialog *CardChangeDialog::ShowIn(QWidget *window, jobs::CardChange::Kind kind)
{
    const QString name = kind == jobs::CardChange::Kind::Grant ? QStringLiteral("GrantCardDialog")
                                                               : QStringLiteral("RevokeCardDialog");
    auto *dialog = window->findChild<CardChangeDialog *>(name, Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new CardChangeDialog(kind, window);
    dialog->m_number->clear();
    if (dialog->m_outputs)
        dialog->m_outputs->clear();
    dialog->m_problem->hide();
    dialog->open();
    dialog->m_number->setFocus();
    return dialog;
}

void CardChangeDialog::Choose()
{
    QString problem;
    const std::optional<jobs::CardChange> change = m_kind == jobs::CardChange::Kind::Grant
        ? jobs::GrantChange(m_number->text(), m_outputs->text(), &problem)
        : jobs::RevokeChange(m_number->text(), &problem);
    if (!change) {
        m_problem->setText(problem);
        m_problem->show();
        return;
    }
    accept();
    emit changeChosen(*change);
}
