// Edits the user dictionaries and reserved words of a direction from scripts:
//   lingwin-dict -d DIRECTION list
//   lingwin-dict -d DIRECTION add WORD POS TRANSLATION [--gender m|f|n|mf] [--dictionary NAME]
//                                [--like-source WORD] [--like-target WORD]
//   lingwin-dict -d DIRECTION forms WORD POS TRANSLATION [--gender ...] [--like-source WORD] [--like-target WORD]
//   lingwin-dict -d DIRECTION remove WORD [--dictionary NAME]
//   lingwin-dict -d DIRECTION import FILE.csv [--dictionary NAME]
//   lingwin-dict -d DIRECTION export [--dictionary NAME]
//   lingwin-dict -d DIRECTION reserve WORD | unreserve WORD | reserved
// DIRECTION is a mode name ("eng-spa"), a direction's name or its id.
// Exit codes: 0 done, 1 bad input, 2 unknown direction, 3 the pair could not be rebuilt.
#include <app/Profile.h>
#include <mt/EngineComponents.h>
#include <mt/EngineData.h>
#include <mt/TranslationSettings.h>
#include <mt/UserDictionaries.h>
#include <mt/UserDictionaryBuild.h>
#include <mt/UserDictionaryCsv.h>
#include <mt/UserEntryInflection.h>
#include <platform/Paths.h>
#include <platform/Registry.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "ProgramInfo.h"

using namespace lingwin;
using namespace lingwin::mt;

