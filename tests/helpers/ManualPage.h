#pragma once

#include <QByteArray>
#include <QString>

// A long page shaped like a program's manual: headings, paragraphs with
// inline formatting, definition lists with text beside nested paragraphs,
// examples, tables, attributes a reader sees. Built in code so tests and
// benchmarks need no big fixture. With `nodeAttribute`, every element
// carries it with its own number, as a copy made from the rendered page does.
// The page says its few sentences again and again; with `distinct`, each
// time with a number of its own, so no text of it comes twice (as the
// engine's own work on a page of that size, for benchmarks).
inline QByteArray ManualPage(qsizetype bytes, const QString& nodeAttribute = {}, bool distinct = false) {
    static const char* const kSentences[] = {
        "The shell reads its input from a file or from the terminal.",
        "Each command is executed in a separate process unless it is a builtin.",
        "When the option is set, the history list is saved when the shell exits.",
        "A variable may be assigned to by a statement of the form name equals value.",
        "If the file does not exist, the shell prints an error message and returns.",
        "The return status is zero unless an invalid option is given.",
        "Words are split at spaces, tabs and new lines after the expansion.",
        "The old library is open every day, and the children read many books there.",
        "You can change the prompt by setting the variable before the command runs.",
        "This feature is enabled by default when the shell is interactive.",
        "The pattern matches any string, including the null string.",
        "Arguments are passed to the function as positional parameters.",
    };
    // Numbered once the page is whole, so the numbers follow the document's
    // order whatever order the pieces below are built in.
    auto tag = [&](const char* name, const QByteArray& attrs = {}) {
        return "<" + QByteArray(name) + '\x01' + attrs + ">";
    };
    int s = 0;
    auto sentence = [&] {
        QByteArray text(kSentences[s % (sizeof kSentences / sizeof *kSentences)]);
        if (distinct)
            text.insert(text.size() - 1, " (" + QByteArray::number(s) + ")");
        ++s;
        return text;
    };
    // An attribute's text, numbered like the sentences.
    auto said = [&](const char* text) {
        return distinct ? QByteArray(text) + " (" + QByteArray::number(s) + ")" : QByteArray(text);
    };
    QByteArray page = "<!DOCTYPE html>" + tag("html") + tag("head") + "<meta charset=\"utf-8\">" + tag("title") +
                      "The shell manual</title></head>" + tag("body") + "\n";
    for (int section = 1; page.size() < bytes; ++section) {
        page += tag("h2", " id=\"s" + QByteArray::number(section) + "\"") + "Section " +
                QByteArray::number(section) + ": " + sentence() + "</h2>\n";
        page += tag("p") + sentence() + " " + tag("b") + "The command" + "</b> " + sentence() + " See " +
                tag("a", " href=\"#s1\" title=\"" + said("The first section of the manual") + "\"") + "the first section</a>.</p>\n";
        page += tag("dl");
        for (int i = 0; i < 3; ++i) {
            page += tag("dt") + tag("code") + "-" + QByteArray(1, char('a' + i)) + "</code></dt>";
            page += tag("dd") + sentence() + " " + tag("i") + "Note that" + "</i> " + sentence() + tag("p") +
                    sentence() + "</p></dd>\n";
        }
        page += "</dl>\n";
        page += tag("pre") + "for name in words; do\n  echo \"$name\"\ndone</pre>\n";
        page += tag("table") + tag("tbody");
        for (int r = 0; r < 2; ++r)
            page += tag("tr") + tag("td") + sentence() + "</td>" + tag("td") + sentence() + "</td></tr>";
        page += "</tbody></table>\n";
        page += tag("ul");
        for (int i = 0; i < 3; ++i)
            page += tag("li") + sentence() + " " + tag("img", " alt=\"" + said("An example of the output") + "\" src=\"x.png\"") +
                    "</li>";
        page += "</ul>\n";
    }
    page += "</body></html>\n";
    QByteArray numbered;
    numbered.reserve(page.size() + page.size() / 4);
    int node = 0;
    for (char c : page) {
        if (c != '\x01')
            numbered += c;
        else if (!nodeAttribute.isEmpty())
            numbered += " " + nodeAttribute.toUtf8() + "=\"" + QByteArray::number(node++) + "\"";
    }
    return numbered;
}
