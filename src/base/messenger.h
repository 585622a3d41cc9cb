#pragma once
// Every message the user sees goes through this one interface, so that the
// window, the command-line tool and the tests can each answer it their way.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel };
enum class MsgAnswer { Ok, Cancel };

class Messenger
{
  public:
    virtual ~Messenger() = default;
    virtual MsgAnswer show(MsgKind kind, const QString &text, MsgButtons buttons) = 0;

    void error(const QString &text) { show(MsgKind::Error, text, MsgButtons::Ok); }
    void warning(const QString &text) { show(MsgKind::Warning, text, MsgButtons::Ok); }
    void information(const QString &text) { show(MsgKind::Information, text, MsgButtons::Ok); }
    // Only the answer OK of a question ever leads to an action.
    bool confirm(MsgKind kind, const QString &text)
    {
        return show(kind, text, MsgButtons::OkCancel) == MsgAnswer::Ok;
    }
    // A question whose buttons say what they do ("Nahradit", "Zpět") where
    // OK and Cancel would leave the reader guessing: `act` is the answer OK,
    // `back` the answer Cancel. Front ends without buttons ask as confirm()
    // does.
    virtual bool ask(MsgKind kind, const QString &text, const QString &act, const QString &back)
    {
        Q_UNUSED(act);
        Q_UNUSED(back);
        return confirm(kind, text);
    }
};

// Records every message and answers questions from a script; an exhausted
// script answers Cancel, the answer that never changes anything.
class ScriptedMessenger : public Messenger
{
  public:
    struct Shown {
        MsgKind kind;
        QString text;
        MsgButtons buttons;
        // The buttons' own words of ask(), empty for OK and Cancel.
        QStringList buttonTexts = {};
    };

    explicit ScriptedMessenger(std::deque<MsgAnswer> answers = {}) : m_answers(std::move(answers)) {}
    MsgAnswer show(MsgKind kind, const QString &text, MsgButtons buttons) override
    {
        m_shown.push_back({kind, text, buttons});
        if (buttons == MsgButtons::Ok)
            return MsgAnswer::Ok;
        if (m_answers.empty())
            return MsgAnswer::Cancel;
        MsgAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    bool ask(MsgKind kind, const QString &text, const QString &act, const QString &back) override
    {
        const bool yes = confirm(kind, text);
        m_shown.back().buttonTexts = {act, back};
        return yes;
    }
    void pushAnswer(MsgAnswer a) { m_answers.push_back(a); }
    const std::vector<Shown> &shown() const { return m_shown; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.text;
        return out;
    }
    void clear() { m_shown.clear(); }

  private:
    std::deque<MsgAnswer> m_answers;
    std::vector<Shown> m_shown;
};
