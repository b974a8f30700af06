/*
 * Tests the functions that turn session data into what the screen shows: transcript lines,
 * question views, status and time texts, and answers as rich text. Most tests are tables, where a
 * _data function lists inputs and expected outputs and the function of the same name runs once per
 * row. The presenter is a plain value made of a translation mode, a double stream flag and a
 * lookup for first-seen times, so each test builds its own and shares no state with the others.
 * Formulas are checked first on their own and then inside whole Markdown answers.
 */
#include "ui/interview/session/answer_markdown.h"
#include "ui/interview/session/copilot_session_presenter.h"

#include "test_environment.h"

#include <QTest>
#include <QTranslator>

using namespace std::chrono;
using Mode = std::optional<CopilotTranslationMode>;

namespace {

InterviewCopilotMessage message(const QString &id, const QString &sound, const QString &microphone = {},
                                const QString &soundTranslation = {})
{
    InterviewCopilotMessage m;
    m.id = id;
    m.sound = sound;
    m.microphone = microphone;
    m.soundTranslation = soundTranslation;
    return m;
}

QString describe(const QList<CopilotTranscriptLine> &lines)
{
    QStringList out;
    for (const CopilotTranscriptLine &line : lines) {
        QString speaker = QStringLiteral("-");
        if (line.speaker)
            speaker = *line.speaker == CopilotSpeaker::interviewer ? QStringLiteral("I") : QStringLiteral("Y");
        out << line.id + QLatin1Char(' ') + speaker + QLatin1Char(' ') + line.text
                + (line.secondaryText ? QStringLiteral(" (") + *line.secondaryText + QLatin1Char(')') : QString());
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestCopilotSessionPresenter : public QObject {
    Q_OBJECT
private slots:
    // The translation takes the main place as soon as the mode asks for it and it is not empty; in
    // "both" the original then moves to second place. Until a translation arrives the original
    // stands alone, so a line is not blank while waiting.
    void displayText_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("secondary"); // "" for none
        QTest::newRow("translation off") << Mode() << "Hallo" << "hi" << "";
        QTest::newRow("off, mode says translation only") << Mode() << "Hallo" << "hi" << "";
        QTest::newRow("original only") << Mode(CopilotTranslationMode::onlyOriginal) << "Hallo" << "hi" << "";
        QTest::newRow("translation only") << Mode(CopilotTranslationMode::onlyTranslation) << "Hallo" << "Hallo" << "";
        QTest::newRow("both") << Mode(CopilotTranslationMode::both) << "Hallo" << "Hallo" << "hi";
        QTest::newRow("both, translation not yet there") << Mode(CopilotTranslationMode::both) << "" << "hi" << "";
        QTest::newRow("translation only, not yet there")
            << Mode(CopilotTranslationMode::onlyTranslation) << "" << "hi" << "";
    }
    void displayText()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, translation);
        QFETCH(QString, main);
        QFETCH(QString, secondary);
        const CopilotSessionPresenter presenter{mode, true, {}};
        const auto [shown, second] = presenter.displayText(QStringLiteral("hi"), translation);
        QCOMPARE(shown, main);
        // A missing second text compares as an empty string, matching the "" used in the table.
        QCOMPARE(second.value_or(QString()), secondary);
    }

