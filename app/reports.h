// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QString>

class QFont;
class QWidget;

namespace zel {

// The I/O failure report: the message with a full stop, the application
// title as caption, the stop icon and one "OK" button. Modal. A note (the
// file's name, what to do) stands under the message, which stays as it is.
void showIoFailureReport(QWidget *parent, const IoError &error, const QString &applicationTitle,
                         const QString &note = QString());

// The same box with a message of its own (which ends as it is given).
void showFileReport(QWidget *parent, const QString &text, const QString &applicationTitle,
                    const QString &note = QString());

// How wide a box must be for its title bar to show the whole caption.
int captionRoom(const QString &caption, const QFont &font);

// The message of a port that cannot be opened, centred on the screen.
void showPortFailure(const QString &portName);

// The message of a port whose device went away during an acquisition, in
// the same box: what happened, that the capture shown is the one before,
// and how to go on.
QString portLostText(const QString &portName);
void showPortLost(const QString &portName);

} // namespace zel
