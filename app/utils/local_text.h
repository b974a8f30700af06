#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// A text of the interface held untranslated and translated each time it is read, so a message
// kept in a member (an error shown until the next try) follows a language switch. Made inside
// the class whose tr() would say it, with the source marked by QT_TR_NOOP so the catalogue
// keeps it under that class:  m_error = LocalText::of<MyViewModel>(QT_TR_NOOP("Try again"));
// The view model also tells its screens on each language change (followLanguageChanges).
class LocalText {
public:
    LocalText() = default;
    LocalText(const char *context, const char *source) : m_context(context), m_source(source) {}
    template <typename Owner>
    static LocalText of(const char *source)
    {
        return LocalText(Owner::staticMetaObject.className(), source);
    }
    // A text that is the same in every language (a message the service sent).
    static LocalText fixed(QString text)
    {
        LocalText out;
        out.m_fixed = std::move(text);
        return out;
    }
    // Fills the next %n of the text when it is read; an argument that is itself a LocalText
    // follows the language too. At most three.
    LocalText arg(const QString &value) const { return arg(fixed(value)); }
    LocalText arg(int value) const { return arg(QString::number(value)); }
    LocalText arg(const LocalText &value) const
    {
        LocalText out = *this;
        Q_ASSERT(out.m_args.size() < 3);
        out.m_args.append(value);
        return out;
    }
    bool isEmpty() const { return !m_source && m_fixed.isEmpty(); }
    QString text() const
    {
        if (!m_source)
            return m_fixed;
        const QString translated = QCoreApplication::translate(m_context, m_source);
        switch (m_args.size()) {
        case 0: return translated;
        case 1: return translated.arg(m_args.at(0).text());
        case 2: return translated.arg(m_args.at(0).text(), m_args.at(1).text());
        default: return translated.arg(m_args.at(0).text(), m_args.at(1).text(), m_args.at(2).text());
        }
    }

private:
    const char *m_context = nullptr;
    const char *m_source = nullptr;
    QString m_fixed;
    QList<LocalText> m_args;
};

// The text of an optional message, as screens read it.
inline std::optional<QString> textOf(const std::optional<LocalText> &text)
{
    return text ? std::optional<QString>(text->text()) : std::nullopt;
}
