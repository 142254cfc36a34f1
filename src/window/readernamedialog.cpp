/*
 * Edits the names kept for one reader and stores them in the names file. The constructor fills the
 * edits from the given names; accept collects them through Typed, passes them to SaveReaderName
 * and closes the dialog only when no problem comes back. After that m_saved holds the stored
 * names.
 */
#include "window/readernamedialog.h"

#include "platform/showntext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReaderNameDialog::ReaderNameDialog(const QString &namesFile, const QString &serial,
                                   const readernames::ReaderName &name, QWidget *parent)
    : QDialog(parent), m_namesFile(namesFile), m_serial(serial)
{
    setObjectName(QStringLiteral("ReaderNameDialog"));
    setWindowTitle(tr("Имя считывателя %1").arg(ShownText(serial)));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto addEdit = [&](const QString &objectName, const QString &caption, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(objectName);
        // The file's rule; a longer text could not be typed whole anyway.
        edit->setMaxLength(readernames::MaxTextLength);
        edit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
        form->addRow(caption, edit);
        return edit;
    };
    m_name = addEdit(QStringLiteral("edReaderName"), tr("Имя:"), name.name);
    m_place = addEdit(QStringLiteral("edReaderPlace"), tr("Место:"), name.place);
    for (int i = 0; i < readernames::OutputCount; ++i) {
        // Captions and object names count from 1, the array from 0: i = 0 makes edOutputLabel1.
        m_outputs[std::size_t(i)] = addEdit(QStringLiteral("edOutputLabel%1").arg(i + 1),
                                            tr("Выход %1:").arg(i + 1), name.outputs[std::size_t(i)]);
    }
    layout->addLayout(form);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ReaderNameProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: red"));
    // Takes no room in the layout until accept has a problem to show.
    m_problem->hide();
    layout->addWidget(m_problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    // accept is virtual, so this reaches the override below, which saves before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_name->setFocus();
}

readernames::ReaderName ReaderNameDialog::Typed() const
{
    readernames::ReaderName typed{m_name->text(), m_place->text(), {}};
    for (int i = 0; i < readernames::OutputCount; ++i)
        typed.outputs[std::size_t(i)] = m_outputs[std::size_t(i)]->text();
    return typed;
}

void ReaderNameDialog::accept()
{
    const readernames::ReaderName typed = Typed();
    // A returned text means the names were not saved: it is shown and the dialog stays open with
    // the typed text, ready for another try.
    if (const std::optional<QString> problem = readernames::SaveReaderName(m_namesFile, m_serial, typed)) {
        m_problem->setText(*problem);
        m_problem->show();
        return;
    }
    // Passing the names through Set and Of gives m_saved the form ReaderNames keeps, rather than
    // the raw text of the edits.
    readernames::ReaderNames cleaned;
    cleaned.Set(m_serial, typed);
    m_saved = cleaned.Of(m_serial);
    // The base class is named because a plain accept() would call this method again without end.
    QDialog::accept();
}
