// Translates files with the engine from scripts and batches:
//   lingwin-translate --list
//   lingwin-translate -d DIRECTION [-t TEMPLATE] [--text] [--colors] [--charset CS] [--unknown FILE]
//                     [--no-memory] IN OUT
//   lingwin-translate -d DIRECTION [options] --out-dir DIR IN...
// IN and OUT may be "-" for standard input and output. One process keeps the
// pipeline warm across all the files of a batch.
#include <mt/EngineComponents.h>
#include <mt/Translator.h>
#include <platform/Paths.h>

#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace lingwin;
using namespace lingwin::mt;

namespace {

const char* kHelp =
    "Usage: lingwin-translate --list\n"
    "       lingwin-translate -d DIRECTION [options] IN OUT\n"
    "       lingwin-translate -d DIRECTION [options] --out-dir DIR IN...\n"
    "Translates HTML or text files with the engine Lingwin uses, without a window.\n\n"
    "  --list                show the id, mode name and Russian name of every direction\n"
    "  -d, --direction D     a mode name (eng-spa), a direction's name or its id\n"
    "  -t, --template T      the subject template to translate with\n"
    "  --text                the input is plain text, not HTML\n"
    "  --colors              colour unknown and reserved words in the output\n"
    "  --charset CS          the input's charset when neither a byte-order mark nor a <meta> says it\n"
    "  --unknown FILE        write the words the engine did not know into FILE\n"
    "  --out-dir DIR         translate every IN into DIR under its own name\n"
    "  --no-memory           send everything to the engine, bypassing the memory of translated segments\n"
    "  -h, --help            show this help\n"
    "  -v, --version         show the program's name and version\n"
    "IN and OUT may be \"-\" for standard input and output; the output is UTF-8.\n"
    "Engine data: $LINGWIN_DATA_DIR (default $XDG_DATA_HOME/lingwin).\n";

int Fail(const QString& message, int code = 1) {
    std::fprintf(stderr, "lingwin-translate: %s\n", qPrintable(message));
    return code;
}

int Usage() {
    return Fail(
        QStringLiteral("usage: lingwin-translate --list | -d DIRECTION [-t TEMPLATE] [--text] [--colors]"
                       " [--charset CS] [--unknown FILE] [--no-memory] (IN OUT | --out-dir DIR IN...)"),
        2);
}

struct Options {
    bool list = false;
    QString direction, templ, charset, unknownFile, outDir;
    bool text = false, colors = false, noMemory = false;
    QStringList files;
};

bool Parse(const QStringList& args, Options* o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* into) {
            if (i + 1 >= args.size())
                return false;
            *into = args[++i];
            return true;
        };
        if (a == QLatin1String("--list"))
            o->list = true;
        else if (a == QLatin1String("-d") || a == QLatin1String("--direction")) {
            if (!value(&o->direction))
                return false;
        } else if (a == QLatin1String("-t") || a == QLatin1String("--template")) {
            if (!value(&o->templ))
                return false;
        } else if (a == QLatin1String("--charset")) {
            if (!value(&o->charset))
                return false;
        } else if (a == QLatin1String("--unknown")) {
            if (!value(&o->unknownFile))
                return false;
        } else if (a == QLatin1String("--out-dir")) {
            if (!value(&o->outDir))
                return false;
        } else if (a == QLatin1String("--text"))
            o->text = true;
        else if (a == QLatin1String("--colors"))
            o->colors = true;
        else if (a == QLatin1String("--no-memory"))
            o->noMemory = true;
        else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-"))
            return false;
        else
            o->files << a;
    }
    if (o->list)
        return true;
    if (o->direction.isEmpty())
        return false;
    return o->outDir.isEmpty() ? o->files.size() == 2 : !o->files.isEmpty();
}

