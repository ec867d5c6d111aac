#pragma once

#include <app/CommandLine.h>
#include <translate/BatchRules.h>

#include <QObject>
#include <QTextStream>

namespace lingwin {

class CLingwinApp;

// Translates pages without a window anyone sees: each address is loaded,
// translated by the same run as F9 (frames included) and saved, the top
// document and its frames with the frames pointing at the saved files. One
// line per address says what happened; a page is saved whole or not at all.
class CHeadlessBatch : public QObject {
    Q_OBJECT
public:
    CHeadlessBatch(CLingwinApp& app, const CCommandLine& cmd, QTextStream& out);
    // Returns the process exit code: 0 when every address was translated and saved.
    int Run();

private:
    bool ChooseDirection(QString& error);
    CBatchOutcome TranslateOne(const QString& address, int number);
    bool SaveTranslation(const QString& baseName, QString& file, int& foreignFrames, QString& error);

    CLingwinApp& m_app;
    const CCommandLine& m_cmd;
    QTextStream& m_out;
};

} // namespace lingwin
