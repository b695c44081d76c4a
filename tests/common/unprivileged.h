// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtTest>

// Root's rights ignore permission bits, so a test of a read-only or an
// unreadable file proves nothing when it runs as root. ZEL_RUN_UNPRIVILEGED()
// makes the rest of a test function run as the user nobody instead:
//
//     void tst_Config::saveReadOnly()
//     {
//         ZEL_RUN_UNPRIVILEGED();
//         ... body: runs as nobody ...
//     }
//
// As root, the macro starts this test program again in a child process,
// `setpriv --reuid=nobody --regid=nogroup --clear-groups <test> function:tag`,
// so that the child runs initTestCase, this function with the current data row
// only, and cleanupTestCase; the parent passes, fails or skips as the child
// did (the child's output is shown on failure) and returns without running the
// body. Anyone else runs the body directly.
//
// The body must make its own files (a QTemporaryDir made in the body is
// nobody's), and initTestCase, init and cleanup must work for nobody too. The
// environment is passed on, so QT_QPA_PLATFORM=offscreen reaches the child of
// a widget test.

namespace zel::test {

// True when permission bits do not bind this process.
bool runningAsRoot();

struct UnprivilegedRun {
    enum Outcome { Passed, Failed, Skipped } outcome = Failed;
    // The child's standard output and error, indented, or why it did not run;
    // for Skipped, the child's reason.
    QString output;
};

// Runs the current test function and data row again as nobody (see above).
UnprivilegedRun rerunCurrentTestAsNobody();

} // namespace zel::test

#define ZEL_RUN_UNPRIVILEGED()                                                         \
    do {                                                                               \
        if (::zel::test::runningAsRoot()) {                                            \
            const ::zel::test::UnprivilegedRun zelRun_ =                               \
                ::zel::test::rerunCurrentTestAsNobody();                               \
            if (zelRun_.outcome == ::zel::test::UnprivilegedRun::Skipped)              \
                QSKIP(qPrintable(QStringLiteral("as nobody: ") + zelRun_.output));     \
            QVERIFY2(zelRun_.outcome == ::zel::test::UnprivilegedRun::Passed,          \
                     qPrintable(QStringLiteral("as nobody:\n") + zelRun_.output));     \
            return;                                                                    \
        }                                                                              \
    } while (false)
