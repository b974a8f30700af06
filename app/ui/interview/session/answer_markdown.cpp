/*
 * Converts a Markdown answer with TeX formulas into HTML. answerMarkdownToHtml() scans the text
 * once, moves each formula into a list and leaves a numbered placeholder; serviceMarkdownToHtml()
 * converts the rest, and the placeholders are then replaced by the output of renderMath(). That
 * relies on TexReader, which either renders a whole formula as rich text or gives up, in which
 * case the TeX source appears as code.
 */
#include "answer_markdown.h"

#include "ui/core/utils/service_markdown.h"

#include <QHash>
#include <QList>

namespace {

const QHash<QString, QString> &symbols()
{
    // Built once, on first use, and keyed by the command name without its backslash. The values go
    // into the rich text unescaped, so an entry must be valid HTML itself, as "&amp;" is. An empty
    // value accepts a command and prints nothing: \left( shows just the parenthesis, which is read
    // as the next atom.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const char *greek[][2] = {
            {"alpha", "\u03B1"}, {"beta", "\u03B2"}, {"gamma", "\u03B3"}, {"delta", "\u03B4"},
            {"epsilon", "\u03B5"}, {"varepsilon", "\u03B5"}, {"zeta", "\u03B6"}, {"eta", "\u03B7"},
            {"theta", "\u03B8"}, {"iota", "\u03B9"}, {"kappa", "\u03BA"}, {"lambda", "\u03BB"},
            {"mu", "\u03BC"}, {"nu", "\u03BD"}, {"xi", "\u03BE"}, {"pi", "\u03C0"}, {"rho", "\u03C1"},
            {"sigma", "\u03C3"}, {"tau", "\u03C4"}, {"upsilon", "\u03C5"}, {"phi", "\u03C6"},
            {"varphi", "\u03C6"}, {"chi", "\u03C7"}, {"psi", "\u03C8"}, {"omega", "\u03C9"},
            {"Gamma", "\u0393"}, {"Delta", "\u0394"}, {"Theta", "\u0398"}, {"Lambda", "\u039B"},
            {"Xi", "\u039E"}, {"Pi", "\u03A0"}, {"Sigma", "\u03A3"}, {"Phi", "\u03A6"}, {"Psi", "\u03A8"},
            {"Omega", "\u03A9"},
            // Operators and relations.
            {"times", "\u00D7"}, {"cdot", "\u00B7"}, {"div", "\u00F7"}, {"pm", "\u00B1"}, {"mp", "\u2213"},
            {"leq", "\u2264"}, {"le", "\u2264"}, {"geq", "\u2265"}, {"ge", "\u2265"}, {"neq", "\u2260"},
            {"ne", "\u2260"}, {"approx", "\u2248"}, {"equiv", "\u2261"}, {"sim", "\u223C"},
            {"infty", "\u221E"}, {"sum", "\u2211"}, {"prod", "\u220F"}, {"int", "\u222B"},
            {"partial", "\u2202"}, {"nabla", "\u2207"}, {"in", "\u2208"}, {"notin", "\u2209"},
            {"subset", "\u2282"}, {"subseteq", "\u2286"}, {"cup", "\u222A"}, {"cap", "\u2229"},
            {"forall", "\u2200"}, {"exists", "\u2203"}, {"to", "\u2192"}, {"rightarrow", "\u2192"},
            {"leftarrow", "\u2190"}, {"Rightarrow", "\u21D2"}, {"Leftrightarrow", "\u21D4"},
            {"ldots", "\u2026"}, {"cdots", "\u22EF"}, {"dots", "\u2026"}, {"circ", "\u2218"},
            {"log", "log"}, {"ln", "ln"}, {"lg", "lg"}, {"sin", "sin"}, {"cos", "cos"}, {"tan", "tan"},
            {"lim", "lim"}, {"max", "max"}, {"min", "min"}, {"exp", "exp"},
            {",", "\u2009"}, {";", " "}, {"quad", "\u2003"}, {"qquad", "\u2003\u2003"}, {" ", " "},
            {"{", "{"}, {"}", "}"}, {"%", "%"}, {"_", "_"}, {"#", "#"}, {"&", "&amp;"}, {"$", "$"},
            {"left", ""}, {"right", ""}, {"!", ""}};
        // The keys are plain ASCII, but the values hold characters beyond Latin-1 and must be
        // decoded as UTF-8.
        for (const auto &row : greek)
            t.insert(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
        return t;
    }();
    return table;
}

