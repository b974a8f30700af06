#include "account_routes.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_mappers.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "stand_in_interview_repository.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using State = KnowledgeImportRoutesState;

// The bytes are filler, as the tests depend on the size, name and type. With the default name a
// file passes the checks from 1 to 524,288 bytes.
KnowledgeImportFile markdown(qsizetype size, const QString &name = QStringLiteral("notes.md"))
{
    return {name, QByteArray(size, 'm'), QStringLiteral("text/markdown; charset=utf-8")};
}

struct Setup : StandInInterviewRepository {
    State &state = knowledgeImportRoutesState(fixture.service());
    // Initialised before the constructor body, which signs in with it. Tests use the same key to
    // add batches for this account and to look up its saved pairs.
    QString accountKey = QStringLiteral("+8613800000011");

    Setup() { api.credentials.setToken(accountStandIn(fixture.service())->signIn(accountKey, accountKey, QString())); }

    // Matches by prefix because the upload paths end in a part that differs from one upload to the
    // next.
    QList<LocalService::Request> requestsTo(const QString &prefix)
    {
        QList<LocalService::Request> out;
        for (const auto &request : fixture.service().requests()) {
            if (request.path.startsWith(prefix))
                out.append(request);
        }
        return out;
    }
    // Counts what reached the upload address; 0 means that no transfer was started.
    qsizetype puts() { return requestsTo(QStringLiteral("/local-uploads/knowledge/")).size(); }

    KnowledgeImportUploadTarget target(const KnowledgeImportFile &file)
    {
        const auto made = awaitTask(repository.createKnowledgeImportUpload(file));
        // The QtTest check macros leave the function with a plain return, which does not compile
        // where a value is returned. A failed setup step therefore aborts the run.
        if (made.isError())
            qFatal("no upload target: %s", qPrintable(made.toString()));
        return made.value();
    }

    // The upload's result, with every progress report in `progress`.
    Result<void> upload(const KnowledgeImportUploadTarget &to, const KnowledgeImportFile &file, QList<double> &progress,
                        std::shared_ptr<KnowledgeImportUploadCancellation> cancellation = nullptr,
                        std::function<void(double)> also = {})
    {
        // Blocks until the upload has ended, so the reference to the caller's list stays valid for
        // the reports made during the call.
        return awaitTask(repository.uploadKnowledgeImportFile(
            to, file,
            [&progress, also](double p) {
                // Recorded before the extra callback runs, so a report that triggers a cancel is
                // itself still in the list.
                progress.append(p);
                if (also)
                    also(p);
            },
            std::move(cancellation)));
    }

    // Makes three requests: target, upload, batch. The batch creation is the last one recorded,
    // which requests() relies on.
    KnowledgeImportBatch uploadedBatch(const QString &requestId)
    {
        const KnowledgeImportFile file = markdown(100);
        QList<double> progress;
        const KnowledgeImportUploadTarget to = target(file);
        if (upload(to, file, progress).isError())
            qFatal("upload failed");
        // The batch names its files by the reference from the target, so the upload must have
        // succeeded first.
        const auto batch = awaitTask(repository.createKnowledgeImportBatch(requestId, {to.uploadRef}));
        if (batch.isError())
            qFatal("no batch: %s", qPrintable(batch.toString()));
        return batch.value();
    }
};

// Folds success into the text "ok", so a table row can state either outcome in one column. error()
// is read only for a failed result.
QString errorText(const Result<void> &result)
{
    return result.isOk() ? QStringLiteral("ok") : result.error().toString();
}

} // namespace

