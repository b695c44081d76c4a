// SPDX-License-Identifier: MIT
#include "app/filedialogs.h"

#include "core/apptitle.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zel {

namespace {

// Qt's widget dialog reads quotes in the name field as a list of several
// names and keeps the first, so that a"b.bin would silently become b.bin.
// A name with a quote in it is taken here exactly as typed.
//
// A folder to save into may be one that does not exist yet (the save makes
// it): Qt's dialog would disable its button for such a name and refuse it
// with "Directory not found".
class WidgetFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Once the widgets exist (the options chose them).
    void followNewFolders()
    {
        if (m_choose || fileMode() != Directory)
            return;
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            connect(edit, &QLineEdit::textChanged, this, &WidgetFileDialog::allowNewFolder);
        if (auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
            m_choose = buttons->button(QDialogButtonBox::Open);
            if (m_choose)
                m_choose->installEventFilter(this);
        }
    }

    // The typed path when the dialog was accepted with a quoted name or a
    // new folder.
    QString exactName() const { return m_exactName; }

    void accept() override
    {
        m_exactName.clear();
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (const QString folder = newFolder(); !folder.isEmpty()) {
            m_exactName = folder;
            QDialog::accept();
            return;
        }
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sets the button again whenever its listing changes.
        if (watched == m_choose && event->type() == QEvent::EnabledChange && !m_choose->isEnabled()
            && !newFolder().isEmpty())
            QMetaObject::invokeMethod(this, &WidgetFileDialog::allowNewFolder, Qt::QueuedConnection);
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // The folder the name field names when it is one that does not exist
    // yet in a folder that does, in folder mode; else empty.
    QString newFolder() const
    {
        if (fileMode() != Directory)
            return QString();
        const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QString typed = edit ? edit->text() : QString();
        if (typed.isEmpty())
            return QString();
        if (typed.startsWith(QLatin1String("~/")))
            typed = QDir::homePath() + typed.mid(1);
        const QFileInfo info(directory(), QDir::cleanPath(typed));
        if (info.exists() || info.isSymLink() || !QFileInfo(info.absolutePath()).isDir())
            return QString();
        return info.absoluteFilePath();
    }

    void allowNewFolder()
    {
        if (m_choose && !newFolder().isEmpty())
            m_choose->setEnabled(true);
    }

    QString m_exactName;
    QPointer<QPushButton> m_choose;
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
        static_cast<WidgetFileDialog *>(m_dialog.data())->followNewFolders();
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