namespace {

// The values are the tool's exit codes. kBadInput is also what Fail returns when no code is given,
// so every plain `return Fail(...)` ends the run with 1.
enum ExitCode { kOk = 0, kBadInput = 1, kUnknownDirection = 2, kBuildFailed = 3 };

// The name of the dictionary Target creates when none is named, the template connects none and the
// direction has none at all.
const QString kDefaultDictionary = QStringLiteral("Пользовательский");

// Writes the UTF-8 bytes as they are, so the Russian messages and the dictionary words come out
// the same whatever the locale.
void Print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Returns the code so that callers can end a command with `return Fail(...)`. Everything goes to
// standard error, which leaves standard output to the data of list, export, forms and reserved.
int Fail(const QString& message, int code = kBadInput) {
    Print(stderr, QStringLiteral("lingwin-dict: %1\n").arg(message));
    return code;
}

// Printed by AnswerInfoSwitch on --help, before Qt or the engine is started.
const char* kHelp =
    "использование: lingwin-dict -d НАПРАВЛЕНИЕ КОМАНДА [АРГУМЕНТЫ]\n"
    "Пользовательские словари и зарезервированные слова направления, из сценариев.\n\n"
    "  list                                   показать слова пользовательских словарей\n"
    "  add СЛОВО ЧАСТЬ_РЕЧИ ПЕРЕВОД [--gender m|f|n|mf] [--dictionary ИМЯ]\n"
    "                                         добавить слово (части речи: n, np, vblex, adj, adv)\n"
    "  remove СЛОВО [--dictionary ИМЯ]        удалить слово\n"
    "  import ФАЙЛ.csv [--dictionary ИМЯ]     добавить все строки файла или ни одной\n"
    "  export [--dictionary ИМЯ]              вывести слова в виде CSV\n"
    "  reserve СЛОВО | unreserve СЛОВО | reserved\n"
    "                                         слова, которые не переводятся\n"
    "  -d, --direction НАПРАВЛЕНИЕ            имя режима (eng-spa), название направления или его номер\n"
    "  -h, --help                             эта справка\n"
    "  -v, --version                          название и версия программы\n"
    "Коды завершения: 0 — готово, 1 — ошибка во входных данных, 2 — нет такого направления,\n"
    "3 — словари не удалось собрать (остаётся последняя удачная сборка).\n";

// Printed after Parse's own message, so a bad command line gives two messages on standard error
// and always exits with kBadInput.
int Usage() {
    return Fail(QStringLiteral(
        "использование: lingwin-dict -d НАПРАВЛЕНИЕ КОМАНДА\n"
        "  list | add СЛОВО ЧАСТЬ_РЕЧИ ПЕРЕВОД [--gender m|f|n|mf] [--dictionary ИМЯ]\n"
        "      [--like-source СЛОВО] [--like-target СЛОВО]  (изменяется как слово словаря пары)\n"
        "  forms СЛОВО ЧАСТЬ_РЕЧИ ПЕРЕВОД [--gender ...] [--like-source СЛОВО] [--like-target СЛОВО]\n"
        "  remove СЛОВО [--dictionary ИМЯ] | import ФАЙЛ.csv [--dictionary ИМЯ] | export [--dictionary ИМЯ]\n"
        "  reserve СЛОВО | unreserve СЛОВО | reserved"));
}

// The has* flags record that an option was given at all, even with an empty value. Parse uses
// hasGender and hasLike to refuse those options to commands other than add and forms.
struct Options {
    QString direction, command, gender, dictionary, likeSource, likeTarget;
    bool hasGender = false, hasDictionary = false, hasLike = false;
    QStringList args;
};

// argv[0] is skipped. The first word that is not an option becomes the command and later ones go
// to args, so options may stand anywhere. For example, "add --gender f cat n gato" gives command
// add, args [cat, n, gato] and gender f.
bool Parse(const QStringList& argv, Options* o, QString* error) {
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& a = argv[i];
        // Takes the next word as the option's value by advancing i. It fails when the option is
        // the last word, as in "lingwin-dict list -d".
        auto value = [&](QString* into, const char* what) {
            if (i + 1 >= argv.size()) {
                *error = QStringLiteral("после %1 нужно значение").arg(QLatin1String(what));
                return false;
            }
            *into = argv[++i];
            return true;
        };
        if (a == QLatin1String("-d") || a == QLatin1String("--direction")) {
            if (!value(&o->direction, "-d"))
                return false;
        } else if (a == QLatin1String("--gender")) {
            if (!value(&o->gender, "--gender"))
                return false;
            o->hasGender = true;
        } else if (a == QLatin1String("--like-source")) {
            if (!value(&o->likeSource, "--like-source"))
                return false;
            o->hasLike = true;
        } else if (a == QLatin1String("--like-target")) {
            if (!value(&o->likeTarget, "--like-target"))
                return false;
            o->hasLike = true;
        } else if (a == QLatin1String("--dictionary")) {
            if (!value(&o->dictionary, "--dictionary"))
                return false;
            o->hasDictionary = true;
        } else if (a == QLatin1String("--")) {
            o->args << argv.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("неизвестный ключ %1").arg(a);
            return false;
        } else if (o->command.isEmpty()) {
            o->command = a;
        } else {
            o->args << a;
        }
    }
    if (o->direction.isEmpty() || o->command.isEmpty()) {
        *error = QStringLiteral("нужны направление (-d) и команда");
        return false;
    }
    // Each command's exact number of positional arguments. A command missing from the map is
    // unknown.
    static const QMap<QString, int> kArgs = {{"list", 0},      {"add", 3},     {"remove", 1}, {"forms", 3},
                                             {"import", 1},    {"export", 0},  {"reserve", 1},
                                             {"unreserve", 1}, {"reserved", 0}};
    const auto it = kArgs.constFind(o->command);
    if (it == kArgs.constEnd()) {
        *error = QStringLiteral("неизвестная команда %1").arg(o->command);
        return false;
    }
    // The count must match exactly. For example, "add cat n" has 2 where 3 are needed and is
    // refused.
    if (o->args.size() != *it) {
        *error = QStringLiteral("команде %1 нужно аргументов: %2").arg(o->command).arg(*it);
        return false;
    }
    // The entry options only make sense for commands that build an entry from WORD POS
    // TRANSLATION.
    const bool entry = o->command == QLatin1String("add") || o->command == QLatin1String("forms");
    if (o->hasGender && !entry) {
        *error = QStringLiteral("--gender бывает только у add и forms");
        return false;
    }
    if (o->hasLike && !entry) {
        *error = QStringLiteral("--like-source и --like-target бывают только у add и forms");
        return false;
    }
    return true;
}

