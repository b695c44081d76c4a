// SPDX-License-Identifier: MIT
#pragma once

#include "app/unit1.h"
#include "fakeport.h"
#include "modaldriver.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <memory>

// The main window shown in a folder of its own, with Config.ini holding 1
// and a port that opens, as a user has it; a message box that comes is
// answered by the driver.
struct Desk {
    QTemporaryDir dir;
    FakePort port{dir.path(), 1};
    ModalDriver driver;
    std::unique_ptr<TForm1> form;

    Desk()
    {
        zel::test::writeFile(configPath(), "1\r\n");
        form = std::make_unique<TForm1>(dir.filePath(QStringLiteral("zelvanor")));
        form->show();
    }
    QString configPath() const { return dir.filePath(QStringLiteral("Config.ini")); }
};
