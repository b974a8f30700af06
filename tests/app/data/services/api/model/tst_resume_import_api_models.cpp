#include "format_failure.h"
#include "data/repositories/resume/resume_import_repository.h"
#include "data/services/api/model/resume_import_api_models.h"
#include "data/services/api/resume_import_job_api.h"
#include "utils/app_exception.h"

#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Parses a literal written in a test row. Malformed text ends the whole run through qFatal, so a
// typo in a row cannot pass for a refusal by the code under test.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A top-level array parses without error, but document.object() would then return an empty
    // object. The isObject test stops that from reaching a test unnoticed.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad test JSON: %s", text.constData());
    return document.object();
}

// A valid running job, then the members a row changes (null removes one).
QJsonObject job(const QByteArray &changes = "{}")
{
    // The base decodes as it stands: a running job may not carry resume_id or error, and
    // finished_at and the billing members are optional, so they are left out. Changing this base
    // affects every row built on it.
    QJsonObject o = object("{\"job_id\": 9, \"request_id\": \"req-1\", \"status\": \"running\", \"version\": 1,\n"
                   "                               \"poll_after_ms\": 1000, \"created_at\": 0, \"updated_at\": 5}");
    const QJsonObject c = object(changes);
    for (auto it = c.begin(); it != c.end(); ++it) {
        // Null means "leave this member out" for other keys, which is how rows such as "job_id
        // missing" are made. For error and resume_id the null itself is inserted, so a test can
        // send "error": null as a service might.
        if (it.value().isNull() && it.key() != QLatin1String("error") && it.key() != QLatin1String("resume_id"))
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    }
    return o;
}