// The template the program would translate with: the one it saved for this
// direction, else the direction's first.
void ApplyProgramTemplate(const CPaths& paths, IKernel& kernel) {
    CRegistry registry(paths.userHive, paths.machineHive);
    const CStartSelection saved = ReadStartSelection(registry, {});
    // The saved template is taken only when the saved selection is for this very direction and
    // names a template. Otherwise the kernel keeps the template it opened with.
    if (std::int32_t(saved.directionId) == kernel.GetDirectionID() && !saved.strTemplate.isEmpty())
        kernel.GetSettings()->SetTemplate(saved.strTemplate); // a template since deleted leaves the first
}

// Runs one parsed command against the direction's settings and user dictionaries. All three
// references belong to main and must outlive the tool.
class CDictTool {
public:
    CDictTool(CTranslationSettings& settings, CUserDictionaries& dicts, const Options& o)
        : m_settings(settings), m_dicts(dicts), m_o(o) {}

    // Parse has already checked the command and its argument count, so args[0] exists here for
    // reserve and unreserve.
    int Run() {
        const QString& c = m_o.command;
        if (c == QLatin1String("list"))
            return List();
        if (c == QLatin1String("add"))
            return Add();
        if (c == QLatin1String("forms"))
            return Forms();
        if (c == QLatin1String("remove"))
            return Remove();
        if (c == QLatin1String("import"))
            return Import();
        if (c == QLatin1String("export"))
            return Export();
        if (c == QLatin1String("reserve")) {
            if (FAILED(m_settings.AddReservedWord(m_o.args[0])))
                return Fail(QStringLiteral("слово «%1» не зарезервировано").arg(m_o.args[0]));
            return kOk;
        }
        if (c == QLatin1String("unreserve")) {
            // Checks membership first so that a word that was never reserved gets its own message,
            // whatever RemoveReservedWord returns for it.
            if (!ContainsFolded(m_settings.GetReservedWords(), m_o.args[0]))
                return Fail(QStringLiteral("слово «%1» не было зарезервировано").arg(m_o.args[0]));
            if (FAILED(m_settings.RemoveReservedWord(m_o.args[0])))
                return Fail(QStringLiteral("не удалось снять резерв со слова «%1»").arg(m_o.args[0]));
            return kOk;
        }
        // Only "reserved" is left at this point, since Parse admits no other command. The words
        // are printed one per line.
        for (const QString& w : m_settings.GetReservedWords())
            Print(stdout, w + QLatin1Char('\n'));
        return kOk;
    }

private:
    // Only the asked word is trimmed, and both sides are case-folded. For example, " Paris "
    // matches a reserved "paris".
    static bool ContainsFolded(const QStringList& list, const QString& word) {
        for (const QString& w : list) {
            if (w.toCaseFolded() == word.trimmed().toCaseFolded())
                return true;
        }
        return false;
    }

    // A named dictionary is returned even if it does not exist, so List, Export and Remove check
    // for it first. Without --dictionary, every dictionary of the direction is selected.
    QStringList Selected() const {
        if (m_o.hasDictionary)
            return {m_o.dictionary};
        return m_dicts.List();
    }

