/*
 * Tests how a resume preview is built from a stream of text pieces. Events are folded by the
 * state's reduce() into a generation, a sequence number, the text so far and a flag for lost
 * pieces. The parser then turns that text, usually JSON cut off at an arbitrary point, into a
 * Resume if it holds anything to show. A reader does the same step by step, and the central rule
 * is that after each event it must give exactly what a fresh parse of the whole text gives. Fixed
 * cases, random splices and a JSON conformance suite are run against that rule.
 */
#include "domain/models/resume/resume_import_preview.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

// Starts a generation and carries no text. The defaults give the normal case, sequence 0, so the
// first delta after it is expected to have sequence 1.
ResumeImportPreviewStreamEvent reset(qint64 generation, qint64 sequence = 0, QString id = QStringLiteral("1-0"))
{
    return {std::move(id), ResumeImportPreview{ResumeImportPreviewKind::reset, generation, sequence, std::nullopt}};
}

// The event id is made from both numbers, so different deltas get different ids and a test can
// tell which event was applied last.
ResumeImportPreviewStreamEvent delta(qint64 generation, qint64 sequence, QString text)
{
    return {QStringLiteral("%1-%2").arg(generation).arg(sequence),
            ResumeImportPreview{ResumeImportPreviewKind::delta, generation, sequence, std::move(text)}};
}

// One event and whether it changes the state.
struct Step {
    ResumeImportPreviewStreamEvent event;
    bool changes = true;
};

// The state after the last step. needsReset is true when a piece was lost and the text therefore
// has a hole.
struct Expected {
    std::optional<qint64> generation;
    qint64 sequence = -1;
    QString text;
    bool needsReset = false;
};

// The fields are filled by position. The third is not a title but the separator placed between
// skills.
const ResumeImportPreviewTitles kTitles{
    QStringLiteral("Education"), QStringLiteral("Experience"), QStringLiteral(u"\u3001"), QStringLiteral("Contact"),
    QStringLiteral("Projects"),  QStringLiteral("Skills"),     QStringLiteral("Summary")};

// What tryParse gives for a preview with these parts; lists left empty are absent.
Resume preview(ResumePersonalInfo info, QList<ResumeExperienceItem> experience = {},
               QList<ResumeEducationItem> education = {}, QList<ResumeProjectItem> projects = {},
               QList<ResumeCustomSectionItem> custom = {})
{
    Resume r;
    // The section titles come from kTitles for each expected preview, so a parser that took titles
    // from the document would fail the comparison.
    r.metadata = ResumeMetadata{kTitles.personalInfoTitle, kTitles.experienceTitle, kTitles.educationTitle,
                                kTitles.projectsTitle};
    r.personalInfo = std::move(info);
    // An empty list stays absent, because an empty list and an absent one compare as different.
    if (!experience.isEmpty())
        r.professionalExperience = experience;
    if (!education.isEmpty())
        r.education = education;
    if (!projects.isEmpty())
        r.projects = projects;
    if (!custom.isEmpty())
        r.customSections = custom;
    return r;
}

ResumePersonalInfo named(const QString &name)
{
    return ResumePersonalInfo{.name = name};
}

// If the variable is unset this is empty. The suite's folder is then not found under the resulting
// path, and the test that needs it fails on its empty file list.
QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("KESTROVA_SOURCE_DIR"));
}

// The JSON parsing cases of JSONTestSuite, kept with the tests.
QStringList jsonTestSuiteFiles()
{
    const QDir dir(sourceDir() + QStringLiteral("/tests/testdata/JSONTestSuite/test_parsing"));
    QStringList out;
    // Sorted by name, so the files run in the same order on each machine.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        out.append(dir.filePath(name));
    return out;
}