// Builds an upload target the same way, but without the removal rule of job(): a null in the
// changes stays in the object as a JSON null.
QJsonObject target(const QByteArray &changes = "{}")
{
    // expires_at is given in seconds here. targetAcceptance relies on that when it expects the
    // decoded value to be a thousand times larger.
    QJsonObject o = object("{\"upload_ref\": \"u1\", \"upload_url\": \"https://up.example.com/u1\", \"expires_at\": 1700000000,\n"
                   "                               \"max_bytes\": 1048576}");
    const QJsonObject c = object(changes);
    for (auto it = c.begin(); it != c.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// The slots come in pairs. Qt Test runs jobRejections once for each row of jobRejections_data,
// matching them by name, so renaming one half alone cuts the test off from its rows.
class TestResumeImportApiModels : public QObject {
    Q_OBJECT
private slots:
    void jobRejections_data()
    {
        // The values streamed into a row must follow the order and the types of these columns.
        QTest::addColumn<QJsonValue>("input");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not an object") << QJsonValue(QJsonArray()) << "resume import job must be an object";
        // A missing status and a status of the wrong type give the same message, unlike an unknown
        // text, which is quoted back in the next but one row.
        QTest::newRow("status missing") << QJsonValue(job("{\"status\": null}")) << "resume import status must be a string";
        QTest::newRow("status a number") << QJsonValue(job("{\"status\": 2}")) << "resume import status must be a string";
        QTest::newRow("status unknown") << QJsonValue(job("{\"status\": \"paused\"}"))
                                        << "unsupported resume import status: paused";
        // The status is changed to succeeded as well, because a resume_id on the running base
        // breaks a second rule. With it, the value 0 is the one thing wrong in the row.
        QTest::newRow("resume_id zero") << QJsonValue(job("{\"status\": \"succeeded\", \"resume_id\": 0}"))
                                        << "resume_id must be positive when present";
        QTest::newRow("resume_id text") << QJsonValue(job("{\"status\": \"succeeded\", \"resume_id\": \"4\"}"))
                                        << "resume_id must be an integer";
        QTest::newRow("finished_at negative") << QJsonValue(job("{\"finished_at\": -1}"))
                                              << "finished_at must not be negative when present";
        // A lone space counts as empty, so the check looks past whitespace. Leaving the member out
        // altogether is accepted, as the base job shows.
        QTest::newRow("billing method empty") << QJsonValue(job("{\"billing_method\": \" \"}"))
                                              << "billing_method must be a non-empty string when present";
        // Unlike the unknown status above, this message does not quote the value it refused.
        QTest::newRow("billing method unknown") << QJsonValue(job("{\"billing_method\": \"card\"}"))
                                                << "unsupported resume import billing method";
        QTest::newRow("billed points negative") << QJsonValue(job("{\"billed_points\": -3}"))
                                                << "billed_points must not be negative when present";
        QTest::newRow("error not an object") << QJsonValue(job("{\"status\": \"failed\", \"error\": \"boom\"}"))
                                             << "resume import error must be an object";
        // In this row and the next two, one of the three members of an error is missing or blank
        // and the other two are valid, so the message names the member at fault.
        QTest::newRow("error retryable missing")
            << QJsonValue(job("{\"status\": \"failed\", \"error\": {\"code\": \"c\", \"message\": \"m\"}}")) << "retryable must be a bool";
        QTest::newRow("error code blank")
            << QJsonValue(job("{\"status\": \"failed\", \"error\": {\"code\": \" \", \"message\": \"m\", \"retryable\": false}}"))
            << "code must be a non-empty string";
        QTest::newRow("error message missing")
            << QJsonValue(job("{\"status\": \"failed\", \"error\": {\"code\": \"c\", \"retryable\": true}}"))
            << "message must be a non-empty string";
        // From here the values are well formed and what fails is their combination with the
        // status: succeeded requires resume_id, failed requires error, and a job in another state
        // may not carry them.
        QTest::newRow("succeeded without resume_id") << QJsonValue(job("{\"status\": \"succeeded\"}"))
                                                     << "succeeded job must include resume_id";
        QTest::newRow("running with resume_id") << QJsonValue(job("{\"resume_id\": 4}"))
                                                << "resume_id is only valid for succeeded jobs";
        QTest::newRow("failed without error") << QJsonValue(job("{\"status\": \"failed\"}"))
                                              << "failed job must include error";
        // The error object is complete, so the refusal can come from the queued status alone.
        QTest::newRow("queued with error")
            << QJsonValue(job("{\"status\": \"queued\", \"error\": {\"code\": \"c\", \"message\": \"m\", \"retryable\": true}}"))
            << "error is only valid for failed jobs";
        // Zero is an integer out of range, while a missing member is no integer at all. The two
        // messages keep these cases apart.
        QTest::newRow("job_id zero") << QJsonValue(job("{\"job_id\": 0}")) << "job_id must be positive";
        QTest::newRow("job_id missing") << QJsonValue(job("{\"job_id\": null}")) << "job_id must be an integer";
        QTest::newRow("request_id blank") << QJsonValue(job("{\"request_id\": \"  \"}"))
                                          << "request_id must be a non-empty string";
        // A fraction is refused, not rounded to 2. The whole number written 2.0 is accepted in
        // jobAcceptance, so what counts is the value and not how it is spelled.
        QTest::newRow("version 2.5") << QJsonValue(job("{\"version\": 2.5}")) << "version must be an integer";
        QTest::newRow("version as text") << QJsonValue(job("{\"version\": \"2\"}")) << "version must be an integer";
        QTest::newRow("version 0") << QJsonValue(job("{\"version\": 0}")) << "version must be positive";
        QTest::newRow("poll_after_ms 0") << QJsonValue(job("{\"poll_after_ms\": 0}")) << "poll_after_ms must be positive";
        // The limit for timestamps is "not negative" where version and poll_after_ms need
        // "positive": the base job has created_at 0 and decodes.
        QTest::newRow("created_at negative") << QJsonValue(job("{\"created_at\": -1}")) << "created_at must not be negative";
        QTest::newRow("updated_at missing") << QJsonValue(job("{\"updated_at\": null}")) << "updated_at must be an integer";
    }
    void jobRejections()
    {
        QFETCH(QJsonValue, input);
        QFETCH(QString, failure);
        // The text is compared in full, so rewording a message in the models breaks the matching
        // row here.
        QCOMPARE(failureOf([&] { ResumeImportJobApiModel::fromJson(input); }), failure);
    }

    void jobAcceptance()
    {
        // JSON has one number type, so 2.0 has to pass as the integer 2.
        const auto running = ResumeImportJobApiModel::fromJson(job("{\"version\": 2.0, \"request_id\": \" r \"}"));
        QCOMPARE(running.version, 2);
        QCOMPARE(running.requestId, QStringLiteral(" r ")); // the untrimmed text
        QCOMPARE(running.status, ResumeImportJobStatusApiModel::running);

        // Fills the optional members left out of the base, so that the mapping below has something
        // to carry over.
        const auto failed = ResumeImportJobApiModel::fromJson(job(
            "{\"status\": \"failed\", \"error\": {\"code\": \"parse\", \"message\": \"Unreadable file\", \"retryable\": true},\n"
                   "                \"finished_at\": 9, \"billing_method\": \"points\", \"billed_points\": 30}"));
        const ResumeImportJob domain = resume_import_mappers::toDomain(failed);
        QCOMPARE(domain.status, ResumeImportJobStatus::failed);
        QVERIFY(domain.isTerminal());
        // The expected error is built from the message alone. The code "parse" and the retryable
        // flag are needed to decode the job but are not part of what is expected after the
        // mapping.
        QCOMPARE(domain.error, std::optional<ResumeImportJobError>(ResumeImportJobError{QStringLiteral("Unreadable file")}));
        QCOMPARE(domain.billingMethod, std::optional<ResumeImportBillingMethod>(ResumeImportBillingMethod::points));
        QCOMPARE(domain.billedPoints, std::optional<qint64>(30));

        // An explicit "error": null must count as no error, or this job would fail with "error is
        // only valid for failed jobs". The null survives job() because error is exempt from its
        // removal rule.
        const auto succeeded = resume_import_mappers::toDomain(
            ResumeImportJobApiModel::fromJson(job("{\"status\": \"succeeded\", \"resume_id\": 44, \"error\": null}")));
        QCOMPARE(succeeded.resumeId, std::optional<qint64>(44));
        QVERIFY(!succeeded.billingMethod);
        // The counterpart to the failed job above: running must not be terminal.
        QVERIFY(!resume_import_mappers::toDomain(ResumeImportJobApiModel::fromJson(job())).isTerminal());
    }

    void targetRejections_data()
    {
        QTest::addColumn<QJsonValue>("input");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not an object") << QJsonValue(3) << "resume import upload target must be an object";
        // The value sent is a JSON null, which is refused with the message for an empty string.
        QTest::newRow("no upload_ref") << QJsonValue(target("{\"upload_ref\": null}")) << "upload_ref must be a non-empty string";
        QTest::newRow("empty upload_url") << QJsonValue(target("{\"upload_url\": \"\"}")) << "upload_url must be a non-empty string";
        // method may be left out, in which case targetAcceptance expects PUT, but a method that is
        // present must hold more than whitespace.
        QTest::newRow("blank method") << QJsonValue(target("{\"method\": \" \"}"))
                                      << "method must be a non-empty string when present";
        QTest::newRow("expires_at zero") << QJsonValue(target("{\"expires_at\": 0}")) << "expires_at must be positive";
        QTest::newRow("max_bytes fraction") << QJsonValue(target("{\"max_bytes\": 1.5}")) << "max_bytes must be an integer";
        QTest::newRow("headers a list") << QJsonValue(target("{\"headers\": []}")) << "headers must be an object";
        // The number 1 is not turned into the text "1"; one wrong value refuses the whole target.
        QTest::newRow("a header that is not text") << QJsonValue(target("{\"headers\": {\"x-a\": 1}}"))
                                                   << "headers must contain strings";
    }
    void targetRejections()
    {
        QFETCH(QJsonValue, input);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { ResumeImportUploadTargetApiModel::fromJson(input); }), failure);
    }

    void targetAcceptance()
    {
        // The base has neither method nor headers, so this call also covers their defaults: PUT
        // and an empty map.
        const auto seconds = ResumeImportUploadTargetApiModel::fromJson(target());
        // 1700000000 seconds become 1700000000000 milliseconds. The target decoded below already
        // sends that larger number and must keep it, so the decoder has to tell the units apart by
        // size.
        QCOMPARE(seconds.expiresAt, 1'700'000'000'000);
        QCOMPARE(seconds.method, QStringLiteral("PUT"));
        QVERIFY(seconds.headers.isEmpty());
        const auto ms = ResumeImportUploadTargetApiModel::fromJson(
            target("{\"expires_at\": 1700000000000, \"method\": \"POST\", \"headers\": {\"Content-Type\": \"application/pdf\"}}"));
        QCOMPARE(ms.expiresAt, 1'700'000'000'000);
        QCOMPARE(ms.method, QStringLiteral("POST"));
        QCOMPARE(ms.headers.value(QStringLiteral("Content-Type")), QStringLiteral("application/pdf"));
        QCOMPARE(resume_import_mappers::toDomain(ms).headers, ms.headers);
    }

    // Covers the two wrappers around a job: the list, whose entries are decoded as jobs, and the
    // create response, which is a job with an accepted flag beside its members.
    void listAndCreate()
    {
        QCOMPARE(failureOf([] { ResumeImportJobListApiModel::fromJson(object("{\"jobs\": {}}")); }),
                 QStringLiteral("jobs must be a list"));
        QCOMPARE(failureOf([] { ResumeImportJobListApiModel::fromJson(QJsonValue("x")); }),
                 QStringLiteral("resume import job list must be an object"));
        QJsonObject list{{"jobs", QJsonArray{job(), job("{\"job_id\": 10}")}}, {"next_cursor", "c2"}};
        const auto jobs = ResumeImportJobListApiModel::fromJson(list);
        QCOMPARE(jobs.jobs.size(), 2);
        QCOMPARE(jobs.nextCursor, std::optional<QString>(QStringLiteral("c2")));
        // One bad entry fails the whole list, with the message of the job's own check. The valid
        // first entry is not returned on its own.
        list.insert("jobs", QJsonArray{job(), job("{\"version\": 0}")});
        QCOMPARE(failureOf([&] { ResumeImportJobListApiModel::fromJson(list); }), QStringLiteral("version must be positive"));

        QJsonObject create = job();
        QCOMPARE(failureOf([&] { ResumeImportJobCreateApiModel::fromJson(create); }), QStringLiteral("accepted must be true"));
        // The text "true" does not count as the boolean, and gives the same message as the missing
        // flag just before it.
        create.insert("accepted", "true");
        QCOMPARE(failureOf([&] { ResumeImportJobCreateApiModel::fromJson(create); }), QStringLiteral("accepted must be true"));
        create.insert("accepted", true);
        QCOMPARE(ResumeImportJobCreateApiModel::fromJson(create).job.jobId, 9);
        // The job is read from the same object, not from a nested one.
        const QJsonObject nested{{"accepted", true}, {"job", job()}};
        // accepted is present and true, so the refusal comes from the job itself. The outer object
        // lacks job_id as well as status, which shows that status is checked first; swapping the
        // checks would change this message.
        QCOMPARE(failureOf([&] { ResumeImportJobCreateApiModel::fromJson(nested); }),
                 QStringLiteral("resume import status must be a string"));
        QCOMPARE(failureOf([] { ResumeImportJobCreateApiModel::fromJson(QJsonValue(QJsonArray())); }),
                 QStringLiteral("resume import create response must be an object"));
    }

    void previewPayloads_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");
        // An empty failure means that the payload must decode without an error.
        QTest::newRow("reset") << QByteArray("{\"kind\": \"reset\", \"generation\": 1, \"sequence\": 0}") << "";
        // Whitespace is real content in a delta: a space and a line break pass, whereas a blank
        // request_id or billing_method is refused.
        QTest::newRow("delta of whitespace") << QByteArray("{\"kind\": \"delta\", \"generation\": 1, \"sequence\": 1, \"delta\": \" \\n\"}") << "";
        QTest::newRow("kind unknown") << QByteArray("{\"kind\": \"append\", \"generation\": 1, \"sequence\": 1, \"delta\": \"x\"}")
                                      << "resume import preview kind must be reset or delta";
        QTest::newRow("kind missing") << QByteArray("{\"generation\": 1, \"sequence\": 0}")
                                      << "resume import preview kind must be reset or delta";
        QTest::newRow("generation zero") << QByteArray("{\"kind\": \"delta\", \"generation\": 0, \"sequence\": 1, \"delta\": \"x\"}")
                                         << "generation must be positive";
        QTest::newRow("sequence negative") << QByteArray("{\"kind\": \"reset\", \"generation\": 1, \"sequence\": -1}")
                                           << "sequence must not be negative";
        QTest::newRow("sequence 1.5") << QByteArray("{\"kind\": \"delta\", \"generation\": 1, \"sequence\": 1.5, \"delta\": \"x\"}")
                                      << "sequence must be an integer";
        // Sequence 0 belongs to a reset, so the first delta of a generation has sequence 1 or
        // more. The same message covers a bad sequence, an empty delta and a delta that is not
        // text.
        QTest::newRow("delta with sequence 0") << QByteArray("{\"kind\": \"delta\", \"generation\": 1, \"sequence\": 0, \"delta\": \"x\"}")
                                               << "delta preview must have a positive sequence and non-empty delta";
        QTest::newRow("delta empty") << QByteArray("{\"kind\": \"delta\", \"generation\": 1, \"sequence\": 2, \"delta\": \"\"}")
                                     << "delta preview must have a positive sequence and non-empty delta";
        QTest::newRow("delta not text") << QByteArray("{\"kind\": \"delta\", \"generation\": 1, \"sequence\": 2, \"delta\": 5}")
                                        << "delta preview must have a positive sequence and non-empty delta";
        // The presence of the key decides, not its value: even a null delta makes a reset invalid.
        QTest::newRow("reset carrying delta null") << QByteArray("{\"kind\": \"reset\", \"generation\": 1, \"sequence\": 0, \"delta\": null}")
                                                   << "reset preview must have sequence zero and no delta";
        QTest::newRow("reset with sequence 3") << QByteArray("{\"kind\": \"reset\", \"generation\": 1, \"sequence\": 3}")
                                               << "reset preview must have sequence zero and no delta";
    }
    void previewPayloads()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { ResumeImportPreviewApiModel::fromJson(object(input)); }), failure);
        // Does not depend on the row and is simply repeated with each one. object() cannot build
        // this input, as it accepts objects alone.
        QCOMPARE(failureOf([] { ResumeImportPreviewApiModel::fromJson(QJsonValue(QJsonArray())); }),
                 QStringLiteral("resume import preview must be an object"));
    }

    // What the event stream keeps, refuses and drops, event by event.
    void streamEvents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id"); // "-" for none
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("outcome"); // "job", "preview", "dropped" or the failure
        // After the C++ and JSON escapes are undone, the delta is the three characters {"a. A
        // piece of text cut off in the middle is valid, because a delta is not parsed as JSON
        // itself.
        const QByteArray preview = "{\"kind\": \"delta\", \"generation\": 2, \"sequence\": 4, \"delta\": \"{\\\"a\"}";
        // This job has id 9, the id that streamEvents passes to decodeEvent. The next row but one
        // uses job 10 to be refused.
        const QByteArray ownJob = QJsonDocument(job()).toJson(QJsonDocument::Compact);
        QTest::newRow("job") << "job" << "-" << ownJob << "job";
        QTest::newRow("another job") << "job" << "-" << QJsonDocument(job("{\"job_id\": 10}")).toJson() << "resume import stream returned wrong job";
        // The id joins generation and sequence, here 2 and 4, and agrees with the payload.
        QTest::newRow("preview") << "preview" << "2-4" << preview << "preview";
        QTest::newRow("preview without id") << "preview" << "-" << preview << "preview event must include a valid id";
        QTest::newRow("preview with id abc") << "preview" << "abc" << preview << "preview event must include a valid id";
        // An id with a generation but nothing after the dash is as invalid as none at all.
        QTest::newRow("preview with id 2-") << "preview" << "2-" << preview << "preview event must include a valid id";
        // The id is well formed, so the payload is what fails, and the message of the preview
        // model comes through unchanged.
        QTest::newRow("preview that does not decode") << "preview" << "2-5" << QByteArray("{\"kind\": \"reset\"}")
                                                      << "generation must be an integer";
        QTest::newRow("data that is not JSON") << "job" << "-" << QByteArray("{oops") << "resume import event data is not JSON";
        // One character over the cap. Spaces are not JSON either, so this message also proves that
        // the size is checked before the data is parsed.
        QTest::newRow("data past the cap") << "preview" << "2-6"
                                           << QByteArray(ResumeImportJobApiImpl::kMaxEventDataChars + 1, ' ')
                                           << "resume import event is too large";
        QTest::newRow("ping") << "ping" << "-" << QByteArray("{}") << "dropped";
        // The payload is a valid job with the right id, yet the event is dropped: its name
        // decides, not its content. "message" is the name an event has when the stream gives none.
        QTest::newRow("unnamed") << "message" << "-" << ownJob << "dropped";
    }
    void streamEvents()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QByteArray, data);
        QFETCH(QString, outcome);
        SseEvent event{name, data, id == QLatin1String("-") ? std::nullopt : std::optional<QString>(id), std::nullopt};
        std::optional<ResumeImportStreamEventApiModel> decoded;
        // decoded stays empty both when decodeEvent throws and when it returns nothing, so the
        // failure text is needed to tell a refused event from a dropped one.
        const QString failure = failureOf([&] { decoded = ResumeImportJobApiImpl::decodeEvent(9, event); });
        if (outcome == QLatin1String("dropped")) {
            QCOMPARE(failure, QString());
            QVERIFY(!decoded);
        } else if (outcome == QLatin1String("job")) {
            QVERIFY(decoded && std::holds_alternative<ResumeImportJobStreamEventApiModel>(*decoded));
        } else if (outcome == QLatin1String("preview")) {
            QVERIFY(decoded);
            // Goes on to the domain event, so the row covers the decoding and the mapping
            // together, including the event id that is kept beside the preview.
            const auto domain = resume_import_mappers::toDomain(*decoded);
            const auto *p = std::get_if<ResumeImportPreviewStreamEvent>(&domain);
            QVERIFY(p);
            // The extra parentheses are needed because the commas inside the braces would
            // otherwise split the macro's arguments.
            QCOMPARE(*p, (ResumeImportPreviewStreamEvent{QStringLiteral("2-4"),
                                                         ResumeImportPreview{ResumeImportPreviewKind::delta, 2, 4,
                                                                             QStringLiteral("{\"a")}}));
        } else {
            // Any other outcome in the table is taken as the expected failure message itself.
            QCOMPARE(failure, outcome);
        }
    }
};

KESTROVA_TEST_MAIN(TestResumeImportApiModels)
#include "tst_resume_import_api_models.moc"
