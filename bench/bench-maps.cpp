// SPDX-License-Identifier: MIT
// bench-maps: how long loading register maps takes at start, over a folder
// of more than a hundred map files (the shipped ones, repeated under other
// kind names), from the disk and from text already in memory. Prints one
// figure a line, "name: value unit (target and what was measured)"; judges
// none.

#include "analysis/registermap.h"
#include "median.h"
#include "settings/mapfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Copies = 9;
constexpr int Runs = 15;

void report(const char *name, double value, const char *unit, const char *about)
{
    std::printf("%s: %.3f %s (%s)\n", name, value, unit, about);
}

} // namespace

int main()
{
    const QDir shipped(QStringLiteral(ZELVANOR_SOURCE_DIR "/devices"));
    const QStringList names = shipped.entryList({QStringLiteral("*.map")}, QDir::Files, QDir::Name);
    QTemporaryDir dir;
    if (!dir.isValid() || names.isEmpty()) {
        std::fprintf(stderr, "bench-maps: no scratch folder or no shipped maps in %s\n", qPrintable(shipped.path()));
        return 1;
    }
    std::vector<QString> texts;
    qint64 bytes = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        for (const QString &name : names) {
            QFile in(shipped.filePath(name));
            if (!in.open(QIODevice::ReadOnly))
                return 1;
            QString text = QString::fromUtf8(in.readAll());
            // Other kind names, so that every copy counts as a map of its own.
            text.replace(QRegularExpression(QStringLiteral("^kind (\\S+)"), QRegularExpression::MultilineOption),
                         QStringLiteral("kind \\1-%1").arg(copy));
            QFile out(dir.filePath(QStringLiteral("%1-%2").arg(copy).arg(name)));
            const QByteArray utf8 = text.toUtf8();
            if (!out.open(QIODevice::WriteOnly) || out.write(utf8) != utf8.size()) {
                std::fprintf(stderr, "bench-maps: cannot write %s\n", qPrintable(out.fileName()));
                return 1;
            }
            bytes += utf8.size();
            texts.push_back(text);
        }
    }

    std::vector<double> load, parse;
    size_t maps = 0, registers = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        const zel::LoadedMaps loaded = zel::loadRegisterMaps({dir.path()});
        load.push_back(double(t.nsecsElapsed()) / 1e6);
        maps = loaded.maps.maps().size();
        if (!loaded.warnings.isEmpty()) {
            std::fprintf(stderr, "bench-maps: %s\n", qPrintable(loaded.warnings.join(u'\n')));
            return 1;
        }
        t.restart();
        registers = 0;
        for (const QString &text : texts)
            registers += zel::parseRegisterMap(text)->registers.size();
        parse.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("maps: %zu files, %zu registers, %lld bytes\n", maps, registers, static_cast<long long>(bytes));
    report("maps-load", zel::bench::median(load), "ms", "target <= 50 ms: every *.map of a folder read and parsed, median");
    report("maps-parse", zel::bench::median(parse), "ms", "the same texts parsed from memory, median");
    return 0;
}