// A recursive reader over one formula; any construct it does not know fails the whole.
class TexReader {
public:
    explicit TexReader(const QString &tex) : m_tex(tex) {}

    std::optional<QString> readAll()
    {
        QString out;
        while (m_pos < m_tex.size()) {
            // Groups consume their own closing brace, so one met here has no opening partner and
            // the formula fails.
            if (m_tex.at(m_pos) == QLatin1Char('}'))
                return std::nullopt;
            if (!readAtom(out))
                return std::nullopt;
        }
        return out;
    }

private:
    // A group {…} or a single atom, as rich text.
    bool readArgument(QString &out)
    {
        // On failure, out may already hold part of the text. That does no harm, since the callers
        // pass the failure up and readAll() then returns nothing.
        skipSpaces();
        if (m_pos >= m_tex.size())
            return false;
        if (m_tex.at(m_pos) == QLatin1Char('{')) {
            ++m_pos;
            // A nested group is consumed whole by readAtom(), so the brace that ends this loop is
            // the group's own: in {a{b}c} it is the last one. An escaped \} is read as a command
            // and does not end the group either.
            while (m_pos < m_tex.size() && m_tex.at(m_pos) != QLatin1Char('}')) {
                if (!readAtom(out))
                    return false;
            }
            // The input ended before the closing brace, as in "{ab".
            if (m_pos >= m_tex.size())
                return false;
            ++m_pos;
            return true;
        }
        return readAtom(out);
    }

    bool readTextArgument(QString &out)
    {
        skipSpaces();
        if (m_pos >= m_tex.size() || m_tex.at(m_pos) != QLatin1Char('{'))
            return false;
        // The text up to the first closing brace is copied without being read as TeX, so its
        // spaces survive, unlike those in the rest of a formula.
        const qsizetype end = m_tex.indexOf(QLatin1Char('}'), m_pos);
        if (end < 0)
            return false;
        out += m_tex.mid(m_pos + 1, end - m_pos - 1).toHtmlEscaped();
        m_pos = end + 1;
        return true;
    }