class TestInterviewRepositoryKnowledgeImport : public QObject {
    Q_OBJECT
private slots:
    void fileChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("problem");
        // A wrong suffix, a wrong type and a pair that does not match share this message.
        const QString unsupported = QStringLiteral("Knowledge import supports PDF and Markdown files");
        // The suffix is compared without regard to case, and parameters after the semicolon do not
        // count towards the type.
        QTest::newRow("markdown with parameters") << "Notes.MD" << "text/markdown; charset=utf-8" << qint64(10) << "";
        QTest::newRow("markdown as plain text") << "notes.md" << "text/plain" << qint64(10) << unsupported;
        QTest::newRow("pdf in capitals") << "paper.PDF" << "Application/PDF" << qint64(10) << "";
        QTest::newRow("pdf of another type") << "paper.pdf" << "application/x-pdf" << qint64(10) << unsupported;
        QTest::newRow("long markdown suffix") << "a.markdown" << "text/markdown" << qint64(10) << "";
        // An accepted content type is not enough: the suffix must belong to it.
        QTest::newRow("word file") << "cv.docx" << "application/pdf" << qint64(10) << unsupported;
        QTest::newRow("name trimmed for the type") << " notes.md " << "text/markdown" << qint64(10) << "";
        QTest::newRow("empty pdf") << "paper.pdf" << "application/pdf" << qint64(0)
                                   << "Knowledge import file must not be empty";
        // The limit is inclusive. Markdown may have 512 * 1024 = 524,288 bytes and a PDF 8 * 1024
        // * 1024 = 8,388,608; one byte more is refused, with both numbers in the message.
        QTest::newRow("markdown at its limit") << "notes.md" << "text/markdown" << qint64(524'288) << "";
        QTest::newRow("markdown one byte over")
            << "notes.md" << "text/markdown" << qint64(524'289)
            << "Knowledge import file must be at most 524288 bytes (524289 bytes provided)";
        QTest::newRow("pdf at its limit") << "paper.pdf" << "application/pdf" << qint64(8'388'608) << "";
        QTest::newRow("pdf one byte over")
            << "paper.pdf" << "application/pdf" << qint64(8'388'609)
            << "Knowledge import file must be at most 8388608 bytes (8388609 bytes provided)";
        // The limit reads the name as passed: a trailing space is not Markdown, so 8 MiB applies.
        QTest::newRow("limit from the untrimmed name") << "notes.md " << "text/markdown" << qint64(524'289) << "";
    }
    void fileChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, contentType);
        QFETCH(qint64, size);
        QFETCH(QString, problem);
        // A file without a problem gives an empty optional, which the rows write as an empty text.
        QCOMPARE(knowledgeImportFileProblem(name, contentType, size).value_or(QString()), problem);
    }

    // A file the checks refuse never reaches the service, neither for a target nor as bytes.
    void invalidFilesAreRefusedBeforeAnyRequest()
    {
        Setup s;
        const KnowledgeImportFile empty{QStringLiteral("paper.pdf"), QByteArray(), QStringLiteral("application/pdf")};
        const auto made = awaitTask(s.repository.createKnowledgeImportUpload(empty));
        QCOMPARE(made.errorAs<FormatException>()->message, QStringLiteral("Knowledge import file must not be empty"));
        // Made by hand, since a refused file gets no target from the service. The address is that
        // of the local service and the limit far above the file's size, so the empty file is the
        // reason left for the refusal.
        KnowledgeImportUploadTarget to;
        to.uploadUrl = s.fixture.service().baseUrl() + QStringLiteral("/local-uploads/knowledge/x");
        to.maxBytes = 1'000'000;
        QList<double> progress;
        const auto sent = s.upload(to, empty, progress);
        QCOMPARE(sent.errorAs<FormatException>()->message, QStringLiteral("Knowledge import file must not be empty"));
        const KnowledgeImportFile text{QStringLiteral("notes.txt"), "x", QStringLiteral("text/plain")};
        QVERIFY(awaitTask(s.repository.createKnowledgeImportUpload(text)).errorAs<FormatException>());
        // Covers the three calls above at once: none of them may send a request.
        QVERIFY(s.fixture.service().requests().isEmpty());
        QVERIFY(progress.isEmpty());
    }

