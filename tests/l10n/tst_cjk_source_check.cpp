/*
 * Writes small source trees into a temporary folder, runs the scan over them and compares the
 * complete list of findings, so a missing, extra or misordered line fails. The data function
 * supplies the trees, exemption text, folders and expected lines; the test function puts them on
 * disk, parses the exemptions and scans. The exemption parser's own line handling is tested
 * separately, on a string and without files.
 */
#include "cjk_source_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cjk_source_check;

// The check that keeps Chinese out of the sources, tried on small trees: it must report
// what it is there to catch, and nothing else.
class TestCjkSourceCheck : public QObject {
    Q_OBJECT
private slots:
    void findings_data();
    void findings();
    void exemptionLines();
};

void TestCjkSourceCheck::findings_data()
{
    // Paths are relative to the temporary root. Plain literals become QString inside the QVariant
    // and are turned back into UTF-8 bytes when the file is written.
    QTest::addColumn<QVariantMap>("files"); // path → bytes
    QTest::addColumn<QString>("exemptions");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");

    // Both folders must exist in a row's tree, or a "folder not found" line joins the findings.
    // That is why rows about app still carry a harmless engine/e.h.
    const QStringList scanned{"app", "engine"};
    // The escapes are the UTF-8 bytes of U+00E9 and U+00EF, far below the first CJK range at
    // U+1100, so this proves that non-ASCII alone is no finding.
    const QByteArray clean = "int x = 0; // caf\xc3\xa9, na\xc3\xafve: accented Latin is not CJK\n";
    const QString exemptChinese = "app/t.cpp | 中文 | a language's own name\n";

    QTest::newRow("clean tree") << QVariantMap{{"app/a.cpp", clean}, {"engine/e.h", clean}} << QString()
                                << scanned << QStringList{};
    QTest::newRow("literal in C++") << QVariantMap{{"app/a.cpp", "auto t = QStringLiteral(\"你好\");\n"},
                                                   {"engine/e.h", clean}}
                                    << QString() << scanned
                                    << QStringList{"app/a.cpp:1: CJK text outside l10n/: 你好"};
    QTest::newRow("literal in QML") << QVariantMap{{"app/ui/A.qml", "Item {\n    Text { text: \"确定\" }\n}\n"},
                                                   {"engine/e.h", clean}}
                                    << QString() << scanned
                                    << QStringList{"app/ui/A.qml:2: CJK text outside l10n/: 确定"};
    // The full-width colon U+FF1A lies in a CJK range and stays in the first run, while the ASCII
    // between the literals separates the two. Each run gets its own line, in order of position.
    QTest::newRow("two runs on one line") << QVariantMap{{"app/a.cpp", "// ok\nf(\"麦克风：\") + g(\"ok\") + h(\"好\");\n"},
                                                         {"engine/e.h", clean}}
                                          << QString() << scanned
                                          << QStringList{"app/a.cpp:2: CJK text outside l10n/: 麦克风：",
                                                         "app/a.cpp:2: CJK text outside l10n/: 好"};
    QTest::newRow("full-width punctuation alone") << QVariantMap{{"app/a.h", "auto s = \"，\";\n"}, {"engine/e.h", clean}}
                                                  << QString() << scanned
                                                  << QStringList{"app/a.h:1: CJK text outside l10n/: ，"};
    // Comments are searched like code. The ASCII space between the words splits them into two
    // runs, although both are CJK.
    QTest::newRow("kana and hangul in a comment") << QVariantMap{{"app/a.cpp", clean}, {"engine/e.cpp", "// カナ 한국\n"}}
                                                  << QString() << scanned
                                                  << QStringList{"engine/e.cpp:1: CJK text outside l10n/: カナ",
                                                                 "engine/e.cpp:1: CJK text outside l10n/: 한국"};
    // The .ts file would be passed over for its suffix anyway; x.cpp is the one that shows the
    // folder rule at work.
    QTest::newRow("l10n folders are the catalogue's") << QVariantMap{{"app/l10n/x.cpp", "tr(\"中文\");\n"},
                                                                     {"app/l10n/kestrova_zh_CN.ts", "<translation>中文</translation>"},
                                                                     {"engine/e.h", clean}}
                                                      << QString() << scanned << QStringList{};
    QTest::newRow("files that are not sources") << QVariantMap{{"app/readme.md", "中文"}, {"app/icon.svg", "<text>中文</text>"},
                                                               {"app/a.cpp", clean}, {"engine/e.h", clean}}
                                                << QString() << scanned << QStringList{};
    QTest::newRow("folders outside the scan") << QVariantMap{{"tests/w.cpp", "\"中文\""}, {"app/a.cpp", clean},
                                                             {"engine/e.h", clean}}
                                              << QString() << scanned << QStringList{};
    // An empty result needs both halves: the run is silenced, and the entry is marked as used so
    // that it is not reported as stale.
    QTest::newRow("exempt text") << QVariantMap{{"app/t.cpp", "return QStringLiteral(\"中文\");\n"}, {"engine/e.h", clean}}
                                 << exemptChinese << scanned << QStringList{};
    QTest::newRow("other text in an exempt file") << QVariantMap{{"app/t.cpp", "\"中文\";\n\"英文\";\n"}, {"engine/e.h", clean}}
                                                  << exemptChinese << scanned
                                                  << QStringList{"app/t.cpp:2: CJK text outside l10n/: 英文"};
    // The path differs, so the entry neither covers the text nor counts as used. The stale entry
    // comes last, after the findings from the files.
    QTest::newRow("exempt text in another file") << QVariantMap{{"app/u.cpp", "\"中文\""}, {"engine/e.h", clean}}
                                                 << exemptChinese << scanned
                                                 << QStringList{"app/u.cpp:1: CJK text outside l10n/: 中文",
                                                                "app/t.cpp: exemption matches nothing, remove it: 中文"};
    // The run is compared whole, not by prefix, so the exempt two characters do not cover the run
    // of three.
    QTest::newRow("longer run than the exempt text") << QVariantMap{{"app/t.cpp", "\"中文版\""}, {"engine/e.h", clean}}
                                                     << exemptChinese << scanned
                                                     << QStringList{"app/t.cpp:1: CJK text outside l10n/: 中文版",
                                                                    "app/t.cpp: exemption matches nothing, remove it: 中文"};
    // The bytes are the first two of a three-byte sequence, followed by a quote. The explicit
    // QByteArray matters: as a QString they would be replaced on decoding and the file would hold
    // valid UTF-8. The finding has no line number because the file is rejected before it is split
    // into lines.
    QTest::newRow("invalid UTF-8") << QVariantMap{{"app/a.cpp", QByteArray("\"\xe4\xb8\"\n")}, {"engine/e.h", clean}}
                                   << QString() << scanned << QStringList{"app/a.cpp: not valid UTF-8"};
    QTest::newRow("missing folder") << QVariantMap{{"app/a.cpp", clean}} << QString() << scanned
                                    << QStringList{"engine: folder not found"};
}

