#include "app/filedialogs.h"

#include <QFileDialog>

namespace zel {

FileNameDialog::FileNameDialog(QWidget *parent, Mode mode, QString caption)
    : m_parent(parent), m_mode(mode), m_caption(std::move(caption))
{
}

FileNameDialog::~FileNameDialog() = default; // the dialog is a child of the parent

QString FileNameDialog::ask()
{
    if (!m_dialog) {
        m_dialog = new QFileDialog(m_parent, m_caption);
        if (m_mode == Mode::Save) {
            m_dialog->setAcceptMode(QFileDialog::AcceptSave);
            m_dialog->setFileMode(QFileDialog::AnyFile);
        } else {
            m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
            m_dialog->setFileMode(QFileDialog::ExistingFile);
        }
        m_dialog->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    }
    if (!m_lastName.isEmpty())
        m_dialog->selectFile(m_lastName);
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty())
        return QString();
    m_lastName = m_dialog->selectedFiles().constFirst();
    return m_lastName;
}

} // namespace zel
