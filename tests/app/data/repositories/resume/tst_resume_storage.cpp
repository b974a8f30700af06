#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "resume_routes.h"
#include "stand_in_api_client.h"
#include "stand_in_interview_repository.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QJsonDocument>

namespace {

struct Setup : StandInInterviewRepository {
    // A reference into the service's own state, so changes made here affect its next answer. It
    // can be bound here because base classes are constructed before members.
    ResumeRoutesState &state = resumeRoutesState(fixture.service());

    // constLast needs a non-empty list, so use this only after a call has sent a request.
    const LocalService::Request &lastRequest() { return fixture.service().requests().constLast(); }

    // A record on the stand-in as the service would hold it.
    qint64 addRecord(const QString &title, const QJsonValue &resume = QJsonValue())
    {
        // Takes the next id and advances the counter, so records added in a row get different ids.
        // The default null resume stands for a record whose document has not been saved yet.
        ResumeRoutesState::Record record{state.nextRecordId++, title, 1'700'000'000'000, resume};
        state.records.append(record);
        return record.id;
    }
};

// projects is left unset while customSections is set to an empty list. The two are different on
// the wire, null against [], and the round trip must keep them apart.
const Resume kEdited = Resume{}.copyWith(
    {.personalInfo = ResumePersonalInfo{.name = QStringLiteral("Lin Qiao"), .email = QStringLiteral("lin@example.com")},
     .professionalExperience = QList<ResumeExperienceItem>{{"Harbor Pay", "Engineer", "2020-2024", "Shanghai", "Payments"}},
     .customSections = QList<ResumeCustomSectionItem>{}});

} // namespace