    bool readAtom(QString &out)
    {
        // Callers make sure that m_pos is inside the text. Each successful call moves m_pos
        // forward, which is what lets the loops around it end.
        const QChar c = m_tex.at(m_pos);
        if (c == QLatin1Char('^') || c == QLatin1Char('_')) {
            ++m_pos;
            // The argument is collected apart so that the tags can enclose it. Without braces it
            // is a single atom: x^10 raises only the 1, x^{10} both digits.
            QString inner;
            if (!readArgument(inner))
                return false;
            out += c == QLatin1Char('^') ? QStringLiteral("<sup>") + inner + QStringLiteral("</sup>")
                                         : QStringLiteral("<sub>") + inner + QStringLiteral("</sub>");
            return true;
        }
        if (c == QLatin1Char('{')) {
            return readArgument(out);
        }
        if (c == QLatin1Char('\\'))
            return readCommand(out);
        if (c == QLatin1Char('&') || c == QLatin1Char('~'))
            return false; // alignment and ties belong to environments we do not draw
        ++m_pos;
        if (c.isSpace())
            return true; // TeX ignores spaces in formulas
        // Letters become italic, signs get a space on each side, and digits fall through to the
        // last branch: 2x-1 gives an upright 2, an italic x, a spaced minus sign and 1. Escaping
        // matters for < and >, which would otherwise be read as tags.
        if (c.isLetter())
            out += QStringLiteral("<i>") + QString(c).toHtmlEscaped() + QStringLiteral("</i>");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral(" \u2212 ");
        else if (c == QLatin1Char('+') || c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            out += QLatin1Char(' ') + QString(c).toHtmlEscaped() + QLatin1Char(' ');
        else
            out += QString(c).toHtmlEscaped();
        return true;
    }

    bool readCommand(QString &out)
    {
        ++m_pos; // the backslash
        if (m_pos >= m_tex.size())
            return false;
        QString name;
        // A name is either a run of letters or exactly one other character. So \alpha2 is alpha
        // followed by the digit 2, and \, is a command named by the comma.
        if (m_tex.at(m_pos).isLetter()) {
            while (m_pos < m_tex.size() && m_tex.at(m_pos).isLetter())
                name += m_tex.at(m_pos++);
        } else {
            name = m_tex.at(m_pos++);
        }
        if (name == QLatin1String("frac") || name == QLatin1String("dfrac") || name == QLatin1String("tfrac")) {
            QString numerator, denominator;
            // The arguments are read in order, and each may be a group or one atom: \frac{a}{b}
            // sets a over b, and \frac12 sets 1 over 2.
            if (!readArgument(numerator) || !readArgument(denominator))
                return false;
            out += QStringLiteral("<sup>") + numerator + QStringLiteral("</sup>\u2044<sub>") + denominator
                + QStringLiteral("</sub>");
            return true;
        }
        if (name == QLatin1String("sqrt")) {
            // The optional degree is written before the root sign, as a raised 3 for \sqrt[3]{x}.
            // It is copied as escaped text and not read as TeX.
            QString degree;
            skipSpaces();
            if (m_pos < m_tex.size() && m_tex.at(m_pos) == QLatin1Char('[')) {
                const qsizetype end = m_tex.indexOf(QLatin1Char(']'), m_pos);
                if (end < 0)
                    return false;
                degree = QStringLiteral("<sup>") + m_tex.mid(m_pos + 1, end - m_pos - 1).toHtmlEscaped()
                    + QStringLiteral("</sup>");
                m_pos = end + 1;
            }
            QString radicand;
            if (!readArgument(radicand))
                return false;
            out += degree + QStringLiteral("\u221A<span style=\"text-decoration: overline\">") + radicand
                + QStringLiteral("</span>");
            return true;
        }
        if (name == QLatin1String("text") || name == QLatin1String("mathrm") || name == QLatin1String("operatorname"))
            return readTextArgument(out);
        if (name == QLatin1String("mathbf") || name == QLatin1String("boldsymbol")) {
            QString inner;
            if (!readArgument(inner))
                return false;
            out += QStringLiteral("<b>") + inner + QStringLiteral("</b>");
            return true;
        }
        const auto it = symbols().constFind(name);
        // An unknown command fails the formula, so the reader sees its full source instead of a
        // rendering with a gap.
        if (it == symbols().constEnd())
            return false;
        out += *it;
        return true;
    }

    void skipSpaces()
    {
        while (m_pos < m_tex.size() && m_tex.at(m_pos).isSpace())
            ++m_pos;
    }

    // A reference, not a copy: the string must outlive the reader. texToRichText() meets this by
    // using the reader within one expression.
    const QString &m_tex;
    qsizetype m_pos = 0;
};

// The formula without its delimiters. The display flag picks the delimiters for the code fallback
// in renderMath().
struct MathSpan {
    QString tex;
    bool display = false;
};

QString placeholder(qsizetype index)
{
    // Made of letters and digits only, so it holds no Markdown punctuation. The closing X ends the
    // number: without it, the placeholder for 1 would also match the beginning of the one for 10.
    return QStringLiteral("KESTROVAMATH%1X").arg(index);
}

QString renderMath(const MathSpan &span)
{
    if (const std::optional<QString> rich = texToRichText(span.tex))
        return QStringLiteral("<span style=\"font-family: serif\">") + *rich + QStringLiteral("</span>");
    // The fallback rebuilds the source with dollar delimiters, also for a formula that was written
    // with \( or \[.
    const QString delimiter = span.display ? QStringLiteral("$$") : QStringLiteral("$");
    return QStringLiteral("<code>") + (delimiter + span.tex + delimiter).toHtmlEscaped() + QStringLiteral("</code>");
}

} // namespace