    // What each JSON call puts on the wire, byte for byte.
    void requests()
    {
        Setup s;
        s.target(markdown(3, QStringLiteral("a.md")));
        auto request = s.fixture.service().requests().constLast();
        QCOMPARE(request.path, QStringLiteral("/api/interview/qa_pairs/import_uploads"));
        // The size is the number of bytes in the file, 3 here, and the content type keeps its
        // parameters although the check ignores them.
        QCOMPARE(request.body, QByteArray(R"({"name":"a.md","content_type":"text/markdown; charset=utf-8","size":3})"));
        QVERIFY(!request.header("authorization").isEmpty());

        QVERIFY(awaitTask(s.repository.listKnowledgeImportBatches(
                              20, {KnowledgeImportBatchStatus::queued, KnowledgeImportBatchStatus::running,
                                   KnowledgeImportBatchStatus::succeeded, KnowledgeImportBatchStatus::failed}))
                    .isOk());
        request = s.fixture.service().requests().constLast();
        QCOMPARE(request.method, QByteArray("GET"));
        // The statuses form one comma-separated parameter, in the order passed.
        QCOMPARE(request.query.toString(QUrl::FullyDecoded), QStringLiteral("limit=20&status=queued,running,succeeded,failed"));
        QVERIFY(awaitTask(s.repository.listKnowledgeImportBatches(5, {})).isOk());
        // An empty status list leaves the parameter out altogether, so the list is not filtered by
        // status.
        QCOMPARE(s.fixture.service().requests().constLast().query.toString(), QStringLiteral("limit=5"));

        const KnowledgeImportBatch batch = s.uploadedBatch(QStringLiteral("req-1"));
        request = s.fixture.service().requests().constLast();
        // The service makes up the reference, so the expected body takes it from the newest upload
        // recorded there.
        QCOMPARE(request.body, R"({"request_id":"req-1","upload_refs":[")" + s.state.uploads.constLast().ref.toUtf8() + R"("]})");

        QVERIFY(awaitTask(s.repository.getKnowledgeImportBatch(batch.id)).isOk());
        QCOMPARE(s.fixture.service().requests().constLast().path,
                 QStringLiteral("/api/interview/qa_pairs/import_batches/") + QString::number(batch.id));

        // The first pair has evidence to show that it stays on the client: the body below holds
        // just q and a for each pair.
        const auto attempt = awaitTask(s.repository.createKnowledgeImportSaveAttempt(
            QStringLiteral("save-1"), {{"Q1", "A1", "evidence stays here"}, {"Q2", "A2", ""}}));
        QVERIFY2(attempt.isOk(), qPrintable(attempt.toString()));
        QCOMPARE(s.fixture.service().requests().constLast().body,
                 QByteArray(R"({"request_id":"save-1","pairs":[{"q":"Q1","a":"A1"},{"q":"Q2","a":"A2"}]})"));
        QVERIFY(awaitTask(s.repository.getKnowledgeImportSaveAttempt(attempt.value().id)).isOk());
        QCOMPARE(s.fixture.service().requests().constLast().path,
                 QStringLiteral("/api/interview/qa_pairs/import_save_attempts/") + QString::number(attempt.value().id));
    }

