#include "app/pngicon.h"
#include "app/unit1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(
        zel::pngIcon({QStringLiteral(":/icons/zelvanor-16.png"), QStringLiteral(":/icons/zelvanor-32.png")}));

    // The interface is Polish whatever the locale, and so are Qt's own
    // dialogs (the save dialog's buttons and folders).
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    TForm1 Form1(QCoreApplication::applicationFilePath());
    Form1.show();
    return app.exec();
}
