// SPDX-License-Identifier: MIT
#include "app/filedialogs.h"

#include "app/apptitle.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace zel {

namespace {

// Qt's widget dialog reads quotes in the name field as a list of several
// names and keeps the first, so that a"b.bin would silently become b.bin.
// A name with a quote in it is taken here exactly as typed.
class WidgetFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The typed path when the dialog was accepted with a quoted name.
    QString exactName() const { return m_exactName; }

    void accept() override
    {
        m_exactName.clear();
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        QString path = typed;
        if (path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        const QFileInfo info(directory(), path);
        if (info.isDir() && fileMode() == Directory) {
            m_exactName = info.absoluteFilePath();
            QDialog::accept();
            return;
        }
        if (info.isDir()) {
            // As for any folder typed in the field: go into it.
            setDirectory(info.absoluteFilePath());
            edit->clear();
            return;
        }
        if (acceptMode() == AcceptOpen && !info.exists()) {
            // Qt's own words (and their translation), about the name as typed,
            // under the caption of the tool's other message boxes.
            QMessageBox::warning(this, applicationTitle(QCoreApplication::applicationFilePath()),
                                 QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                                 "correct file name was given.")
                                     .arg(info.fileName()));
            return;
        }
        m_exactName = info.absoluteFilePath();
        QDialog::accept();
    }

private:
    QString m_exactName;
};

// Platforms without a desktop behind them, where only the widget dialog
// can be shown and driven.
bool desktopDialogPossible()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

FileNameDialog::FileNameDialog(QWidget *parent, Mode mode, QString caption)
    : m_parent(parent), m_mode(mode), m_caption(std::move(caption))
{
}

FileNameDialog::~FileNameDialog() = default; // the dialog is a child of the parent

const QFileDialog *FileNameDialog::dialog() const
{
    return m_dialog.data();
}

QString FileNameDialog::ask()
{
    if (!m_dialog) {
        m_dialog = new WidgetFileDialog(m_parent, m_caption);
        if (m_mode == Mode::Save) {
            m_dialog->setAcceptMode(QFileDialog::AcceptSave);
            m_dialog->setFileMode(QFileDialog::AnyFile);
        } else if (m_mode == Mode::Folder) {
            m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
            m_dialog->setFileMode(QFileDialog::Directory);
        } else {
            m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
            m_dialog->setFileMode(QFileDialog::ExistingFile);
        }
        // Without DontUseNativeDialog Qt shows the dialog of the platform
        // theme (a desktop's own, or the portal's) when there is one.
        QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
        if (m_mode == Mode::Folder)
            options |= QFileDialog::ShowDirsOnly;
        if (!desktopDialogPossible())
            options |= QFileDialog::DontUseNativeDialog;
        m_dialog->setOptions(options);
    }
    if (!m_lastName.isEmpty())
        m_dialog->selectFile(m_lastName);
    // The name field's completion list comes up again by itself once the
    // folder it was listing has been read, even after the dialog closed,
    // and then takes the next click anywhere in the program only to close.
    // Its completer belongs to the field only while the dialog is open.
    auto *nameEdit = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (nameEdit && m_completer)
        nameEdit->setCompleter(m_completer);
    const int result = m_dialog->exec();
    if (nameEdit) {
        if (QCompleter *completer = nameEdit->completer()) {
            m_completer = completer;
            nameEdit->setCompleter(nullptr);
        }
    }
    if (result != QDialog::Accepted)
        return QString();
    QString name = static_cast<WidgetFileDialog *>(m_dialog.data())->exactName();
    if (name.isEmpty()) {
        const QStringList chosen = m_dialog->selectedFiles();
        if (chosen.isEmpty())
            return QString();
        name = chosen.constFirst();
    }
    m_lastName = name;
    return m_lastName;
}

} // namespace zel