void TestCjkSourceCheck::findings()
{
    QFETCH(QVariantMap, files);
    QFETCH(QString, exemptions);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root.filePath(it.key());
        // QFile does not create missing folders, so the parents are made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value().toByteArray());
    }
    QStringList parseErrors;
    const auto parsed = parseExemptions(exemptions, &parseErrors);
    // A malformed exemption in a row would otherwise show up only as a puzzling difference in the
    // findings.
    QCOMPARE(parseErrors, QStringList{});
    QCOMPARE(findCjkText(root.path(), folders, parsed), expected);
}

void TestCjkSourceCheck::exemptionLines()
{
    QStringList errors;
    const auto parsed = parseExemptions(QStringLiteral("# a comment | with | bars\n"
                                                       "\n"
                                                       "  app/a.cpp |  中文 | why  \n"
                                                       "app/b.cpp | 中文\n"
                                                       "app/c.cpp |  | empty text\n"),
                                        &errors);
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed.first().path, QStringLiteral("app/a.cpp"));
    QCOMPARE(parsed.first().text, QStringLiteral("中文"));
    QCOMPARE(parsed.first().reason, QStringLiteral("why"));
    // The outer parentheses keep the commas of the list from being read as further macro
    // arguments.
    QCOMPARE(errors, (QStringList{"exemption line 4 is not \"<path> | <text> | <reason>\"",
                                  "exemption line 5 is not \"<path> | <text> | <reason>\""}));
}

QTEST_GUILESS_MAIN(TestCjkSourceCheck)
#include "tst_cjk_source_check.moc"
