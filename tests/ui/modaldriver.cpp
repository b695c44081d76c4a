// SPDX-License-Identifier: MIT
#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

ModalDriver::ModalDriver()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == m_answering)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        bool shown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown |= w->inherits("TForm1") && w->isVisible();
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
        boxes.append({box->windowTitle(), box->text(), box->icon(), buttons, shown, box->informativeText(),
                      box->width()});
        box->buttons().constFirst()->click();
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        ++fileDialogs;
        const QString name = m_names.isEmpty() ? QString() : m_names.takeFirst();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // The dialog lists its folder in the background and, when the list
        // arrives, may put the name offered last back into the field; the
        // name is typed and accepted in one step so nothing comes between.
        // Accepting outside this poll lets it answer a box that accept opens.
        m_answering = dialog;
        QTimer::singleShot(0, dialog, [this, dialog, name] {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            m_answering = nullptr;
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
    }
}
