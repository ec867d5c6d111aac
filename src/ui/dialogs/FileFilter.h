#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// A string-table filter "Name|*.a;*.b|Other|*.*||" as the file dialog wants
// it: "Name (*.a *.b);;Other (*.*)".
inline QString DialogFilter(const QString& table) {
    const QStringList parts = table.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") +
                       QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

} // namespace lingwin
