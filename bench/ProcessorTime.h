#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <map>
#include <unistd.h>

// Processor time used so far by this program, by its browser engine's
// renderers and by the rest of its descendants (the translation engine's
// stages), from /proc. On two cores a figure of wall time alone cannot say
// whether the window's work took the processor from the engine; this can.
struct CProcessorTime {
    double program = 0;
    double renderers = 0;
    double engine = 0;

    static CProcessorTime Now() {
        struct Entry {
            pid_t parent = 0;
            QByteArray name;
            double seconds = 0;
        };
        static const double tick = double(::sysconf(_SC_CLK_TCK));
        std::map<pid_t, Entry> all;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& p : pids) {
            bool number = false;
            const pid_t pid = p.toInt(&number);
            if (!number)
                continue;
            QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = f.readAll();
            const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
            if (open < 0 || close < open)
                continue;
            // After the name: state, parent, ... utime (14th field), stime (15th).
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() < 13)
                continue;
            all[pid] = {pid_t(fields[1].toInt()), stat.mid(open + 1, close - open - 1),
                        (fields[11].toDouble() + fields[12].toDouble()) / tick};
        }
        CProcessorTime t;
        const pid_t self = ::getpid();
        for (const auto& [pid, e] : all) {
            if (pid == self) {
                t.program += e.seconds;
                continue;
            }
            pid_t up = e.parent;
            while (up > 1 && up != self) {
                const auto it = all.find(up);
                up = it == all.end() ? 0 : it->second.parent;
            }
            if (up != self)
                continue;
            (e.name.startsWith("QtWebEngine") ? t.renderers : t.engine) += e.seconds;
        }
        return t;
    }

    CProcessorTime operator-(const CProcessorTime& o) const {
        return {program - o.program, renderers - o.renderers, engine - o.engine};
    }
};
