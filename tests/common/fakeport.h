// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// A pseudo-terminal published as <dir>/ports/COM<n>: a port that opens,
// with nobody answering on the other side.
struct FakePort {
    int master = -1;
    FakePort(const QString &dir, int n)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master);
        unlockpt(master);
        QDir(dir).mkpath(QStringLiteral("ports"));
        QFile::link(QString::fromLocal8Bit(ptsname(master)), dir + QStringLiteral("/ports/COM%1").arg(n));
    }
    ~FakePort() { ::close(master); }
    FakePort(const FakePort &) = delete;
    FakePort &operator=(const FakePort &) = delete;
};