    // 150,000 bytes go in three pieces; the target gets them whole, with its own headers only.
    void uploadSendsThreeChunks()
    {
        Setup s;
        // At 65,536 bytes a piece the sizes are 65,536, 65,536 and 18,928, so the sums sent are
        // 65,536, then 131,072, then 150,000.
        const KnowledgeImportFile file = markdown(150'000);
        const KnowledgeImportUploadTarget to = s.target(file);
        QList<double> progress;
        const Result<void> sent = s.upload(to, file, progress);
        QVERIFY2(sent.isOk(), qPrintable(errorText(sent)));
        // One report at the start, one after each of the three pieces, and a second 1.0 once the
        // target has accepted the upload. A 1.0 alone therefore does not mean success; the result
        // does.
        QCOMPARE(progress.size(), 5);
        QCOMPARE(progress.at(0), 0.0);
        QCOMPARE(progress.at(1), 65'536.0 / 150'000.0);
        QCOMPARE(progress.at(2), 131'072.0 / 150'000.0);
        QCOMPARE(progress.at(3), 1.0);
        QCOMPARE(progress.at(4), 1.0);
        QVERIFY(qAbs(progress.at(1) - 0.437) < 0.001 && qAbs(progress.at(2) - 0.874) < 0.001);
        const auto put = s.requestsTo(QStringLiteral("/local-uploads/knowledge/")).constLast();
        QCOMPARE(put.method, QByteArray("PUT"));
        // The pieces exist on the sending side only; they must arrive as one body in the right
        // order.
        QCOMPARE(put.body, file.bytes);
        QCOMPARE(put.header("content-type"), QByteArray("text/markdown; charset=utf-8"));
        // The full length is announced up front and transfer-encoding must be absent, so the body
        // is not sent with chunked encoding.
        QCOMPARE(put.header("content-length"), QByteArray("150000"));
        // The upload address gets no user token; it is a different receiver from the API.
        QVERIFY(put.header("authorization").isEmpty());
        QVERIFY(put.header("transfer-encoding").isEmpty());
        QVERIFY(s.state.uploads.constLast().received);
    }

    // Without a method the upload uses PUT; a target's own content type (any case) is the only one.
    void targetMethodAndHeaders()
    {
        Setup s;
        s.state.omitUploadMethod = true;
        // Set before the target is requested, because the headers come to the client with the
        // target. The first name is in capitals to show that it still replaces the file's own
        // type, text/markdown.
        s.state.uploadHeaders = {{QStringLiteral("CONTENT-TYPE"), QStringLiteral("application/octet-stream")},
                                 {QStringLiteral("x-amz-meta"), QStringLiteral("kept")}};
        const KnowledgeImportFile file = markdown(10);
        const KnowledgeImportUploadTarget to = s.target(file);
        // The default is filled in when the reply is mapped, so the upload itself already sees a
        // method.
        QCOMPARE(to.method, QStringLiteral("PUT"));
        QList<double> progress;
        QVERIFY(s.upload(to, file, progress).isOk());
        const auto put = s.requestsTo(QStringLiteral("/local-uploads/knowledge/")).constLast();
        QCOMPARE(put.method, QByteArray("PUT"));
        // Counts the names without regard to case, so a second content type added beside the
        // target's own would show up here.
        int contentTypes = 0;
        for (const auto &[name, value] : put.headers)
            contentTypes += name.toLower() == "content-type" ? 1 : 0;
        QCOMPARE(contentTypes, 1);
        QCOMPARE(put.header("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(put.header("x-amz-meta"), QByteArray("kept"));
    }

    void uploadAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("204 succeeds") << 204 << "ok";
        QTest::newRow("403 is refused") << 403 << "knowledge import upload failed: 403";
        QTest::newRow("500 is refused") << 500 << "knowledge import upload failed: 500";
        // The redirect is not followed. It ends the upload as a failure with its own status, and
        // the bytes are not sent on to another address.
        QTest::newRow("a redirect is an answer") << 307 << "knowledge import upload failed: 307";
    }
    void uploadAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, outcome);
        Setup s;
        // Changes the answer to the upload itself; asking for the target still succeeds.
        s.state.uploadStatus = status;
        const KnowledgeImportFile file = markdown(10);
        QList<double> progress;
        const Result<void> sent = s.upload(s.target(file), file, progress);
        QCOMPARE(errorText(sent), outcome);
        if (sent.isError())
            QCOMPARE(sent.errorAs<KnowledgeImportUploadFailedException>()->httpStatus, status);
        // Ten bytes go in one piece, so a success reports 0.0, 1.0 and 1.0. After a refusal the
        // second 1.0 must be missing, because it is reported for an accepted upload.
        QCOMPARE(progress.constLast() == 1.0 && progress.count(1.0) == 2, sent.isOk());
    }