    // Prints one tab-separated line per entry: dictionary, source, part of speech, target, gender.
    // The two like-words follow only when either is set, so a line has 5 or 7 fields.
    int List() {
        // An unknown name fails with kBadInput instead of printing nothing.
        if (m_o.hasDictionary && !m_dicts.List().contains(m_o.dictionary))
            return Fail(QStringLiteral("нет словаря «%1»").arg(m_o.dictionary));
        for (const QString& d : Selected()) {
            for (const CUserEntry& e : m_dicts.Entries(d)) {
                QStringList fields{d, e.source, e.pos, e.target, e.gender};
                // The words the entry inflects like, where it names any.
                if (!e.likeSource.isEmpty() || !e.likeTarget.isEmpty())
                    fields << e.likeSource << e.likeTarget;
                Print(stdout, fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            }
        }
        return kOk;
    }

    // The entries of all selected dictionaries go into one CSV on standard output. Each is moved
    // out of the list Entries returned.
    int Export() {
        if (m_o.hasDictionary && !m_dicts.List().contains(m_o.dictionary))
            return Fail(QStringLiteral("нет словаря «%1»").arg(m_o.dictionary));
        std::vector<CUserEntry> all;
        for (const QString& d : Selected()) {
            for (CUserEntry& e : m_dicts.Entries(d))
                all.push_back(std::move(e));
        }
        const QByteArray csv = WriteEntriesCsv(all);
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        return kOk;
    }

    // The dictionary new entries go to: the one named, else one the current
    // template connects, else the first; made and connected when missing.
    int Target(QString* name) {
        // The choice is taken in order: named, then first connected to the template, then first
        // existing, then kDefaultDictionary. For example, with no --dictionary, no connected
        // dictionary and existing [A, B], A is used and nothing is created.
        const QStringList existing = m_dicts.List();
        if (m_o.hasDictionary)
            *name = m_o.dictionary;
        else if (!m_settings.ConnectedDictionaries().isEmpty())
            *name = m_settings.ConnectedDictionaries().front();
        else if (!existing.isEmpty())
            *name = existing.front();
        else
            *name = kDefaultDictionary;
        // An existing dictionary is used as it is: it is neither created nor connected again.
        if (existing.contains(*name))
            return kOk;
        const HRESULT hr = m_dicts.Create(*name);
        // E_INVALIDARG is told apart so that a bad name reads differently from a failure to
        // create.
        if (hr == E_INVALIDARG)
            return Fail(QStringLiteral("недопустимое имя словаря «%1»").arg(*name));
        if (FAILED(hr))
            return Fail(QStringLiteral("не удалось создать словарь «%1»").arg(*name));
        // So that the next translation uses it.
        if (FAILED(m_dicts.Connect(m_settings.GetTemplate(), *name, true)))
            return Fail(QStringLiteral("не удалось подключить словарь «%1» к шаблону «%2»")
                            .arg(*name, m_settings.GetTemplate()));
        // The notice goes to standard error so that it never mixes with data on standard output.
        Print(stderr, QStringLiteral("lingwin-dict: создан словарь «%1», подключён к шаблону «%2»\n")
                          .arg(*name, m_settings.GetTemplate()));
        return kOk;
    }

    // Called only after a change has been stored. A failed build returns kBuildFailed, and the
    // stored change is not undone here.
    int Rebuild() {
        if (FAILED(m_dicts.Rebuild()))
            return Fail(QStringLiteral("словарь изменён, но пару не удалось собрать заново: %1")
                            .arg(m_dicts.LastBuildError()),
                        kBuildFailed);
        return kOk;
    }

    CUserEntry EntryOfArgs() const {
        // The positional arguments are word, part of speech and translation in that order. Gender
        // stays empty when --gender was not given.
        CUserEntry e{m_o.args[0], m_o.args[1], m_o.args[2], m_o.gender, {}};
        e.likeSource = m_o.likeSource;
        e.likeTarget = m_o.likeTarget;
        return e;
    }

    // Says which words the program chose for the sides the user named none for.
    void TellProposals(const CUserEntry& asked, const CUserEntry& made) {
        // Speaks only for a side where the user gave no like-word and PrepareEntry chose one, and
        // names the option that picks another.
        auto tell = [&](const QString& word, const QString& given, const QString& like, const char* option) {
            if (given.isEmpty() && !like.isEmpty())
                Print(stderr, QStringLiteral("lingwin-dict: «%1» изменяется как «%2» (другое слово: %3)\n")
                                  .arg(word, like, QLatin1String(option)));
        };
        tell(made.source, asked.likeSource, made.likeSource, "--like-source");
        tell(made.target, asked.likeTarget, made.likeTarget, "--like-target");
    }

    int Add() {
        // Checked before a dictionary is made for it.
        const QString unavailable = m_dicts.Unavailable();
        if (!unavailable.isEmpty())
            return Fail(unavailable);
        // asked stays as the user gave it, so that after PrepareEntry fills in e, TellProposals
        // can tell which like-words the program chose.
        const CUserEntry asked = EntryOfArgs();
        CUserEntry e = asked;
        QString reason;
        if (FAILED(m_dicts.PrepareEntry(e, &reason)))
            return Fail(reason);
        QString name;
        // A nonzero result from Target is already an exit code with its message printed, so it is
        // passed on as it is.
        if (const int rc = Target(&name))
            return rc;
        if (FAILED(m_dicts.AddEntry(name, e)))
            return Fail(m_dicts.LastEntryError());
        TellProposals(asked, e);
        // The entry is stored by now, so the exit code is that of the rebuild: 0 or kBuildFailed.
        return Rebuild();
    }

    // The forms an entry would be compiled with, as "side<TAB>form<TAB>tags"
    // lines after a line per side naming the word it inflects like.
    int Forms() {
        // Forms only prepares the entry and prints it. No dictionary is chosen, created or
        // rebuilt.
        const QString unavailable = m_dicts.Unavailable();
        if (!unavailable.isEmpty())
            return Fail(unavailable);
        const CUserEntry asked = EntryOfArgs();
        CUserEntry e = asked;
        QString reason;
        if (FAILED(m_dicts.PrepareEntry(e, &reason)))
            return Fail(reason);
        const QString mode = m_settings.ModeName();
        // Two header lines, source side first. A dash stands for no like-word, and a marker
        // follows a like-word that PrepareEntry chose because the user gave none.
        for (const bool source : {true, false}) {
            const QString like = source ? e.likeSource : e.likeTarget;
            const QString given = source ? asked.likeSource : asked.likeTarget;
            const QString field = source ? LikeSourceField() : LikeTargetField();
            Print(stdout, like.isEmpty()
                              ? QStringLiteral("# %1: —\n").arg(field)
                              : QStringLiteral("# %1: %2%3\n")
                                    .arg(field, like, given.isEmpty() ? QStringLiteral(" (предложено)") : QString()));
        }
        // The form lines follow the headers, "s" then "t". Tags are joined with dots, so tags {n,
        // sg} print as "n.sg".
        for (const bool source : {true, false}) {
            for (const CWordForm& f : CompiledForms(e, mode, source))
                Print(stdout, QStringLiteral("%1\t%2\t%3\n")
                                  .arg(source ? "s" : "t", f.surface, f.tags.join(QLatin1Char('.'))));
        }
        return kOk;
    }

    // Every entry whose source equals the word exactly, with case counted, is removed from each
    // selected dictionary, whatever its part of speech.
    int Remove() {
        if (m_o.hasDictionary && !m_dicts.List().contains(m_o.dictionary))
            return Fail(QStringLiteral("нет словаря «%1»").arg(m_o.dictionary));
        int removed = 0;
        for (const QString& d : Selected()) {
            for (const CUserEntry& e : m_dicts.Entries(d)) {
                // Only a result of exactly S_OK counts as removed.
                if (e.source == m_o.args[0] && m_dicts.RemoveEntry(d, e.source, e.pos) == S_OK)
                    ++removed;
            }
        }
        // Nothing matched, so nothing is rebuilt and the exit code is kBadInput.
        if (removed == 0)
            return Fail(QStringLiteral("слова «%1» нет в словарях").arg(m_o.args[0]));
        return Rebuild();
    }

    int Import() {
        QFile f(m_o.args[0]);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("не удалось прочитать %1: %2").arg(m_o.args[0], f.errorString()));
        QStringList errors;
        // Read errors from the CSV are gathered into errors and reported together with the checks
        // below. A file that cannot be read fails before the dictionaries are even asked whether
        // they are usable.
        const std::vector<CCsvEntry> read = ReadEntriesCsv(f.readAll(), &errors);
        std::vector<CUserEntry> entries;
        const QString unavailable = m_dicts.Unavailable();
        if (!unavailable.isEmpty())
            return Fail(unavailable);
        // Every entry is checked and kept even when it fails, so that all bad lines are reported
        // at once. A single error then stops the whole import.
        for (const CCsvEntry& e : read) {
            QString reason;
            if (FAILED(m_dicts.CheckEntry(e.entry, &reason)))
                errors << QStringLiteral("строка %1: %2").arg(e.line).arg(reason);
            entries.push_back(e.entry);
        }
        if (!errors.isEmpty()) {
            // Sorts by the number after the first space up to the colon, so "строка 12: ..." sorts
            // as 12. A message without such a number sorts as 0.
            std::sort(errors.begin(), errors.end(), [](const QString& a, const QString& b) {
                return a.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0).toInt() <
                       b.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0).toInt();
            });
            for (const QString& e : errors)
                Print(stderr, QStringLiteral("lingwin-dict: %1: %2\n").arg(m_o.args[0], e));
            return Fail(QStringLiteral("ошибок в файле: %1; ничего не импортировано").arg(errors.size()));
        }
        // A file without errors and without entries is refused too, so an empty import never
        // creates a dictionary.
        if (entries.empty())
            return Fail(QStringLiteral("в файле %1 нет записей").arg(m_o.args[0]));
        QString name;
        if (const int rc = Target(&name))
            return rc;
        // All entries go in with one call after the target is settled. On failure the message says
        // nothing was imported.
        if (FAILED(m_dicts.AddEntries(name, entries)))
            return Fail(m_dicts.LastEntryError() + QStringLiteral("; ничего не импортировано"));
        Print(stderr, QStringLiteral("lingwin-dict: импортировано записей: %1\n").arg(entries.size()));
        return Rebuild();
    }

    CTranslationSettings& m_settings;
    CUserDictionaries& m_dicts;
    // Refers to main's Options, which stays alive for the whole of Run.
    const Options& m_o;
};

} // namespace