std::optional<QString> texToRichText(const QString &tex)
{
    return TexReader(tex).readAll();
}

QString answerMarkdownToHtml(const QString &markdown)
{
    // Lift formulas out before the Markdown reader sees them (it would take _ and * as
    // emphasis), and put their rich text back afterwards.
    const bool singleDollarIsText = markdown.contains(QLatin1String("\\("));
    QList<MathSpan> spans;
    QString text;
    text.reserve(markdown.size());
    qsizetype i = 0;
    while (i < markdown.size()) {
        const QChar c = markdown.at(i);
        if (c == QLatin1Char('\\') && i + 1 < markdown.size()) {
            const QChar next = markdown.at(i + 1);
            const bool inlineOpen = next == QLatin1Char('(');
            const bool displayOpen = next == QLatin1Char('[');
            if (inlineOpen || displayOpen) {
                const QString close = inlineOpen ? QStringLiteral("\\)") : QStringLiteral("\\]");
                // Without a closing delimiter the opening one is kept as ordinary text. For
                // "\(x\)" at position 0, end is 3, the formula is the one character at 2, and
                // scanning goes on at 5.
                const qsizetype end = markdown.indexOf(close, i + 2);
                if (end >= 0) {
                    spans.append({markdown.mid(i + 2, end - i - 2), displayOpen});
                    // The blank lines put a display formula in a paragraph of its own. The span
                    // was just appended, so its index is size() - 1.
                    text += displayOpen ? QStringLiteral("\n\n") + placeholder(spans.size() - 1) + QStringLiteral("\n\n")
                                        : placeholder(spans.size() - 1);
                    i = end + 2;
                    continue;
                }
            }
            // Another escaped pair is copied whole and skipped, so the dollar in \$5 does not
            // reach the test below, and the backslash stays for the Markdown reader.
            text += c;
            text += next;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('$')) {
            const bool display = i + 1 < markdown.size() && markdown.at(i + 1) == QLatin1Char('$');
            // Where the answer uses \( for inline formulas, a single dollar stays text, so "$5 and
            // $6" is left alone. A double dollar opens a formula in either case.
            if (display || !singleDollarIsText) {
                const qsizetype open = i + (display ? 2 : 1);
                qsizetype end = open;
                // The closing delimiter is the next one not escaped.
                while (true) {
                    end = markdown.indexOf(display ? QStringLiteral("$$") : QStringLiteral("$"), end);
                    // Reading end - 1 stays in range, because end is at least open, and open is at
                    // least 1.
                    if (end < 0 || markdown.at(end - 1) != QLatin1Char('\\'))
                        break;
                    ++end;
                }
                // This rejects both a missing closing delimiter (-1) and an empty formula; the
                // dollar is then copied as text. For "$$x$$" at position 0, open is 2, end is 3
                // and scanning goes on at 5.
                if (end > open) {
                    spans.append({markdown.mid(open, end - open).trimmed(), display});
                    text += display ? QStringLiteral("\n\n") + placeholder(spans.size() - 1) + QStringLiteral("\n\n")
                                    : placeholder(spans.size() - 1);
                    i = end + (display ? 2 : 1);
                    continue;
                }
            }
        }
        text += c;
        ++i;
    }
    QString html = serviceMarkdownToHtml(text);
    // The document's own body style (its default font) would override the view's font.
    const qsizetype bodyOpen = html.indexOf(QLatin1String("<body"));
    // The opening tag may carry attributes, so its end is searched for separately. If either tag
    // is not found, the HTML is kept whole.
    const qsizetype bodyStart = bodyOpen >= 0 ? html.indexOf(QLatin1Char('>'), bodyOpen) : -1;
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    if (bodyStart >= 0 && bodyEnd > bodyStart)
        html = html.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
    // The formulas go in after the conversion, so their tags do not pass through the Markdown
    // reader.
    for (qsizetype k = spans.size() - 1; k >= 0; --k)
        html.replace(placeholder(k), renderMath(spans.at(k)));
    return html;
}