    // Refusals that need no bytes to move: a file past the target's limit, a cancelled token,
    // an address that is neither https nor loopback.
    void refusedBeforeTheTransfer()
    {
        Setup s;
        // The service passes this limit on in the target. The file of 101 bytes is within the
        // general Markdown limit, so it still gets a target and is stopped by the upload's own
        // check.
        s.state.maxUploadBytes = 100;
        const KnowledgeImportFile big = markdown(101);
        QList<double> progress;
        KnowledgeImportUploadTarget to = s.target(big);
        QCOMPARE(s.upload(to, big, progress).errorAs<FormatException>()->message,
                 QStringLiteral("Knowledge import file (101 bytes) exceeds the signed upload limit (100 bytes)"));

        // Exactly at the signed limit of 100 bytes, which is allowed. The refusals below must then
        // come from the cancellation and the address.
        const KnowledgeImportFile file = markdown(100);
        auto cancelled = std::make_shared<KnowledgeImportUploadCancellation>();
        cancelled->cancel();
        cancelled->cancel(); // a second signal changes nothing
        QVERIFY(s.upload(to, file, progress, cancelled).errorAs<KnowledgeImportUploadCancelledException>());

        // Only the address of the target changes, so the plain http scheme on a host that is not
        // loopback is what gets refused.
        to.uploadUrl = QStringLiteral("http://uploads.example.com/k1");
        QVERIFY(s.upload(to, file, progress).errorAs<KnowledgeImportUploadFailedException>());
        QCOMPARE(s.puts(), 0);
        // Not even the opening 0.0 may be reported: these checks come before the first report.
        QVERIFY(progress.isEmpty());
    }