    void transcript_data()
    {
        QTest::addColumn<bool>("doubleStream");
        QTest::addColumn<QList<InterviewCopilotMessage>>("speech");
        QTest::addColumn<QString>("lines");
        // Has sound and microphone text, so it appears twice in the input lists. The transcript
        // must still give each of its lines once.
        const auto both = message(QStringLiteral("a"), QStringLiteral("question?"), QStringLiteral("answer."));
        // The view model lists a message once per text.
        QTest::newRow("double stream: sound before microphone, once")
            << true << QList{both, both} << "a/sound I question? | a/microphone Y answer.";
        QTest::newRow("single stream: sound only, no speaker") << false << QList{both, both} << "a/sound - question?";
        // Single stream shows sound only, so a message with nothing else yields no line at all,
        // not an empty one.
        QTest::newRow("single stream: microphone alone gives nothing")
            << false << QList{message(QStringLiteral("m"), QString(), QStringLiteral("me"))} << "";
        // Id "2" comes before id "1" to show that the lines are not sorted by id.
        QTest::newRow("arrival order kept")
            << true << QList{message(QStringLiteral("2"), QStringLiteral("b")), message(QStringLiteral("1"), QStringLiteral("a"))}
            << "2/sound I b | 1/sound I a";
    }
    void transcript()
    {
        QFETCH(bool, doubleStream);
        QFETCH(QList<InterviewCopilotMessage>, speech);
        QFETCH(QString, lines);
        const CopilotSessionPresenter presenter{std::nullopt, doubleStream, {}};
        QCOMPARE(describe(presenter.transcript(speech)), lines);
    }

    // In "both" mode the sound line leads with its translation, "hello", and keeps "hola" as
    // second text. The microphone line stays as spoken and gets no second text.
    void translatedTranscriptKeepsMicrophoneUntranslated()
    {
        const CopilotSessionPresenter presenter{CopilotTranslationMode::both, true, {}};
        const auto m = message(QStringLiteral("a"), QStringLiteral("hola"), QStringLiteral("hi"), QStringLiteral("hello"));
        QCOMPARE(describe(presenter.transcript({m, m})), QStringLiteral("a/sound I hello (hola) | a/microphone Y hi"));
    }

