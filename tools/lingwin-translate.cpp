// Translates files with the engine from scripts and batches:
//   lingwin-translate --list
//   lingwin-translate -d DIRECTION [-t TEMPLATE] [--text] [--colors] [--charset CS] [--unknown FILE]
//                     [--keep-tags LIST] [--keep-classes LIST] [--no-memory] IN OUT
//   lingwin-translate -d DIRECTION [options] --out-dir DIR IN...
// IN and OUT may be "-" for standard input and output. One process keeps the
// pipeline warm across all the files of a batch; a file of the batch that
// fails is named on standard error, the rest are translated, and the exit
// status is 1.
#include <mt/EngineComponents.h>
#include <mt/Translator.h>
#include <platform/Paths.h>

#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>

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
    "  --keep-tags LIST      more tags whose contents stay untranslated (names apart by spaces or commas)\n"
    "  --keep-classes LIST   more class names whose elements stay untranslated\n"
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
    return Fail(QStringLiteral(
                    "usage: lingwin-translate --list | -d DIRECTION [-t TEMPLATE] [--text] [--colors]"
                    " [--charset CS] [--unknown FILE] [--keep-tags LIST] [--keep-classes LIST] [--no-memory]"
                    " (IN OUT | --out-dir DIR IN...)"),
                2);
}

struct Options {
    bool list = false;
    QString direction, templ, charset, unknownFile, outDir, keepTags, keepClasses;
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
        } else if (a == QLatin1String("--keep-tags")) {
            if (!value(&o->keepTags))
                return false;
        } else if (a == QLatin1String("--keep-classes")) {
            if (!value(&o->keepClasses))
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
                  const QString& out, const QString& label, const QString& charset, QString* error) {
    QEventLoop loop;
    long state = 0;
    QObject::connect(&tr, &ITranslator::StateChange, &loop, [&](long s) {
        state = s;
        loop.quit();
    });
    const HRESULT hr = tr.Translate(settings, in, out, charset);
    if (FAILED(hr)) {
        *error = QStringLiteral("cannot start the translation of %1").arg(label);
        return false;
    }
    loop.exec();
    if (state != kStateDone) {
        *error = QStringLiteral("%1: %2").arg(label, tr.LastError().isEmpty() ? QStringLiteral("failed")
                                                                              : tr.LastError());
        return false;
    }
    return true;
}

// The output of each input in `outDir`, named after the input. Two inputs
// that would give the same name, or an output that would overwrite an input
// of the batch, are refused before anything is translated.
bool PlanOutDir(const QStringList& files, const QString& outDir, QList<QPair<QString, QString>>* jobs,
                QString* error) {
    // Paths compared as the files they name, so links and other spellings
    // of a path are caught too.
    auto identity = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    };
    QHash<QString, QString> byOutput; // output -> the input it comes from
    QHash<QString, QString> inputs;   // input -> as given
    for (const QString& f : files)
        inputs.insert(identity(f), f);
    for (const QString& f : files) {
        if (f == QLatin1String("-")) {
            *error = QStringLiteral("standard input has no name to write under in %1").arg(outDir);
            return false;
        }
        const QString name = QFileInfo(f).fileName();
        if (name.isEmpty()) {
            *error = QStringLiteral("%1 names no file").arg(f);
            return false;
        }
        const QString out = QDir(outDir).filePath(name);
        const QString key = identity(out);
        if (byOutput.contains(key)) {
            *error = QStringLiteral("%1 and %2 would both be written to %3").arg(byOutput.value(key), f, out);
            return false;
        }
        if (inputs.contains(key)) {
            *error = QStringLiteral("%1 would be written over the input %2").arg(out, inputs.value(key));
            return false;
        }
        byOutput.insert(key, f);
        *jobs << qMakePair(f, out);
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

    // A name that is none is refused before anything is opened.
    for (const auto& [list, kind] :
         {std::pair{o.keepTags, KeepNameKind::Tag}, std::pair{o.keepClasses, KeepNameKind::Class}}) {
        QString bad;
        if (!ParseKeepNames(list, kind, nullptr, &bad))
            return Fail(
                QStringLiteral("not a %1 name: %2").arg(kind == KeepNameKind::Tag ? "tag" : "class", bad), 2);
    }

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
    if (!o.text) {
        tr->SetProperty(QStringLiteral("KeepTags"), o.keepTags);
        tr->SetProperty(QStringLiteral("KeepClasses"), o.keepClasses);
    }

    // "-" is our own standard input or output, read and written where it
    // stands; no copy of either is made anywhere.
    auto named = [](const QString& f, const char* stream) {
        return f == QLatin1String("-") ? QString::fromLatin1(stream) : f;
    };
    QList<QPair<QString, QString>> jobs;
    QStringList labels; // the inputs as the user named them
    if (o.outDir.isEmpty()) {
        jobs << qMakePair(named(o.files[0], "/dev/stdin"), named(o.files[1], "/dev/stdout"));
        labels << o.files[0];
    } else {
        QString clash;
        if (!PlanOutDir(o.files, o.outDir, &jobs, &clash))
            return Fail(clash);
        if (!QDir().mkpath(o.outDir))
            return Fail(QStringLiteral("cannot create %1").arg(o.outDir));
        labels = o.files;
    }

    // A file that fails is named and the batch goes on with the rest.
    int failed = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        QString error;
        if (!TranslateOne(*tr, settings, jobs[i].first, jobs[i].second, labels[i], o.charset, &error)) {
            Fail(error);
            ++failed;
        }
    }
    if (!o.unknownFile.isEmpty() && FAILED(settings->GetUnknownWords()->SaveToFile(o.unknownFile, 0)))
        return Fail(QStringLiteral("cannot write %1").arg(o.unknownFile));
    return failed > 0 ? 1 : 0;
}