    // A cancel after the first piece sends no further piece and ends as cancelled.
    void cancelBetweenChunks()
    {
        Setup s;
        const KnowledgeImportFile file = markdown(150'000);
        const KnowledgeImportUploadTarget to = s.target(file);
        auto cancellation = std::make_shared<KnowledgeImportUploadCancellation>();
        QList<double> progress;
        const Result<void> sent = s.upload(to, file, progress, cancellation, [cancellation](double p) {
            // The report of 0.0 comes before any piece, so the cancel waits for the first positive
            // one, after 65,536 bytes.
            if (p > 0.0)
                cancellation->cancel();
        });
        QVERIFY2(sent.errorAs<KnowledgeImportUploadCancelledException>(), qPrintable(errorText(sent)));
        QCOMPARE(sent.error().toString(), QStringLiteral("Knowledge import upload cancelled"));
        // The list ends with the report that cancelled. The second piece would have added 131,072
        // / 150,000.
        QCOMPARE(progress, (QList<double>{0.0, 65'536.0 / 150'000.0}));
        // The announced length was 150,000 bytes, so the service holds an incomplete body and must
        // not count the upload as received.
        QVERIFY(!s.state.uploads.constLast().received);
        // Waiting this way keeps the event loop running, so a write or an answer still queued
        // would be delivered before the next check.
        QTest::qWait(50); // nothing arrives late either
        QVERIFY(!s.state.uploads.constLast().received);
    }

    // Upload, batch, follow it to success, save its candidates once under one request id.
    void importRoundTrip()
    {
        Setup s;
        const KnowledgeImportBatch created = s.uploadedBatch(QStringLiteral("req-7"));
        // The status moves on as the batch is read: queued from the creation, running from the
        // first read, succeeded in the list after it. Another read in between could shift these
        // steps.
        QCOMPARE(created.status, KnowledgeImportBatchStatus::queued);
        QVERIFY(created.pairs.isEmpty());
        QVERIFY(created.createdAt.has_value());
        QCOMPARE(created.source->files.size(), 1);
        QCOMPARE(created.source->files.first().fileName, QStringLiteral("notes.md"));

        QCOMPARE(awaitTask(s.repository.getKnowledgeImportBatch(created.id)).value().status,
                 KnowledgeImportBatchStatus::running);
        const auto listed = awaitTask(s.repository.listKnowledgeImportBatches(20, {}));
        QVERIFY2(listed.isOk(), qPrintable(listed.toString()));
        QCOMPARE(listed.value().size(), 1);
        // The list carries full batches with their pairs, so the finished batch needs no further
        // read before it is saved.
        const KnowledgeImportBatch done = listed.value().first();
        QCOMPARE(done.status, KnowledgeImportBatchStatus::succeeded);
        QCOMPARE(done.pairs.size(), 3);
        // The numbers in the texts start at 1 while the list starts at 0, so index 1 holds
        // "Question 2".
        QCOMPARE(done.pairs.at(1).question, QStringLiteral("Question 2"));
        QCOMPARE(done.pairs.at(1).evidence, QStringLiteral("Passage 2"));
        QCOMPARE(done.extractedCount, std::optional<qint64>(3));
        QCOMPARE(done.documentQuality, std::optional<QString>(QStringLiteral("good")));

        const auto saved = awaitTask(s.repository.createKnowledgeImportSaveAttempt(QStringLiteral("save-7"), done.pairs));
        QCOMPARE(saved.value().status, KnowledgeImportSaveAttemptStatus::succeeded);
        QCOMPARE(saved.value().insertedCount, qint64(3));
        // Repeats the save with the same request id, as a client may do after a lost reply. It
        // must get the first attempt back and insert nothing.
        const auto again = awaitTask(s.repository.createKnowledgeImportSaveAttempt(QStringLiteral("save-7"), done.pairs));
        QCOMPARE(again.value().id, saved.value().id);
        // Three pairs and not six: the repeated save added none.
        QCOMPARE(knowledgeBaseRoutesState(s.fixture.service()).pairs.value(s.accountKey).size(), 3);
    }

    void capacityExceededAttempt()
    {
        Setup s;
        // Room for one pair while two are saved. None is inserted, so a save that does not fit is
        // refused whole and not in part.
        knowledgeBaseRoutesState(s.fixture.service()).baseLimit = 1;
        const auto attempt = awaitTask(s.repository.createKnowledgeImportSaveAttempt(
            QStringLiteral("save-1"), {{"Q1", "A1", ""}, {"Q2", "A2", ""}}));
        // The call itself succeeds; the failure is found in the attempt's status and error code. A
        // caller that looks at the result alone would miss it.
        QCOMPARE(attempt.value().status, KnowledgeImportSaveAttemptStatus::failed);
        QCOMPARE(attempt.value().errorCode, std::optional<QString>(QStringLiteral("capacity_exceeded")));
        QCOMPARE(attempt.value().insertedCount, qint64(0));
    }

    // A status outside the table fails the call; in a list, the whole list.
    void unsupportedStatuses()
    {
        Setup s;
        // Emptied first, so that the batches keep the statuses given below and are not moved on
        // when they are read.
        s.state.batchSteps.clear();
        // A valid batch next to the bad one, to show that the list does not return the readable
        // part.
        s.state.addBatch(s.accountKey, QStringLiteral("succeeded"));
        const qint64 paused = s.state.addBatch(s.accountKey, QStringLiteral("paused")).id;
        const auto one = awaitTask(s.repository.getKnowledgeImportBatch(paused));
        QCOMPARE(one.errorAs<FormatException>()->message, QStringLiteral("Unsupported knowledge import status: paused"));
        const auto list = awaitTask(s.repository.listKnowledgeImportBatches(20, {}));
        QCOMPARE(list.errorAs<FormatException>()->message, QStringLiteral("Unsupported knowledge import status: paused"));
    }

    void refusalsPassThrough()
    {
        Setup s;
        s.state.refuseWith = 500123;
        const auto list = awaitTask(s.repository.listKnowledgeImportBatches(20, {}));
        QCOMPARE(list.errorAs<ApiError>()->businessCode, 500123);
        // Withdrawn before the next switch is set, so that the second failure comes from failLists
        // alone.
        s.state.refuseWith.reset();
        s.state.failLists = true;
        // The two failures differ in kind: the first is told by its business code, this one by its
        // HTTP status.
        QCOMPARE(awaitTask(s.repository.listKnowledgeImportBatches(20, {})).errorAs<ApiError>()->httpStatusCode, 500);
    }

    // The lenient readers and the mapping, on replies the stand-in does not write.
    void wireReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("form");
        // A missing status reads as empty text and is then refused like an unknown one, which is
        // why nothing follows the colon.
        QTest::newRow("missing status") << QByteArray(R"({"batch_id":1})") << "Unsupported knowledge import status: "
                                        << "";
        // Zero, negative and null times all mean that there is no date; they must not turn into a
        // moment in or before 1970.
        QTest::newRow("created_at 0") << QByteArray(R"({"batch_id":1,"status":"queued","created_at":0})") << ""
                                      << "created:none warnings:0 pairs:0";
        QTest::newRow("created_at negative") << QByteArray(R"({"batch_id":1,"status":"queued","created_at":-5})") << ""
                                             << "created:none warnings:0 pairs:0";
        // The batch id comes as text in this row and is accepted too.
        QTest::newRow("created_at null") << QByteArray(R"({"batch_id":"2","status":"queued","created_at":null})") << ""
                                         << "created:none warnings:0 pairs:0";
        // The time is in milliseconds and keeps its last digits, 123.
        QTest::newRow("created_at ms") << QByteArray(R"({"batch_id":1,"status":"queued","created_at":1700000000123})")
                                       << "" << "created:1700000000123 warnings:0 pairs:0";
        // A value of the wrong type counts as an empty list and does not fail the whole batch.
        QTest::newRow("warnings not a list") << QByteArray(R"({"batch_id":1,"status":"failed","warnings":"w"})") << ""
                                             << "created:none warnings:0 pairs:0";
        // Of the four entries in pairs, the number 1 and the text "x" are dropped. The two objects
        // stay although each lacks a usable question or answer, which gives 2. Both warnings
        // count, the number 2 included.
        QTest::newRow("odd pairs skipped")
            << QByteArray(R"({"batch_id":1,"status":"succeeded","warnings":["a",2],"pairs":[1,{"q":"Q"},"x",{"a":null}]})")
            << "" << "created:none warnings:2 pairs:2";
    }
    void wireReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QFETCH(QString, form);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // Reading and mapping report errors by throwing, without a Result around them as in the
        // repository calls.
        try {
            const KnowledgeImportBatch batch =
                knowledge_import_mappers::toDomain(KnowledgeImportBatchApiModel::fromJson(object));
            // Reached when nothing was thrown, so a row that expects a failure fails here. In the
            // other direction, an unexpected exception fails the comparison in the catch block,
            // where the expected text is empty.
            QVERIFY(failure.isEmpty());
            const QString created = batch.createdAt ? QString::number(batch.createdAt->toMSecsSinceEpoch())
                                                    : QStringLiteral("none");
            QCOMPARE(QStringLiteral("created:%1 warnings:%2 pairs:%3")
                         .arg(created)
                         .arg(batch.warnings.size())
                         .arg(batch.pairs.size()),
                     form);
        } catch (const FormatException &e) {
            QCOMPARE(e.message, failure);
        }
    }

    void targetAndAttemptReading()
    {
        const auto target = knowledge_import_mappers::toDomain(KnowledgeImportUploadTargetApiModel::fromJson(
            QJsonDocument::fromJson(R"({"upload_id":"4","upload_ref":"r","upload_url":"https://u","expires_at":1700000000,)"
                                    R"("headers":{"a":null,"b":2},"max_bytes":9.7})")
                .object()));
        // An id sent as text is read as a number.
        QCOMPARE(target.uploadId, qint64(4));
        QCOMPARE(target.method, QStringLiteral("PUT"));
        // Header values become text: null turns into an empty value with its name kept, and the
        // number 2 into "2".
        QCOMPARE(target.headers, (QMap<QString, QString>{{"a", ""}, {"b", "2"}}));
        // A fractional limit loses its fraction, so 9.7 becomes 9 and the client never allows more
        // than was signed.
        QCOMPARE(target.maxBytes, qint64(9));
        // Mapping back to the API model must return the expiry with the value it was read with.
        QCOMPARE(knowledge_import_mappers::toApi(target).expiresAt, qint64(1'700'000'000));
        try {
            // Save attempts have their own status table and their own message, apart from those of
            // the batches.
            knowledge_import_mappers::toDomain(KnowledgeImportSaveAttemptApiModel::fromJson(
                QJsonDocument::fromJson(R"({"attempt_id":1,"status":"done"})").object()));
            QFAIL("an unknown save status must not map");
        } catch (const FormatException &e) {
            QCOMPARE(e.message, QStringLiteral("Unsupported knowledge import save status: done"));
        }
    }
};

// As the test class is defined in a .cpp, its moc output is included below, after the class it
// refers to.
KESTROVA_TEST_MAIN(TestInterviewRepositoryKnowledgeImport)
#include "tst_interview_repository_knowledge_import.moc"
