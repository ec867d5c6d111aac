#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace lingwin::mt {

// Turns a document into the pipeline's stream format. HTML goes through the
// engine's own HTML deformatter, which keeps tags, attributes, scripts,
// styles, comments and entities in superblanks byte for byte; plain text is
// escaped here, line breaks kept as superblanks and blank lines marked as
// sentence ends.
class CDeformatter {
public:
    explicit CDeformatter(QString htmlProgram) : m_strHtmlProgram(std::move(htmlProgram)) {}

    // False with a reason when the deformatter failed or `stop` was raised.
    bool Html(const QByteArray& utf8, QByteArray* stream, const std::atomic_bool& stop, QString* reason) const;
    static QByteArray PlainText(const QString& text);

private:
    QString m_strHtmlProgram;
};

} // namespace lingwin::mt
