// SPDX-License-Identifier: MIT
#include "app/windowtexts.h"

#include <QCoreApplication>
#include <QTranslator>

// The texts live in this static library; register them before use (the
// macro does not work inside a namespace).
static void registerTexts()
{
    Q_INIT_RESOURCE(translations);
}

namespace zel {

void installWindowTexts()
{
    static QTranslator *texts = nullptr;
    if (texts)
        return;
    registerTexts();
    texts = new QTranslator(QCoreApplication::instance());
    if (texts->load(QStringLiteral(":/translations/zelvanor_pl.qm")))
        QCoreApplication::installTranslator(texts);
}

} // namespace zel