// Runs one translation to its end, serving the translator's events meanwhile.
bool TranslateOne(ITranslator& tr, const std::shared_ptr<ITranslationSettings>& settings, const QString& in,
                  const QString& out, const QString& charset, QString* error) {
    QEventLoop loop;
    long state = 0;
    QObject::connect(&tr, &ITranslator::StateChange, &loop, [&](long s) {
        state = s;
        loop.quit();
    });
    const HRESULT hr = tr.Translate(settings, in, out, charset);
    if (FAILED(hr)) {
        *error = QStringLiteral("cannot start the translation of %1").arg(in);
        return false;
    }
    loop.exec();
    if (state != kStateDone) {
        *error = QStringLiteral("%1: %2").arg(in, tr.LastError().isEmpty() ? QStringLiteral("failed")
                                                                           : tr.LastError());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerInfoSwitch(argc, argv, "lingwin-translate", kHelp))
        return 0;
    QCoreApplication app(argc, argv);
    Options o;
    if (!Parse(app.arguments(), &o))
        return Usage();

    const CPaths paths = CPaths::FromEnvironment();
    CEngineConfig config = CEngineConfig::Defaults(paths.dataDir);
    if (o.noMemory)
        config.memoryBytes = 0; // every segment goes through the pipeline, none is remembered
    CStandaloneEngine engine(config);
    if (!engine.IsOpen())
        return Fail(QStringLiteral("cannot open the engine data in %1").arg(paths.dataDir));

    if (o.list) {
        for (const CDirectionInfo& d : engine.Context().Catalog().Directions())
            std::printf("0x%08X %s %s\n", unsigned(d.id), qPrintable(d.mode), qPrintable(d.name));
        return 0;
    }

    std::shared_ptr<IKernel> kernel;
    const HRESULT opened = engine.OpenKernel(o.direction, &kernel);
    if (opened == E_INVALIDARG)
        return Fail(QStringLiteral("no such direction: %1").arg(o.direction));
    if (FAILED(opened))
        return Fail(QStringLiteral("cannot open direction %1").arg(o.direction));
    auto settings = kernel->GetSettings();
    if (!o.templ.isEmpty() && FAILED(settings->SetTemplate(o.templ)))
        return Fail(QStringLiteral("no such template: %1").arg(o.templ));

    auto ft = engine.Registry().Create<CFTManager>(QLatin1String(kFTManagerClass));
    std::shared_ptr<ITranslator> tr;
    const short kind = o.text ? kTextTranslator : kHtmlTranslator;
    if (!ft || FAILED(ft->CreateTranslator(kind, kind, &tr)))
        return Fail(QStringLiteral("cannot create the translator"));
    if (o.colors && !o.text)
        tr->SetProperty(QStringLiteral("UseColors"), true);

    QTemporaryDir tmp;
    if (!tmp.isValid())
        return Fail(QStringLiteral("cannot create a temporary folder"));

    QList<QPair<QString, QString>> jobs;
    if (o.outDir.isEmpty()) {
        jobs << qMakePair(o.files[0], o.files[1]);
    } else {
        if (!QDir().mkpath(o.outDir))
            return Fail(QStringLiteral("cannot create %1").arg(o.outDir));
        for (const QString& f : std::as_const(o.files))
            jobs << qMakePair(f, QDir(o.outDir).filePath(QFileInfo(f).fileName()));
    }

    for (auto [in, out] : jobs) {
        if (in == QLatin1String("-")) {
            QFile stdinFile;
            stdinFile.open(stdin, QIODevice::ReadOnly);
            QFile copy(tmp.filePath(QStringLiteral("stdin")));
            if (!copy.open(QIODevice::WriteOnly) || copy.write(stdinFile.readAll()) < 0)
                return Fail(QStringLiteral("cannot read standard input"));
            copy.close();
            in = copy.fileName();
        }
        const bool toStdout = out == QLatin1String("-");
        const QString target = toStdout ? tmp.filePath(QStringLiteral("stdout")) : out;
        QString error;
        if (!TranslateOne(*tr, settings, in, target, o.charset, &error))
            return Fail(error);
        if (toStdout) {
            QFile result(target);
            QFile stdoutFile;
            if (!result.open(QIODevice::ReadOnly) || !stdoutFile.open(stdout, QIODevice::WriteOnly) ||
                stdoutFile.write(result.readAll()) < 0)
                return Fail(QStringLiteral("cannot write standard output"));
        }
    }
    if (!o.unknownFile.isEmpty() && FAILED(settings->GetUnknownWords()->SaveToFile(o.unknownFile, 0)))
        return Fail(QStringLiteral("cannot write %1").arg(o.unknownFile));
    return 0;
}
