// SPDX-License-Identifier: MIT
#include "core/filename.h"
#include "app/pngicon.h"
#include "core/quitsignals.h"
#include "app/unit1.h"
#include "app/windowtexts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvanor"));
    QApplication::setWindowIcon(
        zel::pngIcon({QStringLiteral(":/icons/zelvanor-16.png"), QStringLiteral(":/icons/zelvanor-32.png")}));

    // The interface is Polish whatever the locale, and so are Qt's own
    // dialogs (the save dialog's buttons and folders).
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    zel::installWindowTexts();

    // Ctrl+C, kill and a hang-up end the tool as closing its window does,
    // also while a message box or a dialog waits for its answer.
    zel::QuitSignals quitSignals;
    TForm1 *form = nullptr;
    QObject::connect(&quitSignals, &zel::QuitSignals::arrived, &app, [&form] {
        if (form)
            form->close();
        QCoreApplication::exit(0);
    });

    TForm1 Form1(zel::executablePath());
    if (quitSignals.received())
        return 0; // ended while a start-up message was shown
    form = &Form1;
    Form1.show();
    return app.exec();
}