// One document with each section the parser reads, plus escaped quotes, a line break, a unicode
// escape, a number with sign and exponent, a literal and a null. Cutting it at any point therefore
// reaches many different reader states.
const QString kImportedResume = QStringLiteral(
    "{\"personal_info\":{\"name\":\"Lin Qiao\",\"phone\":\"13800001234\",\"email\":\"lin@example.com\",\"other\":\"Shanghai\"},"
    "\"summary\":\"Backend engineer.\\nSix years of payments.\",\"skills\":[\"Go\",\"Kubernetes\"],"
    "\"professional_experience\":[{\"company\":\"Harbor Pay\",\"position\":\"Senior Engineer\",\"duration\":\"2020-2024\","
    "\"location\":\"Shanghai\",\"description\":\"Built the \\\"settlement\\\" pipeline.\"}],"
    "\"education\":[{\"institution\":\"Tongji\",\"degree_program\":\"BSc\",\"duration\":\"2014-2018\"}],"
    "\"projects\":[{\"name\":\"Ledger\",\"role\":\"Lead\",\"description\":\"Double-entry \\u0041PI\"}],"
    "\"custom_sections\":[{\"section_title\":\"Awards\",\"section_content\":\"First prize\"}],\"n\":-12.5e3,\"t\":true,\"z\":null}");