class TestResumeStorage : public QObject {
    Q_OBJECT
private slots:
    // Create, save the document, read it back, rename, list, delete.
    void roundTrip()
    {
        // The steps build on one another: the id from the create call is used by the later ones,
        // and the list call relies on this being the only record.
        Setup s;
        const Result<QString> created = awaitTask(s.repository.createResume(QStringLiteral("Backend")));
        QVERIFY2(created.isOk(), qPrintable(created.toString()));
        QCOMPARE(s.lastRequest().method, QByteArray("POST"));
        QCOMPARE(s.lastRequest().body, QByteArray("{\"title\":\"Backend\"}"));
        const QString id = created.value();
        QCOMPARE(id, QString::number(s.state.records.first().id));

        const Result<Thread> empty = awaitTask(s.repository.getResume(id));
        QVERIFY2(empty.isOk(), qPrintable(empty.toString()));
        QCOMPARE(empty.value().title, QStringLiteral("Backend"));
        // A new record has no document at all, which is not the same as an empty Resume.
        QVERIFY(!empty.value().resume);

        QVERIFY(awaitTask(s.repository.updateResume(id, kEdited)).isOk());
        QCOMPARE(s.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(s.lastRequest().path, QStringLiteral("/api/resumes/") + id);
        // The whole document, members in wire order.
        QVERIFY(s.lastRequest().body.startsWith("{\"resume\":{\"metadata\":{\"personal_info_section_title\":"));
        // Shows the unset section as null and the empty one as [], and that nothing follows the
        // document in the body.
        QVERIFY(s.lastRequest().body.endsWith("\"projects\":null,\"custom_sections\":[]}}"));

        const Result<Thread> saved = awaitTask(s.repository.getResume(id));
        QVERIFY2(saved.isOk(), qPrintable(saved.toString()));
        QCOMPARE(saved.value().resume, std::optional<Resume>(kEdited));

        QVERIFY(awaitTask(s.repository.updateResumeTitle(id, QStringLiteral("Platform"))).isOk());
        // Only the title is sent. A resume member here, even a null one, could overwrite the saved
        // document.
        QCOMPARE(s.lastRequest().body, QByteArray("{\"title\":\"Platform\"}"));
        const Result<ListThreads> page = awaitTask(s.repository.listResumes(1));
        QVERIFY2(page.isOk(), qPrintable(page.toString()));
        QCOMPARE(page.value().totalPages, 1);
        QCOMPARE(page.value().threads.size(), 1);
        QCOMPARE(page.value().threads.first().title, QStringLiteral("Platform"));
        QCOMPARE(page.value().threads.first().resume, std::optional<Resume>(kEdited)); // the title left the document alone

        QVERIFY(awaitTask(s.repository.deleteResume(id)).isOk());
        QCOMPARE(s.lastRequest().method, QByteArray("DELETE"));
        QVERIFY(s.lastRequest().body.isEmpty());
        const Result<Thread> gone = awaitTask(s.repository.getResume(id));
        QVERIFY(gone.isError());
        // errorAs gives null for another error type, so this check must come before the
        // dereference on the next line.
        QVERIFY(gone.errorAs<ApiError>());
        QCOMPARE(gone.errorAs<ApiError>()->httpStatusCode, 404);
    }

    void pages()
    {
        Setup s;
        // Five records at two a page make R1 R2, R3 R4 and R5, so page 3 is the last and holds one
        // record. Pages count from 1.
        s.state.pageSize = 2;
        for (int i = 1; i <= 5; ++i)
            s.addRecord(QStringLiteral("R%1").arg(i));
        const Result<ListThreads> third = awaitTask(s.repository.listResumes(3));
        QVERIFY2(third.isOk(), qPrintable(third.toString()));
        QCOMPARE(s.lastRequest().query.toString(), QStringLiteral("page=3"));
        QCOMPARE(third.value().totalPages, 3);
        QCOMPARE(third.value().threads.size(), 1);
        QCOMPARE(third.value().threads.first().title, QStringLiteral("R5"));

        s.state.records.clear();
        const Result<ListThreads> none = awaitTask(s.repository.listResumes(1));
        QVERIFY(none.isOk());
        // An empty list has 0 pages, not 1, and asking for page 1 of it is still Ok.
        QCOMPARE(none.value(), (ListThreads{0, {}}));
    }

    // A record that breaks the wire format fails the call, and in a list the page, as an Error.
    void brokenRecordsAreErrors()
    {
        Setup s;
        // An empty personal_info is valid, so only the second record can be what fails the list.
        s.addRecord(QStringLiteral("fine"), QJsonDocument::fromJson("{\"personal_info\": {}}").object());
        const qint64 broken = s.addRecord(QStringLiteral("broken"), QJsonDocument::fromJson("{\"personal_info\": {\"name\": 5}}").object());
        const Result<Thread> one = awaitTask(s.repository.getResume(QString::number(broken)));
        QVERIFY(one.isError());
        QVERIFY2(one.errorAs<FormatException>(), qPrintable(one.toString()));
        const Result<ListThreads> page = awaitTask(s.repository.listResumes(1));
        QVERIFY(page.isError());
        // The message names the full path of the bad member, and the list call reports it just as
        // a single read would.
        QCOMPARE(page.errorAs<FormatException>()->message, QStringLiteral("resume.personal_info.name must be a text"));
    }

    // An id is one path segment whatever it holds: "/", "?" and "%" neither split the path,
    // start a query nor get decoded on the way.
    void idsAreOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("a query in the id") << "7?page=2" << "/api/resumes/7%3Fpage%3D2";
        QTest::newRow("a slash") << "a/b" << "/api/resumes/a%2Fb";
        // The percent sign itself becomes %25, giving %2541. Sent as it stands, %41 would be
        // decoded to "A" and address another record.
        QTest::newRow("a percent sign and a space") << "%41 b" << "/api/resumes/%2541%20b";
        QTest::newRow("a fragment") << "x#y" << "/api/resumes/x%23y";
    }
    void idsAreOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        Setup s;
        const Result<Thread> answer = awaitTask(s.repository.getResume(id));
        // The service records the path still encoded; a decoded one would hide whether the id had
        // been escaped.
        QCOMPARE(s.lastRequest().path, path);
        QVERIFY(s.lastRequest().query.isEmpty());
        QCOMPARE(answer.errorAs<ApiError>()->httpStatusCode, 404); // routed as one record id
        (void)awaitTask(s.repository.deleteResume(id));
        // The delete result is ignored because no such record exists; only the path it was sent to
        // matters.
        QCOMPARE(s.lastRequest().path, path);
    }

    void failuresPassThrough()
    {
        Setup s;
        // No record was added, so 999 cannot be found and the service's 404 must reach the caller
        // unchanged.
        const Result<void> missing = awaitTask(s.repository.updateResume(QStringLiteral("999"), Resume{}));
        QVERIFY(missing.isError());
        QCOMPARE(missing.errorAs<ApiError>()->httpStatusCode, 404);
        // Points at a loopback port where nothing is expected to listen, so the connection fails
        // before any HTTP status exists.
        StandInApiClient offline(s.fixture, ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), 1});
        // Gets a plain pointer to the client held by offline, which therefore has to be declared
        // first and outlive it.
        InterviewApiImpl unreachable(offline.client.get());
        const Result<ThreadApiModel> created = awaitTask(unreachable.createResume(QStringLiteral("x")));
        QVERIFY(created.errorAs<NetworkException>());
    }
};

KESTROVA_TEST_MAIN(TestResumeStorage)
#include "tst_resume_storage.moc"
