// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Answers modal boxes and file dialogs the way a user would, so that code
// which runs them can be driven from a test. Every message box is recorded
// and answered with its first button (OK); file dialogs take the names
// queued with saveAs(), in order (an empty name cancels).
class ModalDriver : public QObject {
public:
    struct Box {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
        bool mainWindowShown; // whether any TForm1 was visible when it came
        QString note;         // the text under the message
        int width;
    };

    ModalDriver();

    void saveAs(const QString &path) { m_names << path; }

    QList<Box> boxes;
    int fileDialogs = 0;

private:
    void poll();

    QTimer m_timer;
    QWidget *m_answering = nullptr; // a file dialog whose answer is on its way
    QStringList m_names;
};
