// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>

class QCompleter;
class QFileDialog;
class QWidget;

namespace zel {

// A file dialog that is built only when first asked (never at start-up) and
// then kept, so that the name chosen last is offered again. It is the
// desktop's own dialog where the platform theme offers one, Qt's widget
// dialog elsewhere (bare X, offscreen tests).
class FileNameDialog {
public:
    // Folder: an existing folder (the dialog can make a new one).
    enum class Mode { Save, Open, Folder };

    FileNameDialog(QWidget *parent, Mode mode, QString caption = QString());
    ~FileNameDialog();
    FileNameDialog(const FileNameDialog &) = delete;
    FileNameDialog &operator=(const FileNameDialog &) = delete;

    // Runs the dialog modally; the chosen name, or an empty one when cancelled.
    // A save never asks before replacing an existing file. A typed name is
    // taken as typed, quotes included.
    QString ask();

    QString lastName() const { return m_lastName; }

    // The dialog once built; none before the first ask().
    const QFileDialog *dialog() const;

private:
    QWidget *m_parent;
    Mode m_mode;
    QString m_caption;
    QString m_lastName;
    QPointer<QFileDialog> m_dialog;
    QPointer<QCompleter> m_completer; // the name field's, kept off the field while the dialog is closed
};

} // namespace zel