// Feeds `text` through preview events of `chunk` code units and checks after every event
// that the reader, which reads on from where it was, gives what a fresh parse gives.
void checkReadsOnLikeAFreshParse(const QString &text, qsizetype chunk)
{
    ResumeImportPreviewState state;
    ResumeImportPreviewReader reader;
    state = ResumeImportPreviewState::reduce(std::move(state), reset(1));
    qint64 sequence = 0;
    // Sequences run on from the reset at 0 without a gap, so the state simply appends. The last
    // piece may be shorter, since mid() stops at the end of the text.
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        state = ResumeImportPreviewState::reduce(std::move(state), delta(1, ++sequence, text.mid(at, chunk)));
        // The same reader is kept across the loop while the parser starts over each time, so what
        // the reader wrongly remembers shows up as a difference at the first event where it
        // matters.
        const std::optional<Resume> read = reader.read(state, kTitles);
        const std::optional<Resume> fresh = ResumeImportPreviewParser::tryParse(state.text(), kTitles);
        if (read != fresh) {
            // QFAIL returns from this helper only and not from the test that called it. A caller
            // that loops has to ask QTest whether the test has failed.
            QFAIL(qPrintable(QStringLiteral("after %1 units of %2: read %3, fresh parse %4")
                                 .arg(state.text().size())
                                 .arg(text.left(200))
                                 .arg(read ? read->toString() : QStringLiteral("none"),
                                      fresh ? fresh->toString() : QStringLiteral("none"))));
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(std::optional<Resume>)

class TestResumeImportPreview : public QObject {
    Q_OBJECT
private slots:
    void reduce_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("a reset, then two deltas")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {delta(3, 2, "b")}} << Expected{3, 2, "ab", false};
        QTest::newRow("the same delta twice")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {delta(3, 1, "a"), false}} << Expected{3, 1, "a", false};
        // The generation is compared before the sequence: sequence 2 would be next, but generation
        // 2 is older than 3, so the event is ignored.
        QTest::newRow("an older generation")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {delta(2, 2, "x"), false}} << Expected{3, 1, "a", false};
        // Sequence 3 after 1 means that 2 was lost. The later pieces are still appended, giving
        // "acd", and the flag stays set when 4 follows in order.
        QTest::newRow("a lost delta sets needsReset and text goes on")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {delta(3, 3, "c")}, {delta(3, 4, "d")}}
            << Expected{3, 4, "acd", true};
        // Sequence 0 is lower than the current 3, yet the reset is accepted because the state is
        // waiting for one. The next row is the same reset without a gap, which is ignored.
        QTest::newRow("a reset of the generation clears it")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {delta(3, 3, "c")}, {reset(3)}} << Expected{3, 0, "", false};
        QTest::newRow("a reset without a gap is a late event")
            << QList<Step>{{reset(3)}, {delta(3, 1, "a")}, {reset(3), false}} << Expected{3, 1, "a", false};
        QTest::newRow("a first delta with sequence 1")
            << QList<Step>{{delta(5, 1, "x")}} << Expected{5, 1, "x", false};
        // A fresh state expects a generation to begin at 0 or 1, so starting at 2 already counts
        // as a gap.
        QTest::newRow("a first delta with sequence 2") << QList<Step>{{delta(5, 2, "x")}} << Expected{5, 2, "x", true};
        QTest::newRow("a new generation starts over and clears the gap")
            << QList<Step>{{delta(5, 2, "x")}, {delta(6, 1, "y")}} << Expected{6, 1, "y", false};
        // A new generation is taken over whatever its sequence is, but a reset at 2 leaves earlier
        // events unaccounted for, so the flag is set.
        QTest::newRow("a reset that is not at sequence 0 of a new generation")
            << QList<Step>{{reset(2)}, {reset(3, 2)}} << Expected{3, 2, "", true};
    }
    void reduce()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(Expected, expected);
        ResumeImportPreviewState state;
        for (const Step &step : steps) {
            bool changed = false;
            // Copied before the event and passed to reduce() by copy, so an event that is reported
            // as no change can be checked to leave the whole state equal, including the last event
            // id.
            const ResumeImportPreviewState before = state;
            state = ResumeImportPreviewState::reduce(state, step.event, &changed);
            QCOMPARE(changed, step.changes);
            if (!changed)
                QCOMPARE(state, before);
            else
                QCOMPARE(state.lastEventId(), std::optional<QString>(step.event.eventId));
        }
        QCOMPARE(state.generation(), expected.generation);
        QCOMPARE(state.sequence(), expected.sequence);
        QCOMPARE(state.text(), expected.text);
        QCOMPARE(state.needsReset(), expected.needsReset);
    }

    void textStopsAtItsCap()
    {
        // Four units below the limit of 262,144. The next ten units are therefore cut to "0123"
        // rather than refused as a whole.
        ResumeImportPreviewState state = ResumeImportPreviewState::reduce({}, delta(1, 1, QString(262'140, u'a')));
        state = ResumeImportPreviewState::reduce(std::move(state), delta(1, 2, QStringLiteral("0123456789")));
        QCOMPARE(state.text().size(), ResumeImportPreviewState::kMaxTextLength);
        QVERIFY(state.text().endsWith(QLatin1String("a0123")));
        bool changed = false;
        // A piece that no longer fits still counts as received. If the sequence stood still, the
        // next delta would look like a gap.
        state = ResumeImportPreviewState::reduce(std::move(state), delta(1, 3, QStringLiteral("more")), &changed);
        QVERIFY(changed); // the sequence moved on
        QCOMPARE(state.sequence(), 3);
        QCOMPARE(state.text().size(), ResumeImportPreviewState::kMaxTextLength);
        // A new generation begins with empty text, so the full buffer of the old one does not hold
        // it back.
        state = ResumeImportPreviewState::reduce(std::move(state), delta(2, 1, QStringLiteral("{")));
        QCOMPARE(state.text(), QStringLiteral("{"));
    }

    void tryParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Resume>>("expected");
        const std::optional<Resume> none;

        QTest::newRow("cut inside a name") << "{\"personal_info\": {\"name\": \"Li" << std::optional(preview(named("Li")));
        // The name exists but is still empty, so there is nothing to show and the result is none
        // rather than an empty resume.
        QTest::newRow("cut right after the opening quote") << "{\"personal_info\": {\"name\": \"" << none;
        QTest::newRow("cut inside a key") << "{\"personal_in" << none;
        // A key whose value has not begun adds nothing and does not disturb what was read before
        // it.
        QTest::newRow("cut after a colon") << "{\"personal_info\": {\"name\": \"A\"}, \"summary\":"
                                           << std::optional(preview(named("A")));
        QTest::newRow("an empty object") << "{}" << none;
        // Only whitespace and one opening fence may come before the brace; other text in front
        // gives no preview at all.
        QTest::newRow("prose before the brace") << "Here it is: {\"personal_info\": {\"name\": \"A\"}}" << none;
        QTest::newRow("an opening fence") << "```JSON\n{\"personal_info\": {\"name\": \"A\"}}"
                                          << std::optional(preview(named("A")));
        QTest::newRow("a closing fence") << "{\"personal_info\": {\"name\": \"A\"}}\n```  \n"
                                         << std::optional(preview(named("A")));
        // Backquotes at the very end could be the start of a closing fence, so they are held back
        // until more text shows what they are.
        QTest::newRow("backquotes inside a cut text are stripped")
            << "{\"personal_info\": {\"name\": \"A``" << std::optional(preview(named("A")));
        QTest::newRow("a fence without json") << "  ```\n{\"summary\": \"S\"}" << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}}));
        QTest::newRow("four backquotes are not a fence") << "````{\"summary\": \"S\"}" << none;
        // The number, the null and the empty text are skipped, and "  Rust  " is trimmed before
        // the join.
        QTest::newRow("skills: texts only, trimmed, joined")
            << "{\"skills\": [\"Go\", 3, \"\", \"  Rust  \", null]}"
            << std::optional(preview({}, {}, {}, {}, {{"Skills", QStringLiteral(u"Go\u3001Rust")}}));
        // The limit counts kept entries, not those read: the blank second one is skipped, so A, C,
        // D and E fill the four places. F comes too late, and the 7 is not an object.
        QTest::newRow("entries: empty ones skipped, four kept")
            << "{\"professional_experience\": [{\"company\": \"A\"}, {\"company\": \" \", \"position\": \"\"}, {\"company\": \"C\"},\n"
                   "                   {\"position\": \"D\"}, {\"location\": \"E\"}, {\"company\": \"F\"}, 7]}"
            << std::optional(preview({}, {{"A", "", "", "", ""}, {"C", "", "", "", ""}, {"", "D", "", "", ""}, {"", "", "", "E", ""}}));
        // What was read before the broken literal stays, while the skills after it are lost.
        QTest::newRow("a broken literal ends the reading")
            << "{\"summary\": \"S\", \"x\": tru, \"skills\": [\"Go\"]}" << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}}));
        QTest::newRow("a literal cut by the end")
            << "{\"summary\": \"S\", \"x\": tru" << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}}));
        QTest::newRow("a long name is cut to 80")
            << QStringLiteral("{\"personal_info\": {\"name\": \"%1\"}}").arg(QString(100, u'n'))
            << std::optional(preview(named(QString(80, u'n'))));
        // The tab, the line breaks and the ideographic space U+3000 all count as whitespace. Runs
        // inside the text shrink to one space and those at its ends vanish.
        QTest::newRow("whitespace runs become one space")
            << "{\"personal_info\": {\"name\": \"\\tLin\\n\\n  Qiao \\u3000\"}}" << std::optional(preview(named("Lin Qiao")));
        QTest::newRow("an escaped quote") << "{\"personal_info\": {\"name\": \"a\\\"b\"}}" << std::optional(preview(named("a\"b")));
        QTest::newRow("cut right after a backslash") << "{\"personal_info\": {\"name\": \"ab\\" << std::optional(preview(named("ab")));
        QTest::newRow("cut inside a unicode escape") << "{\"personal_info\": {\"name\": \"ab\\u12" << std::optional(preview(named("ab")));
        // The name keeps the part before the bad escape. Phone and summary come after it and are
        // not read.
        QTest::newRow("a bad unicode escape ends the reading")
            << "{\"personal_info\": {\"name\": \"ab\\u12zz\", \"phone\": \"1\"}, \"summary\": \"S\"}" << std::optional(preview(named("ab")));
        // An unknown escape gives its own character, so \q becomes q. The form feed and the run of
        // \n, \r and \t each turn into one space, while the backspace is not whitespace and stays.
        QTest::newRow("escapes") << "{\"summary\": \"\\u0041\\/\\\\\\b\\fx\\n\\r\\ty\\q\"}"
                                 << std::optional(preview({}, {}, {}, {}, {{"Summary", "A/\\\b x yq"}}));
        QTest::newRow("a later duplicate wins") << "{\"personal_info\": {\"name\": \"a\", \"name\": \"b\"}}"
                                                << std::optional(preview(named("b")));
        // The number is a valid value and, as a later duplicate, replaces the object, so the name
        // is gone.
        QTest::newRow("a number that replaces a contact block")
            << "{\"personal_info\": {\"name\": \"a\"}, \"personal_info\": 12, \"summary\": \"S\"}"
            << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}}));
        // 12x is no value, so it replaces nothing and the name stays. Unlike a broken literal it
        // does not end the reading: the summary after it is still found.
        QTest::newRow("a token that is not a number is no value")
            << "{\"personal_info\": {\"name\": \"a\"}, \"personal_info\": 12x, \"summary\": \"S\"}"
            << std::optional(preview(named("a"), {}, {}, {}, {{"Summary", "S"}}));
        QTest::newRow("a stray character ends the object")
            << "{\"summary\": \"S\" x, \"skills\": [\"Go\"]}" << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}}));
        QTest::newRow("a comma lets the list go on")
            << "{\"skills\": [{ , \"Go\"]}" << std::optional(preview({}, {}, {}, {}, {{"Skills", "Go"}}));
        QTest::newRow("the document's titles are not read")
            << "{\"metadata\": {\"education_section_title\": \"Studies\"}, \"education\": [{\"institution\": \"T\"}]}"
            << std::optional(preview({}, {}, {{"T", "", "", "", ""}}));
        // Summary and skills lead the list although they come last in the text. The empty object
        // is skipped without using a place, so 1, 2, 3 and 4 are kept and 5 is dropped.
        QTest::newRow("custom sections: summary, skills, then four of the rest")
            << "{\"custom_sections\": [{\"section_title\": \"1\"}, {\"section_content\": \"2\"}, {}, {\"section_title\": \"3\"},\n"
                   "                   {\"section_title\": \"4\"}, {\"section_title\": \"5\"}], \"skills\": [\"Go\"], \"summary\": \"S\"}"
            << std::optional(preview({}, {}, {}, {}, {{"Summary", "S"}, {"Skills", "Go"}, {"1", ""}, {"", "2"}, {"3", ""}, {"4", ""}}));
        // Phone is cut from 200 to 160 units and the description from 700 to 600. The avatar is
        // not taken over. The expected project lists its fields in the struct's order, which is
        // not the order of the text.
        QTest::newRow("fields and their limits")
            << QStringLiteral("{\"personal_info\": {\"phone\": \"%1\", \"email\": \"e\", \"other\": \"o\", \"avatar\": \"x.png\"},\n"
                   "                   \"projects\": [{\"name\": \"N\", \"role\": \"R\", \"duration\": \"D\", \"location\": \"L\", \"description\": \"%2\"}]}")
                   .arg(QString(200, u'1'), QString(700, u'd'))
            << std::optional(preview(ResumePersonalInfo{.phone = QString(160, u'1'), .email = "e", .other = "o"}, {}, {},
                                     {{"N", QString(600, u'd'), "D", "R", "L"}}));
        // The name has 79 units followed by a character of two. Cutting at 80 would leave half of
        // that pair, so the result is 79 units long.
        QTest::newRow("a cut never halves a surrogate pair")
            << QStringLiteral("{\"personal_info\": {\"name\": \"%1%2\"}}").arg(QString(79, u'n'), QStringLiteral(u"\U0001F600"))
            << std::optional(preview(named(QString(79, u'n'))));
    }
    void tryParse()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Resume>, expected);
        const std::optional<Resume> parsed = ResumeImportPreviewParser::tryParse(text, kTitles);
        // The text forms are compared first so that a failure prints both resumes in readable
        // form. The comparison of the values then also catches differences the text might not
        // show.
        QCOMPARE(parsed ? parsed->toString() : QStringLiteral("none"), expected ? expected->toString() : QStringLiteral("none"));
        QCOMPARE(parsed, expected);
    }

    // Deeper containers do not count, and depth costs no stack.
    void deepNesting()
    {
        // As many open brackets as the preview text can hold. A parser that called itself for each
        // level would need that many stack frames.
        const QString brackets(262'144, u'[');
        QCOMPARE(ResumeImportPreviewParser::tryParse(brackets, kTitles), std::optional<Resume>());
        QCOMPARE(ResumeImportPreviewParser::tryParse(QStringLiteral("{\"skills\": ") + brackets, kTitles),
                 std::optional<Resume>());
        // The 70 levels exceed what is kept, but their closing brackets must still be matched. If
        // the count went wrong, the skills after them would not be found in the root object.
        const QString deep = QString(70, u'[') + QString(70, u']');
        QCOMPARE(ResumeImportPreviewParser::tryParse(QStringLiteral("{\"x\": ") + deep + QStringLiteral(", \"skills\": [\"Go\"]}"),
                                                     kTitles),
                 std::optional(preview({}, {}, {}, {}, {{"Skills", "Go"}})));

        // The reader keeps 64 levels (the root is one) and drops the 65th.
        for (const int levels : {63, 64}) {
            PartialJsonReader reader;
            // With 63 nested objects plus the root, 64 levels are in use and the innermost keeps
            // its "v". With 64 the last object is the 65th level: it is dropped, so the walk still
            // counts 63 steps, and its "v" must not end up in the parent.
            reader.feed(QStringLiteral("{") + QStringLiteral("\"a\":{").repeated(levels) + QStringLiteral("\"v\":\"x\""));
            int depth = 0;
            bool found = false;
            reader.withRoot([&](const PartialJsonValue *root) {
                const PartialJsonValue *node = root;
                while (node && node->member(QStringLiteral("a"))) {
                    node = node->member(QStringLiteral("a"));
                    ++depth;
                }
                found = node && node->member(QStringLiteral("v"));
            });
            QCOMPARE(depth, 63);
            QCOMPARE(found, levels == 63);
        }
    }

    // However the text arrives, reading on gives what reading it whole gives.
    void readsOnLikeAFreshParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chunk");
        // One unit at a time stops inside each token, while the larger pieces cross several tokens
        // in a single event.
        for (const int chunk : {1, 3, 16, 100}) {
            QTest::addRow("imported resume by %d", chunk) << kImportedResume << chunk;
            QTest::addRow("fenced by %d", chunk) << QStringLiteral("\n```json\n") + kImportedResume + QStringLiteral("\n```\n") << chunk;
        }
        // While backquotes are the last thing received they may be a fence and are left out; the
        // next unit shows they are text. The reader then has to give them back as a fresh parse
        // does.
        QTest::newRow("backquotes that turn out to be text")
            << "{\"summary\": \"a `` b ``` c\", \"skills\": [\"`\", \"``\", \"x```\"]}   ``` " << 1;
        // After "12" the token still looks like a number, and the x then makes it no value. A
        // reader that had already replaced the contact block must be able to bring the name back.
        QTest::newRow("numbers that stop being numbers")
            << "{\"personal_info\": {\"name\": \"a\"}, \"personal_info\": 12x, \"personal_info\": -3.5e2 , \"summary\": \"S\"}" << 1;
        QTest::newRow("a literal that breaks") << "{\"summary\": \"S\", \"skills\": [\"a\"], \"x\": nul, \"y\": \"z\"}" << 1;
        QTest::newRow("whitespace, then more") << "{\"summary\": \"S  \t\n \", \"skills\": [\"a\"  \n  ,  \"b\"]  }  \n\n" << 1;
        // Fed unit by unit, so each escape is cut at each of its positions, ending with one that
        // turns out to be invalid.
        QTest::newRow("escapes split anywhere") << "{\"summary\": \"a\\\"b\\\\c\\u00e9d\\u12zz\", \"skills\": [\"x\"]}" << 1;
        QTest::newRow("too deep") << "{\"skills\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"a\"]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]], \"x\"], \"summary\": \"S\"}"
                                  << 1;
    }
    void readsOnLikeAFreshParse()
    {
        QFETCH(QString, text);
        QFETCH(int, chunk);
        checkReadsOnLikeAFreshParse(text, chunk);
    }

    void readsOnThroughRandomPieces()
    {
        // The fixed seed gives the same cuts on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 40; ++round) {
            const qsizetype cut = random.bounded(int(kImportedResume.size()));
            // Joins the beginning of the document to an unrelated later part of it. This usually
            // breaks the syntax in the middle of a token, which the fixed cases cover only at
            // chosen places. The piece size is 1 to 40 units.
            const QString text = kImportedResume.left(cut) + kImportedResume.mid(random.bounded(int(kImportedResume.size())));
            checkReadsOnLikeAFreshParse(text, 1 + random.bounded(40));
        }
    }

    // A copy that grows from an older point is not mistaken for the text the reader read.
    void copiesThatDivergeAreReadAfresh()
    {
        ResumeImportPreviewState base = ResumeImportPreviewState::reduce({}, delta(1, 1, "{\"summary\": \"S"));
        // Keeps the state as it was after the first delta. Both copies then receive a delta with
        // generation 1 and sequence 2 but with different text, so those two numbers alone cannot
        // tell the reader whether it may read on.
        const ResumeImportPreviewState other = base;
        ResumeImportPreviewReader reader;
        base = ResumeImportPreviewState::reduce(std::move(base), delta(1, 2, "1\", \"skills\": [\"Go\"]}"));
        QCOMPARE(reader.read(base, kTitles), std::optional(preview({}, {}, {}, {}, {{"Summary", "S1"}, {"Skills", "Go"}})));
        const ResumeImportPreviewState diverged = ResumeImportPreviewState::reduce(other, delta(1, 2, "2\"}"));
        QCOMPARE(reader.read(diverged, kTitles), std::optional(preview({}, {}, {}, {}, {{"Summary", "S2"}})));
        // Going back to the first copy after reading the other one must also give its own result,
        // not leftovers of the text read in between.
        QCOMPARE(reader.read(base, kTitles), ResumeImportPreviewParser::tryParse(base.text(), kTitles));

        // New titles, same text: the preview follows the titles.
        ResumeImportPreviewTitles chinese = kTitles;
        chinese.summaryTitle = QStringLiteral(u"\u6458\u8981");
        // The text is unchanged, so a result remembered by text alone would still carry the old
        // summary title.
        QCOMPARE(reader.read(base, chinese)->customSections->first().sectionTitle, chinese.summaryTitle);
    }

    // Every file of the suite, bare and as a member value, read whole and piece by piece.
    void jsonTestSuiteDoesNotBreakTheReader()
    {
        const QStringList files = jsonTestSuiteFiles();
        // Without this check a missing folder would make the loop run zero times and the test
        // pass.
        QVERIFY2(!files.isEmpty(), "No JSON conformance files in tests/testdata/JSONTestSuite");
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Invalid UTF-8 is decoded to replacement characters, so files with broken encoding
            // still give a text to parse. The result of the bare parse is not checked, since it
            // only has to return.
            const QString content = QString::fromUtf8(file.readAll());
            (void)ResumeImportPreviewParser::tryParse(content, kTitles);
            // The outer object is left unclosed on purpose, like a text still arriving. The
            // summary stands before the file's content, so it must survive whatever that content
            // does to the rest.
            const QString wrapped = QStringLiteral("{\"summary\": \"S\", \"skills\": ") + content;
            const auto whole = ResumeImportPreviewParser::tryParse(wrapped, kTitles);
            QVERIFY2(whole && whole->customSections && whole->customSections->first().sectionContent == QLatin1String("S"),
                     qPrintable(path));
            // Each event costs a fresh parse of all the text so far. Growing the piece size with
            // the length keeps long files to about forty events, and short ones use pieces of 7
            // units.
            checkReadsOnLikeAFreshParse(wrapped, std::max<qsizetype>(7, wrapped.size() / 40));
            // A failure inside the helper does not leave this loop, so it is looked up here to
            // stop and to name the file.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(path));
        }
    }
};

KESTROVA_TEST_MAIN(TestResumeImportPreview)
#include "tst_resume_import_preview.moc"
