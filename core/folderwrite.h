// SPDX-License-Identifier: MIT
#pragma once

#include "core/ioerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace zel {

// A folder that the tool fills with files of its own naming (a saved
// history), written as a batch: every file is first written in full under a
// hidden temporary name, all of them are made durable at once, and only then
// does each take its name. A name the tool chose is never followed as a
// link: a rename replaces whatever link stands there, and the temporary
// files are created new, never opened. The folder itself, which the user
// chose, is followed as a save follows a link (not one another user planted
// in a shared folder). One batch at a time writes into a folder; a second
// finds it busy.
class FolderWriter {
public:
    FolderWriter() = default;
    ~FolderWriter(); // discards what was staged and not committed
    FolderWriter(const FolderWriter &) = delete;
    FolderWriter &operator=(const FolderWriter &) = delete;

    // What stands at a name in a folder.
    enum class Entry { Missing, File, Folder, Link, Other };

    // Opens the folder, made first when it is missing and create is set; its
    // parent must exist. Temporary files that a batch which was killed left
    // behind are removed. busy: another batch writes into it now.
    IoError open(const QString &folder, bool create, bool *busy = nullptr);

    // What stands at name in the open folder.
    Entry entry(const QByteArray &name) const;
    // The names in the open folder, hidden ones left out.
    QList<QByteArray> names() const;

    // Writes data to a new temporary file that is to become name.
    IoError stage(const QByteArray &name, QByteArrayView data);
    // Has commit() remove the regular file name (an earlier save's) before
    // any staged file takes its name; in the order asked.
    void removeOnCommit(const QByteArray &name);
    // Makes every staged file durable, removes what removeOnCommit named,
    // then renames each staged file to its name in the order staged. On a
    // failure *failedName names the file and the files not yet renamed are
    // removed; a removal that fails renames nothing.
    IoError commit(QByteArray *failedName = nullptr);
    // Removes every staged file that was not committed.
    void discard();
    // Removes a regular file of the folder (an earlier save's leftover).
    IoError remove(const QByteArray &name);

    // The name a file is staged under, and whether an entry is one: the same
    // on every system, so that a batch recognises what a killed one left.
    static QByteArray temporaryName(const QByteArray &name);
    static bool isTemporaryName(QByteArrayView entry);

    // Called with the name after each removal and each rename of a commit
    // has landed: tests stop a save there, as a kill would.
    using StepHook = void (*)(const QByteArray &name);
    static void setStepHook(StepHook hook);

private:
    static void stepDone(const QByteArray &name);

    struct Staged {
        QByteArray temporary;
        QByteArray name;
    };
    intptr_t m_folder = -1;
    QString m_path;
    std::vector<Staged> m_staged;
    std::vector<QByteArray> m_removals;
};

} // namespace zel
