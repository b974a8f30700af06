/*
 * Checks the rules behind the interview pickers by feeding inputs to free functions and comparing
 * the texts, classes, colours and heights they return. Most checks are a pair of slots: the _data
 * slot declares typed columns and named rows, and Qt Test calls its partner once for each row,
 * where QFETCH reads the values by column name. Names and types must therefore agree between the
 * two. The hotword checks chain functions: a draft is parsed first, and the resulting list goes to
 * the validator, the counter or the key. No check leaves state for the next.
 */
#include "ui/interview/view_models/interview_picker_rules.h"

#include <QTest>

using namespace interview_pickers;

// Makes the optional known to Qt's metatype system, which addColumn and QFETCH use to carry the
// "ms" column of the latency table.
Q_DECLARE_METATYPE(std::optional<qint64>)

// The pickers' display tables, in the English interface (the source texts).
class TstInterviewPickerRules : public QObject {
    Q_OBJECT
private slots:
    // Regions match without regard to case or outer blanks, and an empty one counts as the main
    // server. Unknown regions still get a name, so the picker has a text to show for them.
    void regionNames_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("name");
        QTest::newRow("main with blanks") << " Main " << "Beijing";
        QTest::newRow("cn-beijing") << "cn-beijing-2" << "Beijing";
        QTest::newRow("beijing prefix") << "beijing-a" << "Beijing";
        QTest::newRow("empty") << "" << "Beijing";
        QTest::newRow("eu-frankfurt, upper case") << "EU-Frankfurt-1" << "Frankfurt";
        QTest::newRow("frankfurt") << "frankfurt" << "Frankfurt";
        // A suffix is accepted after "eu-frankfurt" but not after the bare "frankfurt", so
        // loosening that comparison would break this row.
        QTest::newRow("frankfurt-2 is not an exact match") << "frankfurt-2" << "Other region";
        QTest::newRow("us-west") << "us-west-1" << "US West";
        QTest::newRow("anything else") << "ap-south" << "Other region";
    }
    void regionNames()
    {
        QFETCH(QString, region);
        QFETCH(QString, name);
        QCOMPARE(edgeRegionDisplayName(region), name);
    }

    // A missing region is a separate input from the empty string in the table above, and both must
    // lead to the same name.
    void noRegionIsTheMainServer() { QCOMPARE(edgeRegionDisplayName(std::nullopt), QStringLiteral("Beijing")); }

    // The rows sit on both sides of each limit: 79 is good, 80 to 199 is fair, and 200 and above
    // is poor. A change from "less than" to "at most" in either limit fails here.
    void latency_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<std::optional<qint64>>("ms");
        QTest::addColumn<int>("klass");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        const int measured = int(InterviewEdgeLatencyPhase::measured);
        QTest::newRow("79 ms") << measured << std::optional<qint64>(79) << int(LatencyClass::good) << "79 ms" << "#e4f3ea";
        QTest::newRow("80 ms") << measured << std::optional<qint64>(80) << int(LatencyClass::fair) << "80 ms" << "#fef1d6";
        QTest::newRow("199 ms") << measured << std::optional<qint64>(199) << int(LatencyClass::fair) << "199 ms"
                                << "#fef1d6";
        QTest::newRow("200 ms") << measured << std::optional<qint64>(200) << int(LatencyClass::poor) << "200 ms"
                                << "#feecec";
        // Measured without a value means that the probe finished and got no answer. It is poor,
        // unlike the two unmeasured phases below, which have no value either but stay neutral.
        QTest::newRow("unreachable") << measured << std::optional<qint64>() << int(LatencyClass::poor)
                                     << "Network unreachable" << "#feecec";
        QTest::newRow("idle") << int(InterviewEdgeLatencyPhase::idle) << std::optional<qint64>()
                              << int(LatencyClass::neutral) << "Not tested" << "#fbf9f6";
        QTest::newRow("measuring") << int(InterviewEdgeLatencyPhase::measuring) << std::optional<qint64>()
                                   << int(LatencyClass::neutral) << "Testing\u2026" << "#fbf9f6";
    }
    void latency()
    {
        QFETCH(int, phase);
        QFETCH(std::optional<qint64>, ms);
        QFETCH(int, klass);
        QFETCH(QString, text);
        QFETCH(QString, background);
        const InterviewEdgeLatency latency{InterviewEdgeLatencyPhase(phase), ms};
        // The enum is compared as int because the table stores it as int.
        QCOMPARE(int(latencyClass(latency)), klass);
        QCOMPARE(latencyText(latency), text);
        // The first colour of the pair is the background. QColor::name() gives lower-case #rrggbb,
        // so the expected values must be written that way.
        QCOMPARE(latencyColors(latencyClass(latency)).first.name(), background);
    }

    void rates_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QString>("text");
        QTest::newRow("main server") << 10 << false << "10 points/min";
        QTest::newRow("node") << 20 << false << "20 points/min";
        // The number is shown exactly as passed and the flag only adds the suffix, so the caller
        // must pass a rate that already contains the translation: 30 stays 30.
        QTest::newRow("main server with translation") << 30 << true << "30 points/min (including translation)";
        QTest::newRow("node with translation") << 40 << true << "40 points/min (including translation)";
    }
    void rates()
    {
        QFETCH(int, points);
        QFETCH(bool, translation);
        QFETCH(QString, text);
        QCOMPARE(billingRateDisplayName(points, translation), text);
    }

    void readiness_data()
    {
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("label"); // empty: none, the node can be chosen
        QTest::newRow("healthy and ready") << true << true << true << true << "";
        // A node that reports ready can be chosen before its check is done, even with alive still
        // false. The alive flag blocks only once the check has finished, as in "not alive".
        QTest::newRow("ready before the check") << true << false << true << false << "";
        QTest::newRow("not checked yet") << true << true << false << false << "Checking service readiness";
        QTest::newRow("not alive") << true << false << false << true << "Service status check failed";
        // Poor health wins over readiness: alive, ready and checked are all true here and the node
        // is still refused.
        QTest::newRow("not healthy") << false << true << true << true << "Service status check failed";
        QTest::newRow("not ready") << true << true << false << true << "Service not ready";
    }
    void readiness()
    {
        QFETCH(bool, healthy);
        QFETCH(bool, alive);
        QFETCH(bool, ready);
        QFETCH(bool, checked);
        QFETCH(QString, label);
        // The four flags are set by position and share one type, so reordering them in the struct
        // would still compile and silently change what these rows test.
        InterviewEdgeNode node{QStringLiteral("n"), QStringLiteral("r"), QString(), healthy, alive, ready, checked};
        QCOMPARE(nodeReadinessLabel(node).value_or(QString()), label);
        // Ties the two functions together: a node can be chosen exactly when it has no label, so
        // no node is refused without a reason shown.
        QCOMPARE(isNodeSelectable(node), label.isEmpty());
    }

    void hotwordDraft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        // U+FF1B is the full-width semicolon. Duplicates are found without regard to case and the
        // first spelling stays in its place, so "alpha" and " beta" disappear while "Alpha" and
        // "Beta" remain.
        QTest::newRow("mixed separators, case duplicates")
            << QStringLiteral("Alpha,alpha\uFF1BBeta\n\n beta;Gamma") << QStringList{"Alpha", "Beta", "Gamma"};
        // Separators in a row leave empty pieces, which are dropped, and blanks around a term are
        // trimmed.
        QTest::newRow("full-width comma and runs") << QStringLiteral("a\uFF0C\uFF0C,b ;; c") << QStringList{"a", "b", "c"};
        QTest::newRow("blank only") << QStringLiteral(" \n , ; ") << QStringList{};
    }
    void hotwordDraft()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QCOMPARE(parseHotwordDraft(text), terms);
        QCOMPARE(hotwordCounterText(int(terms.size())), QString::number(terms.size()) + QStringLiteral("/200"));
        // No value means no error, and this holds for the empty list of the blank draft too.
        QVERIFY(!validateHotwords(terms));
    }

    void hotwordLimits_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("codePoints");
        QTest::addColumn<QString>("error");
        QTest::newRow("200 terms") << 200 << 4 << "";
        // One term above the limit. The parser must not cut the list itself, or the validator
        // would never see the 201st term and the user would not be told.
        QTest::newRow("201 terms") << 201 << 4 << "You can save up to 200 professional terms";
        QTest::newRow("64 code points outside the BMP") << 1 << 64 << "";
        QTest::newRow("65 code points") << 1 << 65 << "Each professional term must be 64 characters or fewer";
    }
    void hotwordLimits()
    {
        QFETCH(int, count);
        QFETCH(int, codePoints);
        QFETCH(QString, error);
        QStringList lines;
        // U+1F600 is two UTF-16 units: the limit counts code points.
        const QString wide = QString::fromUcs4(U"\U0001F600");
        // The leading number keeps the terms distinct, otherwise the parser would merge them. Its
        // digits count towards the length: term 200 is three digits and one emoji, 4 code points.
        // In the 64 row the term is "0" and 63 emoji, 64 code points but 127 UTF-16 units.
        // codePoints must be at least the number of digits.
        for (int i = 0; i < count; ++i)
            lines << QString::number(i) + wide.repeated(codePoints - QString::number(i).size());
        const QStringList terms = parseHotwordDraft(lines.join(QLatin1Char('\n')));
        QCOMPARE(terms.size(), count);
        QCOMPARE(validateHotwords(terms).value_or(QString()), error);
        // The counter does not stop at the limit: 201 terms read "201/200".
        QCOMPARE(hotwordCounterText(count), QString::number(count) + QStringLiteral("/200"));
    }

    void mergeKeepsTheDraftFirst()
    {
        // Generated terms are trimmed and then compared without case against the draft and each
        // other: " kafka " falls to "Kafka", the empty one is skipped, and "go" falls to "Go".
        const QStringList merged = mergeHotwordDraftAndGenerated(
            {QStringLiteral("Kafka"), QStringLiteral("Rust")},
            {QStringLiteral(" kafka "), QStringLiteral("Go"), QString(), QStringLiteral("go"), QStringLiteral("Redis")});
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(merged, (QStringList{"Kafka", "Rust", "Go", "Redis"}));
    }

    void reformattingKeepsTheKey()
    {
        // Both drafts parse to a, b, c, since the later "A" repeats "a". Separators, blanks and
        // repeats thus leave the key alone, while the next check shows that order changes it.
        QCOMPARE(hotwordTermKey(parseHotwordDraft(QStringLiteral("a\nb\nc"))),
                 hotwordTermKey(parseHotwordDraft(QStringLiteral(" a, b;\n\nA\uFF0Cc  "))));
        QVERIFY(hotwordTermKey(parseHotwordDraft(QStringLiteral("a\nb")))
                != hotwordTermKey(parseHotwordDraft(QStringLiteral("b\na"))));
    }

    // The rows fix which condition wins when several hold: an unknown state comes first, then a
    // missing device, then a missing permission, and only after these do sound and listening
    // count.
    void preflight_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("chip");
        // Until the state is known, the result is idle even though listening and heard are set.
        QTest::newRow("unknown, whatever else") << false << true << false << true << true
                                                << int(AudioPreflightStatus::idle)
                                                << "Start the check here when you are ready." << "Not checked";
        QTest::newRow("granted, idle") << true << true << true << false << false << int(AudioPreflightStatus::idle)
                                       << "Start the check here when you are ready." << "Not checked";
        QTest::newRow("listening") << true << true << true << true << false << int(AudioPreflightStatus::waitingForSound)
                                   << "waiting" << "Waiting for sound";
        // Sound once heard still counts after listening has stopped.
        QTest::newRow("heard after listening") << true << true << true << false << true
                                               << int(AudioPreflightStatus::detected) << "detected" << "Detected";
        QTest::newRow("no permission") << true << false << true << true << true
                                       << int(AudioPreflightStatus::needsPermission)
                                       << "System permission is needed before checking." << "Not allowed";
        // Both are missing, and the device is reported: connecting one is the first thing to ask
        // of the user.
        QTest::newRow("no permission, no device") << true << false << false << false << false
                                                  << int(AudioPreflightStatus::deviceMissing)
                                                  << "No device found. Connect one and check again." << "No device";
    }
    void preflight()
    {
        QFETCH(bool, known);
        QFETCH(bool, granted);
        QFETCH(bool, device);
        QFETCH(bool, listening);
        QFETCH(bool, heard);
        QFETCH(int, status);
        QFETCH(QString, line);
        QFETCH(QString, chip);
        const AudioPreflightStatus s = audioPreflightStatus(known, granted, device, listening, heard);
        QCOMPARE(int(s), status);
        // The caller supplies the texts for waiting and detected; the other states ignore them and
        // use fixed lines.
        QCOMPARE(audioPreflightStatusLine(s, QStringLiteral("waiting"), QStringLiteral("detected")), line);
        QCOMPARE(audioPreflightChipText(s), chip);
    }

    // The list takes what the window leaves, up to the given maximum: heights of 600 and 480 give
    // 340 and 220, 260 less in both. At 470 the result is still 220, so it does not shrink further
    // there, and at 1200 the maximum decides.
    void listHeight_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("height");
        QTest::newRow("600 high, in-session tiers") << 600.0 << 360 << 340;
        QTest::newRow("under 480") << 470.0 << 360 << 220;
        QTest::newRow("480 exactly") << 480.0 << 360 << 220;
        QTest::newRow("tall, resumes") << 1200.0 << 420 << 420;
        QTest::newRow("tall, prompts") << 1200.0 << 460 << 460;
    }
    void listHeight()
    {
        QFETCH(double, window);
        QFETCH(int, maximum);
        QFETCH(int, height);
        QCOMPARE(dialogListHeight(window, maximum), height);
    }
};

// No check here opens a window, so a QCoreApplication is enough. The .moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstInterviewPickerRules)
#include "tst_interview_picker_rules.moc"
