// SPDX-License-Identifier: MIT
#pragma once

#include "app/ioerror.h"

#include <QByteArrayView>
#include <QString>

namespace zel {

// Replaces the content of path with data, or leaves the file as it was.
// The bytes go to a new file beside the target, which replaces it only once
// every byte is written and flushed; a symbolic link is followed, and an
// existing target keeps its permission bits and owner. A target the caller
// may not write (read-only, a directory, no right) fails with
// FileAccessDenied before anything is written. Where no file can take the
// target's place (a device or pipe, a directory that takes no new names, an
// owner the caller cannot give away) the target is written in place, and a
// failure there may leave it short. A save that was killed half-way leaves
// its temporary file (".<name>.XXXXXX.zelvanor-tmp") behind; the next save of
// the same file removes such leftovers of its own user that no save holds.
IoError replaceFileContents(const QString &path, QByteArrayView data);

} // namespace zel
