#include "app/unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvanor"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/zelvanor-16.png"));
    icon.addFile(QStringLiteral(":/icons/zelvanor-32.png"));
    QApplication::setWindowIcon(icon);

    TForm1 Form1(QCoreApplication::applicationFilePath());
    Form1.show();
    return app.exec();
}
