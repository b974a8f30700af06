#include "ui/knowledge_base/view_models/knowledge_import_start.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Picked = KnowledgeImportStart::PickedFile;
using Stage = KnowledgeImportViewModel::UploadStage;

Picked loaded(const QString &name, qint64 size)
{
    return {name, QString(), size, QByteArray(size, 'x')};
}

KnowledgeImportBatch batchOf(qint64 id, KnowledgeImportBatchStatus status, QStringList files = {})
{
    KnowledgeImportBatch batch;
    batch.id = id;
    batch.status = status;
    if (!files.isEmpty()) {
        KnowledgeImportBatchSource source;
        for (const QString &file : files)
            source.files.append({file});
        batch.source = source;
    }
    return batch;
}

} // namespace

Q_DECLARE_METATYPE(QList<KnowledgeImportStart::PickedFile>)

class TestKnowledgeImportStart : public QObject {
    Q_OBJECT
private slots:
    // The whole choice is refused at the first file that fails, in the picker's order.
    void choice_data()
    {
        QTest::addColumn<QList<Picked>>("picked");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("types");
        const QString many = KnowledgeImportStart::tooManyFilesMessage();
        const QString kind = KnowledgeImportStart::unsupportedMessage();
        const QString size = KnowledgeImportStart::sizeMessage();
        QTest::newRow("none") << QList<Picked>{} << many << QStringList{};
        QTest::newRow("six") << QList<Picked>(6, loaded("a.md", 1)) << many << QStringList{};
        QTest::newRow("five") << QList<Picked>(5, loaded("a.md", 1)) << QString() << QStringList(5, "text/markdown");
        QTest::newRow("upper-case markdown at 512 KiB") << QList<Picked>{loaded("N.MD", 524'288)} << QString()
                                                        << QStringList{"text/markdown"};
        QTest::newRow("markdown one byte over") << QList<Picked>{loaded("n.markdown", 524'289)} << size << QStringList{};
        QTest::newRow("pdf at 8 MiB") << QList<Picked>{loaded("P.Pdf", 8'388'608)} << QString()
                                      << QStringList{"application/pdf"};
        QTest::newRow("pdf one byte over") << QList<Picked>{loaded("p.pdf", 8'388'609)} << size << QStringList{};
        QTest::newRow("empty") << QList<Picked>{loaded("e.pdf", 0)} << size << QStringList{};
        QTest::newRow("text file") << QList<Picked>{loaded("notes.txt", 10)} << kind << QStringList{};
        QTest::newRow("third of five refused")
            << QList<Picked>{loaded("a.md", 1), loaded("b.pdf", 1), loaded("c.docx", 1), loaded("d.md", 1),
                             loaded("e.md", 1)}
            << kind << QStringList{};
        // The reported size passes, the bytes given do not.
        QTest::newRow("bytes larger than reported")
            << QList<Picked>{{"a.md", QString(), 10, QByteArray(524'289, 'x')}} << size << QStringList{};
    }
    void choice()
    {
        QFETCH(QList<Picked>, picked);
        QFETCH(QString, refusal);
        QFETCH(QStringList, types);
        const auto choice = KnowledgeImportStart::read(picked);
        QCOMPARE(choice.refusal.value_or(QString()), refusal);
        QStringList got;
        for (const auto &file : choice.files)
            got.append(file.contentType);
        QCOMPARE(got, types);
        if (refusal.isEmpty())
            QCOMPARE(choice.files.first().name, picked.first().name);
    }

    // Files without loaded bytes are read from their paths; one that grew past its limit
    // after the picker measured it is refused on its real length.
    void readsFromPaths()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto write = [&](const QString &name, qsizetype size) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'm'));
        };
        write("notes.md", 12);
        write("big.md", 524'289);
        auto picked = KnowledgeImportStart::pickedFromUrls({QUrl::fromLocalFile(dir.filePath("notes.md"))});
        QCOMPARE(picked.first().size, 12);
        auto choice = KnowledgeImportStart::read(picked);
        QVERIFY(!choice.refusal);
        QCOMPARE(choice.files.first().bytes, QByteArray(12, 'm'));
        QCOMPARE(choice.files.first().name, QStringLiteral("notes.md"));

        choice = KnowledgeImportStart::read({{"big.md", dir.filePath("big.md"), 100, std::nullopt}});
        QCOMPARE(choice.refusal.value_or(QString()), KnowledgeImportStart::sizeMessage());
        choice = KnowledgeImportStart::read({{"gone.md", dir.filePath("gone.md"), 100, std::nullopt}});
        QCOMPARE(choice.refusal.value_or(QString()), KnowledgeImportStart::failedMessage());
    }

    void actionLabel_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("label");
        QTest::newRow("idle") << Stage::idle << 0.0 << "Import file";
        QTest::newRow("preparing") << Stage::preparing << 0.0 << "Cancel upload";
        QTest::newRow("uploading 42.5 %") << Stage::uploading << 0.425 << QString::fromUtf8("Cancel upload · 43%");
        QTest::newRow("uploading 0 %") << Stage::uploading << 0.0 << QString::fromUtf8("Cancel upload · 0%");
        QTest::newRow("submitting") << Stage::submitting << 1.0 << "Submitting";
    }
    void actionLabel()
    {
        QFETCH(Stage, stage);
        QFETCH(double, progress);
        QFETCH(QString, label);
        QCOMPARE(KnowledgeImportStart::actionLabel(stage, progress), label);
    }

    void rows()
    {
        using Status = KnowledgeImportBatchStatus;
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued)), QStringLiteral("PDF"));
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued, {"a.md", "b.pdf"})),
                 QStringLiteral("a.md +1"));
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued, {"a.md", "b.pdf", "c.md"})),
                 QStringLiteral("a.md +2"));

        // A succeeded batch without a count or a time: the badge text and 0 records.
        auto done = KnowledgeImportRecentRows::rowOf(batchOf(1, Status::succeeded, {"a.md"}), locale);
        QCOMPARE(done.subtitle, QString::fromUtf8("Ready to review · 0 records"));
        auto timed = batchOf(2, Status::succeeded);
        timed.extractedCount = 7;
        timed.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
        QCOMPARE(KnowledgeImportRecentRows::rowOf(timed, locale).subtitle,
                 QString::fromUtf8("Ready to review · ") + KnowledgeImportRecentRows::timeText(timed.createdAt, locale)
                     + QString::fromUtf8(" · 7 records"));
        QVERIFY(KnowledgeImportRecentRows::timeText(timed.createdAt, locale).contains(QLatin1String("9:05")));
        QVERIFY(KnowledgeImportRecentRows::rowOf(batchOf(3, Status::running), locale).subtitle.isEmpty());

        // Only a failed batch with a message of its own gets the failure line.
        auto failed = batchOf(4, Status::failed);
        QVERIFY(!KnowledgeImportRecentRows::rowOf(failed, locale).failedNote);
        failed.errorMessage = QStringLiteral("  ");
        QVERIFY(!KnowledgeImportRecentRows::rowOf(failed, locale).failedNote);
        failed.errorMessage = QStringLiteral("parser crashed");
        const auto failedRow = KnowledgeImportRecentRows::rowOf(failed, locale);
        QVERIFY(failedRow.failedNote);
        QCOMPARE(failedRow.statusText, QStringLiteral("Failed"));
        QCOMPARE(failedRow.status, QStringLiteral("failed"));
    }

    // The model shows the newest three and follows the batches by id, under the tester.
    void modelFollowsBatches()
    {
        using Status = KnowledgeImportBatchStatus;
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        std::unique_ptr<RowList<KnowledgeImportRecentRow>> model(KnowledgeImportRecentRows::newModel(nullptr));
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<KnowledgeImportBatch> batches;
        for (qint64 id = 6; id >= 1; --id)
            batches.append(batchOf(id, Status::queued, {QStringLiteral("f%1.md").arg(id)}));
        model->setRows(KnowledgeImportRecentRows::rowsOf(batches, locale));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->value(0, "batchId").toLongLong(), 6);
        QCOMPARE(model->value(2, "sourceLabel").toString(), QStringLiteral("f4.md"));
        QCOMPARE(model->value(0, "statusText").toString(), QStringLiteral("Queued"));

        // 6 succeeds, 5 is dismissed: 4 and 3 move up.
        batches[0].status = Status::succeeded;
        batches.removeAt(1);
        model->setRows(KnowledgeImportRecentRows::rowsOf(batches, locale));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->value(0, "status").toString(), QStringLiteral("succeeded"));
        QCOMPARE(model->value(1, "batchId").toLongLong(), 4);
        QCOMPARE(model->value(2, "batchId").toLongLong(), 3);
        model->setRows({});
        QCOMPARE(model->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeImportStart)
#include "tst_knowledge_import_start.moc"