int main(int argc, char** argv) {
    // Answered on the raw arguments, so --help and --version open no engine and no settings.
    if (AnswerInfoSwitch(argc, argv, "lingwin-dict", kHelp))
        return 0;
    QCoreApplication app(argc, argv);
    Options o;
    QString error;
    if (!Parse(app.arguments(), &o, &error)) {
        Fail(error);
        return Usage();
    }

    const CPaths paths = CPaths::FromEnvironment();
    // The translator's data comes from the data directory the environment gives, and the direction
    // is opened only after it opened.
    CStandaloneEngine engine(CEngineConfig::Defaults(paths.dataDir));
    if (!engine.IsOpen())
        return Fail(QStringLiteral("не удалось открыть данные переводчика в %1").arg(paths.dataDir));
    std::shared_ptr<IKernel> kernel;
    // o.direction may be a mode name, a direction name or an id. E_INVALIDARG and any other
    // failure both exit with kUnknownDirection, but with different messages.
    const HRESULT opened = engine.OpenKernel(o.direction, &kernel);
    if (opened == E_INVALIDARG)
        return Fail(QStringLiteral("нет направления «%1»").arg(o.direction), kUnknownDirection);
    if (FAILED(opened))
        return Fail(QStringLiteral("не удалось открыть направление «%1»").arg(o.direction),
                    kUnknownDirection);
    // Done before the settings are read, so that Target's connected dictionaries and the Connect
    // call use the template the program would translate with.
    ApplyProgramTemplate(paths, *kernel);
    // Either cast failing, or a direction without user dictionaries, ends with kBadInput.
    auto settings = std::dynamic_pointer_cast<CTranslationSettings>(kernel->GetSettings());
    auto* dicts = settings ? dynamic_cast<CUserDictionaries*>(settings->GetUserDictionaries()) : nullptr;
    if (!dicts)
        return Fail(QStringLiteral("у направления нет пользовательских словарей"));
    return CDictTool(*settings, *dicts, o).Run();
}
