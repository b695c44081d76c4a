// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QString>

class QFont;
class QWidget;

namespace zel {

// Where the helpers around the main window send what they report, so that
// they need the window's boxes and title, not the window.
class Reporter {
public:
    // note: what stands under the message (the file's name, what to do).
    virtual void reportIoFailure(const IoError &error, const QString &note = QString()) = 0;
    // A file the tool will not take, for a reason no I/O code names: the
    // same box as an I/O failure, with text as its message.
    virtual void reportFileProblem(const QString &text) = 0;
    // The boxes' caption.
    virtual QString reportTitle() const = 0;

protected:
    ~Reporter() = default;
};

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