    void firstSeenTimeComesFromTheLookup()
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        // Knows only the id "a". For other ids it returns nothing, and the line must then have no
        // time instead of an invented one.
        const CopilotSessionPresenter presenter{std::nullopt, true, [at](const QString &id) -> std::optional<QDateTime> {
                                                    return id == QLatin1String("a") ? std::optional(at) : std::nullopt;
                                                }};
        const auto lines = presenter.transcript({message(QStringLiteral("a"), QStringLiteral("x")),
                                                 message(QStringLiteral("b"), QStringLiteral("y"))});
        QCOMPARE(lines.at(0).firstSeenAt, std::optional(at));
        QCOMPARE(lines.at(1).firstSeenAt, std::nullopt);
    }

    void questionNumbersFollowFirstArrival()
    {
        InterviewCopilotMessage q1, q2;
        q1.id = QStringLiteral("1");
        q1.question = QStringLiteral("Why us?");
        q2.id = QStringLiteral("2");
        q2.answer = QStringLiteral("   \n ");
        // No translation mode is set, so this text must not stand in for the missing question; the
        // view's question stays empty.
        q2.questionTranslation = QStringLiteral("ignored without a target");
        const CopilotSessionPresenter presenter{std::nullopt, true, {}};
        const QList<CopilotQuestionView> views = presenter.questions({q1, q2});
        QCOMPARE(views.at(0).number, 1);
        QCOMPARE(views.at(1).number, 2);
        QCOMPARE(views.at(1).question, QString());
        // An answer of white space is still being written.
        QVERIFY(views.at(1).isWriting());
        // Real text ends the writing state without any separate flag: the status is worked out
        // from the answer.
        q2.answer = QStringLiteral("Because.");
        QCOMPARE(presenter.questionOf(q2, 1).answerStatus(), CopilotAnswerStatus::written);
        CopilotQuestionView failed = presenter.questionOf(q2, 1);
        // An override wins over the status derived from the text, so an answer that already has
        // words can still show as failed.
        failed.statusOverride = CopilotAnswerStatus::failed;
        QCOMPARE(failed.answerStatus(), CopilotAnswerStatus::failed);
        QVERIFY(!failed.isWriting());
    }

    void statusText()
    {
        // With no status the text is empty, so there is nothing to show.
        QVERIFY(interviewTranscriptionStatusText(InterviewTranscriptionStatus::none).isEmpty());
        QCOMPARE(interviewTranscriptionStatusText(InterviewTranscriptionStatus::restored),
                 QStringLiteral("Live transcription restored."));
        QCOMPARE(interviewTranscriptionStatusText(InterviewTranscriptionStatus::paused),
                 QStringLiteral("Live transcription is paused. Interview billing continues."));
    }

    // Minutes and seconds have two digits; hours appear only once there are some and are not
    // padded. 43,261,000 ms is 12 hours and 61 seconds, hence "12:01:01".
    void elapsedTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("59:59") << qint64((59 * 60 + 59) * 1000) << "59:59";
        // 59,999 ms is cut to 59 whole seconds. Rounding would show a minute that has not passed
        // yet.
        QTest::newRow("fraction dropped") << qint64(59'999) << "00:59";
        QTest::newRow("1:00:05") << qint64((3600 + 5) * 1000) << "1:00:05";
        QTest::newRow("12 hours") << qint64(12 * 3600 * 1000 + 61'000) << "12:01:01";
        // Times below zero show as zero.
        QTest::newRow("negative") << qint64(-5000) << "00:00";
    }
    void elapsedTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ElapsedTimeText::format(milliseconds(ms)), text);
    }

    // Under an hour the text counts in minutes and seconds, so 61 becomes "1:01". The longer rows
    // give hours and minutes and drop the seconds: 7530 s is 2 h, 5 min and 30 s, shown as "2 h 5
    // min left". Past the end it stays at 0:00.
    void timeLeft_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("61 s, en") << false << qint64(61) << "1:01 left";
        QTest::newRow("61 s, zh") << true << qint64(61) << QString::fromUtf8("\u5269 1:01");
        QTest::newRow("59:59, en") << false << qint64(3599) << "59:59 left";
        QTest::newRow("2 h 5 min, en") << false << qint64(2 * 3600 + 5 * 60 + 30) << "2 h 5 min left";
        QTest::newRow("2 h 5 min, zh") << true << qint64(2 * 3600 + 5 * 60)
                                        << QString::fromUtf8("\u5269 2 \u5c0f\u65f6 5 \u5206");
        QTest::newRow("past the end, en") << false << qint64(-30) << "0:00 left";
        QTest::newRow("past the end, zh") << true << qint64(-30) << QString::fromUtf8("\u5269 0:00");
    }
    void timeLeft()
    {
        QFETCH(bool, chinese);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Lives only for this row. If a comparison fails and the function returns early, its
        // destructor still takes it out of the application.
        QTranslator translator;
        if (chinese) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        QCOMPARE(TimeLeftText::format(std::chrono::seconds(seconds)), text);
        // Also runs for the English rows, where nothing was installed and the call has no effect.
        QCoreApplication::removeTranslator(&translator);
    }

    void clockTimeIsLocal()
    {
        // Built in local time and passed on as UTC, so the test holds in any time zone. The 40
        // seconds are dropped, not rounded up.
        const QDateTime local(QDate(2026, 3, 1), QTime(9, 5, 40));
        QCOMPARE(formatClockTime(local.toUTC()), QStringLiteral("09:05"));
    }

    // Letters are set in italics one by one, while digits and Greek letters stay upright. In
    // "a_{ij}" the braces only group: both letters land in one subscript, each with its own
    // italics.
    void tex_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<QString>("rich"); // "" when the converter declines
        QTest::newRow("superscript") << "x^2" << "<i>x</i><sup>2</sup>";
        QTest::newRow("subscript group") << "a_{ij}" << "<i>a</i><sub><i>i</i><i>j</i></sub>";
        QTest::newRow("fraction") << "\\frac{1}{n}" << "<sup>1</sup>\u2044<sub><i>n</i></sub>";
        QTest::newRow("root") << "\\sqrt{2}" << "\u221A<span style=\"text-decoration: overline\">2</span>";
        QTest::newRow("greek and operators") << "\\alpha \\leq \\pi" << "\u03B1\u2264\u03C0";
        // Limits are written as ordinary subscript and superscript after the sign, lower one
        // first. The "=" gets a space on each side even though the source has none.
        QTest::newRow("sum with limits") << "\\sum_{i=1}^{n} i"
                                         << "\u2211<sub><i>i</i> = 1</sub><sup><i>n</i></sup><i>i</i>";
        QTest::newRow("text") << "\\text{if } x" << "if <i>x</i>";
        // The "<" must come out as an entity, because the result is inserted into HTML.
        QTest::newRow("html is escaped") << "a<b" << "<i>a</i> &lt; <i>b</i>";
        // From here on the converter gives up on the whole formula and returns no partial result.
        QTest::newRow("unknown command") << "\\begin{matrix}" << "";
        QTest::newRow("unbalanced group") << "x^{2" << "";
        QTest::newRow("alignment") << "a & b" << "";
    }
    void tex()
    {
        QFETCH(QString, tex);
        QFETCH(QString, rich);
        const std::optional<QString> converted = texToRichText(tex);
        // An empty expectation stands for "declined". For the other rows a declined formula is
        // compared as "<declined>", which makes the failure message readable.
        if (rich.isEmpty())
            QCOMPARE(converted, std::nullopt);
        else
            QCOMPARE(converted.value_or(QStringLiteral("<declined>")), rich);
    }

    // Each row lists pieces that must appear in the HTML and pieces that must not. Checking
    // fragments leaves the surrounding markup free to change.
    void answerMarkdown_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("inline formula") << "Cost is $O(n^2)$ here." << QStringList{"<sup>2</sup>"} << QStringList{"$"};
        QTest::newRow("display formula") << "$$\\frac{a}{b}$$" << QStringList{"\u2044"} << QStringList{"$$"};
        // The text holds backslash and dollar, so both signs are plain characters and nothing
        // between them is read as a formula.
        QTest::newRow("escaped dollar") << "It costs \\$5 and \\$6." << QStringList{"$5", "$6"} << QStringList{"<sup>"};
        // Once an answer uses \( for its formulas, single dollars count as money. Otherwise "5 or
        // " would be taken for a formula.
        QTest::newRow("single dollars are text beside \\(")
            << "Pay $5 or $6, see \\(x^2\\)." << QStringList{"$5", "$6", "<sup>2</sup>"} << QStringList{};
        // Falls back to the source in code style, so the reader still sees the formula when it
        // cannot be drawn.
        QTest::newRow("undrawable formula shows its source")
            << "$\\begin{pmatrix}1\\end{pmatrix}$" << QStringList{"<code>", "\\begin{pmatrix}"} << QStringList{};
        // Formulas must be taken out before Markdown reads the text, or the two underscores would
        // be paired as emphasis.
        QTest::newRow("underscores inside a formula are not emphasis")
            << "$a_1 + b_1$" << QStringList{"<sub>1</sub>"} << QStringList{"<em>"};
        // The tag is escaped and shown as text, while Markdown in the same line still works and
        // gives bold type.
        QTest::newRow("raw html stays text")
            << "<img src=x> **bold**" << QStringList{"&lt;img", "font-weight"} << QStringList{"<img"};
    }
    void answerMarkdown()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        const QString html = answerMarkdownToHtml(markdown);
        for (const QString &part : contains)
            QVERIFY2(html.contains(part), qPrintable(part + QStringLiteral(" missing in ") + html));
        for (const QString &part : absent)
            QVERIFY2(!html.contains(part), qPrintable(part + QStringLiteral(" present in ") + html));
    }
};

KESTROVA_TEST_MAIN(TestCopilotSessionPresenter)
#include "tst_copilot_session_presenter.moc"
