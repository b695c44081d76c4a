// SPDX-License-Identifier: MIT
#pragma once

// Devices.ini on disk: the address book's file, read through the tool's
// careful reading path for the window and the command-line tools.

#include "analysis/devices.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zel {

// Reads the address book from a file through the tool's careful reading
// path. A file that cannot be read gives an empty book and *readError;
// wrong lines are in *errors and the rest applies.
AddressBook readAddressBook(const QString &path, QString *readError, std::vector<DeviceBookError> *errors,
                            const RegisterMapSet *maps = nullptr);
// Devices.ini beside Config.ini (the executable's folder).
QString devicesPathFor(const QString &executablePath);
// "Devices.ini line 3: ..." for each wrong line.
QStringList deviceBookMessages(const QString &path, const std::vector<DeviceBookError> &errors);

// The command-line tools' address book: the file named by --devices, which
// must be readable (else error says why and what to do), or else the one
// at defaultPath when it exists (a failure there is only a warning).
struct LoadedBook {
    AddressBook book;
    QStringList warnings;
    QString error;
};
LoadedBook loadAddressBook(const QString &named, bool isNamed, const QString &defaultPath,
                           const RegisterMapSet *maps = nullptr);

} // namespace zel
