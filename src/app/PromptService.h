#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>

namespace lingwin {

// Message boxes go through this, so logic can ask and tests can answer.
class IPromptService {
public:
    enum Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum Icon { Information, Question, Warning, Error };
    enum Answer { AnswerOk, AnswerCancel, AnswerYes, AnswerNo };

    virtual ~IPromptService() = default;
    virtual Answer Ask(const QString& text, Buttons buttons, Icon icon) = 0;
    void Tell(const QString& text, Icon icon = Information) { Ask(text, Ok, icon); }

protected:
    // The answer that changes nothing.
    static Answer Cautious(Buttons buttons) {
        return buttons == YesNo ? AnswerNo : (buttons == Ok ? AnswerOk : AnswerCancel);
    }
};

// Answers from a script and remembers what was asked.
class CScriptedPrompts : public IPromptService {
public:
    void QueueAnswer(Answer a) { m_answers.push_back(a); }
    Answer Ask(const QString& text, Buttons buttons, Icon) override {
        m_asked.push_back(text);
        if (!m_answers.empty()) {
            const Answer a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        return Cautious(buttons);
    }
    const std::deque<QString>& Asked() const { return m_asked; }

private:
    std::deque<Answer> m_answers;
    std::deque<QString> m_asked;
};

// For runs nobody watches: says everything on standard error and takes the
// cautious answer (No, Cancel).
class CConsolePrompts : public IPromptService {
public:
    Answer Ask(const QString& text, Buttons buttons, Icon) override {
        std::fprintf(stderr, "lingwin: %s\n", text.toLocal8Bit().constData());
        return Cautious(buttons);
    }
};

// Starts another process of the program (or anything else) without a shell.
class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace lingwin
