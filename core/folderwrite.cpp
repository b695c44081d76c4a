// SPDX-License-Identifier: MIT
#include "core/folderwrite.h"

#include <QRandomGenerator>

namespace zel {

namespace {
// The temporary names are those of a single save (".<name>.XXXXXX.zelvanor-tmp"),
// so that either kind of save recognises the other's leftovers.
constexpr char tempTail[] = ".zelvanor-tmp";
constexpr int tempRandomChars = 6;

FolderWriter::StepHook stepHook = nullptr;
} // namespace

void FolderWriter::setStepHook(StepHook hook)
{
    stepHook = hook;
}

void FolderWriter::stepDone(const QByteArray &name)
{
    if (stepHook)
        stepHook(name);
}

void FolderWriter::removeOnCommit(const QByteArray &name)
{
    m_removals.push_back(name);
}

QByteArray FolderWriter::temporaryName(const QByteArray &name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray random(tempRandomChars, 'X');
    for (char &c : random)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return '.' + name.left(200) + '.' + random + tempTail;
}

bool FolderWriter::isTemporaryName(QByteArrayView entry)
{
    constexpr qsizetype tailSize = sizeof tempTail - 1;
    return entry.size() > 1 + 1 + tempRandomChars + tailSize && entry.startsWith('.') && entry.endsWith(tempTail)
        && entry.at(entry.size() - tailSize - tempRandomChars - 1) == '.';
}

} // namespace zel
