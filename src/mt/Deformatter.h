#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace lingwin::mt {

// Turns a document into the pipeline's stream format. Plain text is escaped
// here, line breaks kept as superblanks and blank lines marked as sentence
// ends. Html() runs Apertium's own HTML deformatter, for comparisons only:
// the engine's HTML goes through CHtmlFormatter, which never sends markup
// to the pair.
class CDeformatter {
public:
    explicit CDeformatter(QString htmlProgram) : m_strHtmlProgram(std::move(htmlProgram)) {}

    // False with a reason when the deformatter failed or `stop` was raised.
    bool Html(const QByteArray& utf8, QByteArray* stream, const std::atomic_bool& stop,
              QString* reason) const;
    static QByteArray PlainText(const QString& text);

private:
    QString m_strHtmlProgram;
};

// The deformatter writes letters it decoded from entities as UTF-8 bytes
// widened one by one into U+FF80..U+FFFF; this joins them back into the
// letters they were. Runs that are not valid UTF-8 stay as they are.
QString RepairDecodedEntities(const QString& text);

} // namespace lingwin::mt
