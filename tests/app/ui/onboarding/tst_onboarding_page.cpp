/*
 * Checks the rules behind the onboarding pages without building a page: which dropped files are
 * accepted, where marked text may wrap and when the layout uses two columns. The drop tests turn
 * short text entries into real files in a temporary folder, pass them to the drop function and
 * compare the returned problem and what reached the callback. The wrapping test runs Qt's line
 * boundary finder over the prepared paragraph, and the layout test calls the style functions with
 * sizes around their limits.
 */
#include "coro_wait.h"
#include "test_environment.h"
#include "ui/onboarding/view_models/onboarding_page.h"
#include "ui/onboarding/view_models/onboarding_style.h"
#include "ui/onboarding/view_models/onboarding_target_job_model.h"
#include "ui/onboarding/widgets/onboarding_marked_text.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include "l10n/app_translator.h"
#include "test_environment.h"

#include <QtTest>

class TestOnboardingPage : public QObject {
    Q_OBJECT
    // The texts the flow shows, in the default language.
    AppTranslator m_chinese{nullptr};
private slots:
    // The one resume file check as the import page applies it to dropped items.
    void droppedItems_data()
    {
        QTest::addColumn<QStringList>("names"); // "name:size", "dir:name" for a folder
        QTest::addColumn<QString>("error");     // empty: taken
        QTest::addColumn<QString>("taken");     // the name handed on
        // 8'388'608 bytes. The limit is inclusive: a file of exactly this size is taken and one of
        // 8'388'609 is refused.
        const qint64 limit = 8 * 1024 * 1024;
        auto sized = [](const char *name, qint64 size) { return QStringLiteral("%1:%2").arg(name).arg(size); };
        const QString format = QStringLiteral("只支持 PDF、Word 格式的简历");
        QTest::newRow("nothing") << QStringList{} << "" << "";
        QTest::newRow("pdf in capitals") << QStringList{sized("CV.PDF", 10)} << "" << "CV.PDF";
        QTest::newRow("docx") << QStringList{sized("cv.docx", 10)} << "" << "cv.docx";
        // Only the first item counts. A valid second file is ignored, and in the next row it does
        // not rescue a first file of the wrong format.
        QTest::newRow("first of two") << QStringList{sized("cv.pdf", 10), sized("b.pdf", 10)} << "" << "cv.pdf";
        QTest::newRow("first is a doc") << QStringList{sized("cv.doc", 10), sized("b.pdf", 10)} << format << "";
        QTest::newRow("no dot") << QStringList{sized("resume", 10)} << format << "";
        // The folder's name ends in .pdf, so a check of the name alone would let it through.
        QTest::newRow("a folder") << QStringList{QStringLiteral("dir:folder.pdf")} << format << "";
        QTest::newRow("exactly 8 MiB") << QStringList{sized("big.pdf", limit)} << "" << "big.pdf";
        QTest::newRow("a byte more") << QStringList{sized("big.pdf", limit + 1)}
                                     << "简历文件不能超过 8MB，请压缩后重试" << "";
        // An empty file has an accepted name and size limit, yet it gets the message for
        // unreadable files.
        QTest::newRow("empty") << QStringList{sized("empty.pdf", 0)} << "读取文件失败，请换一份简历重试" << "";
    }
    void droppedItems()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QFETCH(QString, taken);
        QTemporaryDir dir;
        QList<QFileInfo> items;
        for (const QString &entry : names) {
            // Entries are split at the colon, so file names in the table must not contain one. The
            // first part is the name, or "dir" for a folder, and the last is the size in bytes.
            const QStringList parts = entry.split(QLatin1Char(':'));
            if (parts.first() == QLatin1String("dir")) {
                QVERIFY(QDir(dir.path()).mkdir(parts.last()));
                items << QFileInfo(dir.filePath(parts.last()));
                continue;
            }
            QFile f(dir.filePath(parts.first()));
            // Resizing gives the file its exact length without writing content, so the accepted
            // rows also show that a real PDF or Word body is not required at this point.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(parts.last().toLongLong()));
            items << QFileInfo(f.fileName());
        }
        QStringList handed;
        // The callback is a coroutine whose capture lives in the lambda object, not in the
        // coroutine's frame. It is therefore held in a named variable that outlives the awaited
        // call; a temporary could be gone when the body resumes.
        const std::function<QCoro::Task<>(QString, QString)> onImport = [&handed](QString path,
                                                                                  QString name) -> QCoro::Task<> {
            // If the path is not a real file, this text takes the place of the name and the
            // comparison below fails.
            handed << (QFileInfo(path).isFile() ? name : QStringLiteral("not a file"));
            co_return;
        };
        const std::optional<QString> problem = testsupport::awaitTask(importDroppedResume(items, onImport));
        QCOMPARE(problem.value_or(QString()), error);
        // Refused rows and the empty drop expect no call at all, not a call with an empty name.
        QCOMPARE(handed, taken.isEmpty() ? QStringList() : QStringList{taken});
    }

    // Dropped screenshots: PNG and JPEG files (any case) are taken in drop order; folders,
    // other formats and unreadable files are skipped and the first problem is the answer.
    void droppedScreenshots_data()
    {
        QTest::addColumn<QStringList>("names"); // "dir:name" for a folder, "bad:name" for a non-image
        QTest::addColumn<QString>("error");     // empty: none
        QTest::addColumn<QStringList>("taken"); // content types handed on
        const QString format = QStringLiteral("只支持 PNG、JPG 格式的截图");
        const QString unreadable = QStringLiteral("无法读取这张图片，请换一张截图重试。");
        const QString png = QStringLiteral("image/png");
        const QString jpeg = QStringLiteral("image/jpeg");
        QTest::newRow("nothing") << QStringList{} << "" << QStringList{};
        // A problem does not stop the drop: the folder is reported and the image after it is still
        // taken, so the error and the taken list are both filled.
        QTest::newRow("folder and png") << QStringList{"dir:shots", "a.png"} << format << QStringList{png};
        QTest::newRow("JPEG in capitals") << QStringList{"JOB.JPEG"} << "" << QStringList{jpeg};
        QTest::newRow("jpg and png in order") << QStringList{"a.jpg", "b.png"} << "" << QStringList{jpeg, png};
        QTest::newRow("gif") << QStringList{"anim.gif"} << format << QStringList{};
        QTest::newRow("no extension") << QStringList{"screenshot"} << format << QStringList{};
        // Two different problems occur here, and the message must be the one for the first item,
        // not the last.
        QTest::newRow("unreadable, then gif") << QStringList{"bad:x.png", "anim.gif"} << unreadable << QStringList{};
    }
    void droppedScreenshots()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QFETCH(QStringList, taken);
        QTemporaryDir dir;
        QList<QFileInfo> items;
        for (const QString &entry : names) {
            if (entry.startsWith(QLatin1String("dir:"))) {
                // Both prefixes, "dir:" and "bad:", are four characters long, which is what mid(4)
                // removes.
                QVERIFY(QDir(dir.path()).mkdir(entry.mid(4)));
                items << QFileInfo(dir.filePath(entry.mid(4)));
                continue;
            }
            const bool bad = entry.startsWith(QLatin1String("bad:"));
            const QString name = bad ? entry.mid(4) : entry;
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (bad) {
                // The name says PNG but the bytes cannot be decoded, which separates the
                // unreadable case from the wrong format one.
                f.write("not an image");
            } else {
                // The content decides the type: a GIF or a name without extension still holds a PNG.
                QImage image(20, 30, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                // Only jpg and jpeg names get JPEG data, in upper or lower case. The gif row
                // therefore holds a decodable PNG and is refused because of its name.
                const bool jpeg = name.toLower().endsWith(QLatin1String("jpg")) || name.toLower().endsWith(QLatin1String("jpeg"));
                QVERIFY(image.save(&f, jpeg ? "JPEG" : "PNG"));
            }
            // Closing writes out buffered data, so the file is complete before its QFileInfo is
            // made and the drop function reads it.
            f.close();
            items << QFileInfo(f.fileName());
        }
        QStringList handed;
        const std::optional<QString> problem = testsupport::awaitTask(attachDroppedJdImages(
            items, [&handed](QByteArray bytes, QString contentType) {
                // The bytes are decoded again, so a row passes only if usable image data arrives
                // together with the right content type.
                handed << (QImage::fromData(bytes).isNull() ? QStringLiteral("undecodable") : contentType);
            }));
        QCOMPARE(problem.value_or(QString()), error);
        QCOMPARE(handed, taken);
    }

    // A marked segment wraps only at its "|" marks; spaces inside it never break.
    void markedSegmentBreaksOnlyAtItsMarks()
    {
        QList<QPair<int, int>> ranges;
        // The flags run parallel to the segments. Only the second is marked, so ranges receives
        // one start and length, counted in the finished paragraph.
        const QString paragraph = onboardingMarkedParagraph(
            {QStringLiteral("from "), QStringLiteral("2k a second|to 12k"), QStringLiteral(" now")},
            {false, true, false}, &ranges);
        QCOMPARE(ranges.size(), 1);
        const auto [start, length] = ranges.first();
        // The segment's plain spaces must have been replaced, because a line may break after an
        // ordinary space.
        QVERIFY(!paragraph.mid(start, length).contains(QLatin1Char(' ')));
        QList<int> breaks;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
        for (int at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
            // Boundaries at the very start or end of the segment are left out; wrapping there does
            // not split it.
            if (at > start && at < start + length)
                breaks << at;
        }
        QCOMPARE(breaks.size(), 1);
        // A boundary is the index of the character after the break, so the one before it must be
        // the zero width space that stands for the mark.
        QCOMPARE(paragraph.at(breaks.first() - 1), QChar(0x200B));

        // Chinese text can normally break between any two characters, so replacing spaces would
        // not be enough to hold this segment together.
        const QString chinese = onboardingMarkedParagraph({QStringLiteral("每秒 2 千单|涨到 1.2 万单")}, {true});
        QTextBoundaryFinder cjk(QTextBoundaryFinder::Line, chinese);
        QList<QString> pieces;
        int from = 0;
        // The finder also reports the end of the text, so the last piece is collected as well. One
        // mark gives two pieces, and the second begins with the character that followed the mark.
        for (int at = cjk.toNextBoundary(); at != -1; at = cjk.toNextBoundary()) {
            pieces << chinese.mid(from, at - from);
            from = at;
        }
        QCOMPARE(pieces.size(), 2);
        QVERIFY(pieces.first().endsWith(QChar(0x200B)));
        QVERIFY(pieces.last().startsWith(QStringLiteral("涨")));
    }

    void layoutRule_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("two");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("maxOnAnalysis");
        // Both sizes must be large enough: 500 high fails despite the width, and 979 wide fails
        // despite the height. 980 by 560 still gets two columns.
        QTest::newRow("1000 by 600") << 1000.0 << 600.0 << true << 1040.0 << 1040.0;
        QTest::newRow("1000 by 500") << 1000.0 << 500.0 << false << 560.0 << 760.0;
        QTest::newRow("979 by 900") << 979.0 << 900.0 << false << 560.0 << 760.0;
        QTest::newRow("980 by 560") << 980.0 << 560.0 << true << 1040.0 << 1040.0;
    }
    void layoutRule()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, two);
        QFETCH(double, max);
        QFETCH(double, maxOnAnalysis);
        QCOMPARE(OnboardingStyle::twoColumns(width, height), two);
        // The second argument selects the analysis step. It widens a single column from 560 to 760
        // and makes no difference with two columns, where the maximum is 1040 either way.
        QCOMPARE(OnboardingStyle::contentMaxWidth(two, false), max);
        QCOMPARE(OnboardingStyle::contentMaxWidth(two, true), maxOnAnalysis);
    }
};

KESTROVA_GUI_TEST_MAIN(TestOnboardingPage)
#include "tst_onboarding_page.moc"
