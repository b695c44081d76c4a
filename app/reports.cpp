// SPDX-License-Identifier: MIT
#include "app/reports.h"

#include "link/portlink.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace zel {

void showIoFailureReport(QWidget *parent, const IoError &error, const QString &applicationTitle)
{
    showFileReport(parent, error.message() + QLatin1Char('.'), applicationTitle);
}

void showFileReport(QWidget *parent, const QString &text, const QString &applicationTitle)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void showPortFailure(const QString &portName)
{
    // No parent: the box stands centred on the screen, also before the main
    // window is shown.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), portFailureText(portName),
                    QMessageBox::Ok);
    box.exec();
}

QString portLostText(const QString &portName)
{
    return QCoreApplication::translate(
               "zel::Reports",
               "Port %1 zniknął w trakcie pobierania (urządzenie odłączone lub zresetowane). "
               "To pobranie odrzucono; na ekranie zostaje poprzednie. "
               "Podłącz urządzenie i kliknij „Get I2C”: port zostanie otwarty ponownie.")
        .arg(portName);
}

void showPortLost(const QString &portName)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), portLostText(portName), QMessageBox::Ok);
    box.exec();
}

} // namespace zel
