/*
 * These Qt tests check how a resume document, a resume record and a page of records are read from
 * JSON, written back and mapped to Thread and ListThreads. Input passes through json() to
 * resume_json or an API model's fromJson, and record tests usually go on through the thread
 * mappers. Wrong types are refused with a message naming the member, except in record ids, where
 * an unusable value counts as absent. Successful reads are compared as values and refusals through
 * failureOf, where an empty text means success.
 */
#include "format_failure.h"
#include "data/repositories/resume/thread_mappers.h"
#include "data/services/api/model/resume_api_models.h"
#include "utils/app_exception.h"

#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>

// Lets QTest::addColumn and QFETCH carry a Resume. It stands at global scope, ahead of the first
// use of the type in a test table.
Q_DECLARE_METATYPE(Resume)

namespace {

// Returns the top level as a value, object or array, so that rows can hand a list to readers that
// want an object. A malformed text aborts the run instead of being mistaken for a refusal.
QJsonValue json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text.constData());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The name describes the input: a document with an empty contact block decodes to exactly a
// default Resume, with default titles and absent lists.
Resume withPersonalInfoOnly()
{
    return Resume{};
}

} // namespace

class TestResumeApiModels : public QObject {
    Q_OBJECT
private slots:
    void decodesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Resume>("expected");

        QTest::newRow("only a contact block: default titles, lists absent")
            << QByteArray("{\"personal_info\": {}}") << withPersonalInfoOnly();
        QTest::newRow("one title given, the others default")
            << QByteArray("{\"metadata\": {\"education_section_title\": \"\\u6559\\u80b2\\u7ecf\\u5386\"}, \"personal_info\": {}}")
            << Resume{}.copyWith({.metadata = ResumeMetadata{}.copyWith({.educationSectionTitle = QStringLiteral(
                                                                             u"\u6559\u80b2\u7ecf\u5386")})});
        // Null is accepted for metadata but not for personal_info, which the refusal table below
        // reports as missing.
        QTest::newRow("null metadata is the default")
            << QByteArray("{\"metadata\": null, \"personal_info\": {}}") << Resume{};
        // Present but empty differs from absent, and the encoder keeps the difference by writing
        // [] or null.
        QTest::newRow("an empty list is present")
            << QByteArray("{\"personal_info\": {}, \"professional_experience\": []}")
            << Resume{}.copyWith({.professionalExperience = QList<ResumeExperienceItem>{}});
        // The null name becomes an empty text and does not affect the avatar next to it.
        QTest::newRow("null texts are empty")
            << QByteArray("{\"personal_info\": {\"name\": null, \"avatar\": \"a.png\"}}")
            << Resume{}.copyWith({.personalInfo = ResumePersonalInfo{.avatar = QStringLiteral("a.png")}});
        QTest::newRow("an entry with one field")
            << QByteArray("{\"personal_info\": {}, \"education\": [{\"degree_program\": \"CS\"}]}")
            << Resume{}.copyWith(
                   {.education = QList<ResumeEducationItem>{ResumeEducationItem{.degreeProgram = QStringLiteral("CS")}}});
        QTest::newRow("keys nobody names are ignored")
            << QByteArray("{\"personal_info\": {\"name\": \"Lin\", \"age\": 30}, \"hobbies\": [\"go\"]}")
            << Resume{}.copyWith({.personalInfo = ResumePersonalInfo{.name = QStringLiteral("Lin")}});
        // Within each block the letters are all different, so two swapped members change the
        // result. The expected values are positional and follow the declaration order of each
        // type; for example {"i", "l", "g", "d", "x"} is institution, location, degree program,
        // duration and description.
        QTest::newRow("every section")
            << QByteArray("{\"metadata\": {\"personal_info_section_title\": \"C\", \"professional_experience_section_title\": \"W\",\n"
                   "                 \"education_section_title\": \"E\", \"projects_section_title\": \"P\"},\n"
                   "                 \"personal_info\": {\"avatar\": \"v\", \"name\": \"n\", \"phone\": \"p\", \"email\": \"e\", \"other\": \"o\"},\n"
                   "                 \"professional_experience\": [{\"company\": \"c\", \"position\": \"p\", \"duration\": \"d\", \"location\": \"l\", \"description\": \"x\"}],\n"
                   "                 \"education\": [{\"institution\": \"i\", \"location\": \"l\", \"degree_program\": \"g\", \"duration\": \"d\", \"description\": \"x\"}],\n"
                   "                 \"projects\": [{\"name\": \"n\", \"description\": \"x\", \"duration\": \"d\", \"role\": \"r\", \"location\": \"l\"}],\n"
                   "                 \"custom_sections\": [{\"section_title\": \"t\", \"section_content\": \"c\"}]}")
            << Resume{ResumeMetadata{"C", "W", "E", "P"},
                      ResumePersonalInfo{"v", "n", "p", "e", "o"},
                      QList<ResumeExperienceItem>{{"c", "p", "d", "l", "x"}},
                      QList<ResumeEducationItem>{{"i", "l", "g", "d", "x"}},
                      QList<ResumeProjectItem>{{"n", "x", "d", "r", "l"}},
                      QList<ResumeCustomSectionItem>{{"t", "c"}}};
    }
    void decodesTheDocument()
    {
        QFETCH(QByteArray, input);
        QFETCH(Resume, expected);
        const Resume decoded = resume_json::resumeFromJsonValue(json(input));
        // The texts are compared first so that a mismatch prints readable content. The comparison
        // after it covers the equality operator itself.
        QCOMPARE(decoded.toString(), expected.toString());
        QCOMPARE(decoded, expected);
    }

    // Decoding does not coerce: one wrong member fails the whole document.
    void refusesWhatItCannotTake_data()
    {
        // The failure column holds the complete message, including the path from resume down to
        // the offending member.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");
        // A missing block and a null one give the same message, while the row after them shows
        // that a wrong type is reported differently.
        QTest::newRow("no contact block") << QByteArray("{\"metadata\": {}}") << "resume.personal_info is missing";
        QTest::newRow("null contact block") << QByteArray("{\"personal_info\": null}") << "resume.personal_info is missing";
        QTest::newRow("contact block as a list") << QByteArray("{\"personal_info\": []}")
                                                 << "resume.personal_info must be an object";
        QTest::newRow("metadata as text") << QByteArray("{\"metadata\": \"x\", \"personal_info\": {}}")
                                          << "resume.metadata must be an object";
        QTest::newRow("a number for a name") << QByteArray("{\"personal_info\": {\"name\": 5}}")
                                             << "resume.personal_info.name must be a text";
        QTest::newRow("a boolean for a title")
            << QByteArray("{\"metadata\": {\"projects_section_title\": true}, \"personal_info\": {}}")
            << "resume.metadata.projects_section_title must be a text";
        QTest::newRow("a list as text") << QByteArray("{\"personal_info\": {}, \"projects\": \"none\"}")
                                        << "resume.projects must be an array";
        // Indexes in the path start at 0. The empty object at [0] is accepted, as entries may omit
        // their texts, so the 3 at [1] is the one named.
        QTest::newRow("an element that is not an object")
            << QByteArray("{\"personal_info\": {}, \"education\": [{}, 3]}") << "resume.education[1] must be an object";
        // The path combines the list index with the member name, which locates a wrong text inside
        // an entry.
        QTest::newRow("an object in an entry's text")
            << QByteArray("{\"personal_info\": {}, \"custom_sections\": [{\"section_content\": {\"a\": 1}}]}")
            << "resume.custom_sections[0].section_content must be a text";
        // Works because json() also returns arrays; the check on the top level comes before any
        // member is looked up.
        QTest::newRow("not an object at all") << QByteArray("[]") << "resume must be an object";
    }
    void refusesWhatItCannotTake()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        // The decoded value is discarded, since only the thrown message matters here.
        QCOMPARE(failureOf([&] { resume_json::resumeFromJsonValue(json(input)); }), failure);
    }

    // All keys of every type in wire order; an absent list is null, an empty one [].
    void encodesEveryKeyInOrder()
    {
        // Comparing the entire text pins the key order, the compact form and the null lists
        // together. A QJsonObject would write its keys sorted, putting email before name, so it
        // cannot produce this order.
        QCOMPARE(resume_json::toJson(Resume{}).toJson(),
                 QByteArray("{\"metadata\":{\"personal_info_section_title\":\"Contact Information\","
                            "\"professional_experience_section_title\":\"Experience\",\"education_section_title\":\"Education\","
                            "\"projects_section_title\":\"Projects\"},\"personal_info\":{\"avatar\":\"\",\"name\":\"\",\"phone\":\"\","
                            "\"email\":\"\",\"other\":\"\"},\"professional_experience\":null,\"education\":null,\"projects\":null,"
                            "\"custom_sections\":null}"));
        // Sets one list to empty and gives the other three a single entry, so both forms appear in
        // one document.
        const Resume lists = Resume{}.copyWith(
            {.professionalExperience = QList<ResumeExperienceItem>{},
             .education = QList<ResumeEducationItem>{{"i", "l", "g", "d", "x"}},
             .projects = QList<ResumeProjectItem>{{"n", "x", "d", "r", "l"}},
             .customSections = QList<ResumeCustomSectionItem>{{"t", "c"}}});
        const QByteArray text = resume_json::toJson(lists).toJson();
        QVERIFY(text.contains("\"professional_experience\":[]"));
        QVERIFY(text.contains(
            "\"education\":[{\"institution\":\"i\",\"location\":\"l\",\"degree_program\":\"g\",\"duration\":\"d\",\"description\":\"x\"}]"));
        QVERIFY(text.contains("\"projects\":[{\"name\":\"n\",\"description\":\"x\",\"duration\":\"d\",\"role\":\"r\",\"location\":\"l\"}]"));
        // Ending on this text also proves that custom_sections is the last key of the document.
        QVERIFY(text.endsWith("\"custom_sections\":[{\"section_title\":\"t\",\"section_content\":\"c\"}]}"));
    }

    // What comes back from a round trip: unnamed keys gone, missing texts "", missing titles
    // their defaults, missing lists null; the same resume again.
    void roundTripNormalises()
    {
        // Has an unknown key inside the contact block and another at the top, plus an education
        // entry with nothing in it.
        const QByteArray input = "{\"personal_info\": {\"name\": \"Lin\", \"extra\": 1}, \"education\": [{}], \"mystery\": true}";
        const Resume first = resume_json::resumeFromJsonValue(json(input));
        const QByteArray written = resume_json::toJson(first).toJson();
        QVERIFY(!written.contains("extra"));
        QVERIFY(!written.contains("mystery"));
        // The empty entry is kept and written with all five of its keys, each as an empty text.
        QVERIFY(written.contains("\"education\":[{\"institution\":\"\",\"location\":\"\",\"degree_program\":\"\",\"duration\":\"\",\"description\":\"\"}]"));
        QVERIFY(written.contains("\"projects\":null"));
        // Reading the written text must give back the same resume, so null lists have to be
        // accepted as absent and a further round trip changes nothing.
        QCOMPARE(resume_json::resumeFromJsonValue(json(written)), first);
    }

    void readsRecordIds_data()
    {
        // Rows hold only the id members; the test adds the other required ones.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("id");
        // The order of preference is resume_id, id, legacy_thread_id. With 12, 7 and 3 all
        // present, 12 is taken.
        QTest::newRow("resume_id wins") << QByteArray("{\"id\": 7, \"resume_id\": 12, \"legacy_thread_id\": 3}") << "12";
        QTest::newRow("then id") << QByteArray("{\"id\": 7}") << "7";
        QTest::newRow("then the legacy id, as text") << QByteArray("{\"legacy_thread_id\": \"41\"}") << "41";
        // An unusable id does not fail the record: "abc" is passed over and the next candidate, 9,
        // is used.
        QTest::newRow("text that does not parse counts as absent") << QByteArray("{\"resume_id\": \"abc\", \"id\": 9}") << "9";
        QTest::newRow("a fraction is cut") << QByteArray("{\"resume_id\": 12.9}") << "12";
        // The boolean is not converted to 1, so the search goes on to the third candidate and
        // finds 5.
        QTest::newRow("null and booleans count as absent")
            << QByteArray("{\"resume_id\": null, \"id\": true, \"legacy_thread_id\": 5}") << "5";
        QTest::newRow("an object counts as absent") << QByteArray("{\"resume_id\": {\"v\": 1}, \"id\": 2}") << "2";
    }
    void readsRecordIds()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, id);
        QJsonObject object = json(record).toObject();
        // title and update_at are required by ThreadApiModel::fromJson, so without them these rows
        // would fail before an id is considered.
        object.insert(QStringLiteral("title"), QStringLiteral("T"));
        object.insert(QStringLiteral("update_at"), 1000);
        // The id is checked after mapping, where it is text whichever JSON type it came from.
        QCOMPARE(threadFromApiModel(ThreadApiModel::fromJson(object)).id, id);
    }

    // The second record's only id is "x", which does not parse, so it has no id at all.
    void recordWithoutAnyIdFailsItsPage()
    {
        const QJsonValue page = json("{\"total_pages\": 1, \"resumes\": [\n"
                   "            {\"id\": 1, \"title\": \"a\", \"update_at\": 1}, {\"resume_id\": \"x\", \"title\": \"b\", \"update_at\": 2}]}");
        const ListResumesResponseApiModel model = ListResumesResponseApiModel::fromJson(page);
        // Reading the page succeeds and the refusal comes from the mapper, outside fromJson. The
        // valid first record does not save the page.
        QCOMPARE(failureOf([&] { listThreadsFromApiModel(model); }), QStringLiteral("Resume response is missing id"));
    }

    void mapsRecordFields()
    {
        const Thread thread = threadFromApiModel(ThreadApiModel::fromJson(json(
            "{\"id\": 3, \"title\": \"Backend\", \"update_at\": 1700000000123.7, \"context_dtime\": 1, \"resume\": {\"personal_info\": {}}}")));
        QCOMPARE(thread.title, QStringLiteral("Backend"));
        // The value is in milliseconds, and its .7 is cut. A double holds whole numbers of this
        // size exactly, so no other digit changes.
        QCOMPARE(thread.updatedAt.toMSecsSinceEpoch(), 1700000000123); // fractions cut off
        // The instant is checked through the epoch value above, which does not depend on the time
        // zone of the machine; this line only checks that the result is expressed in local time.
        QCOMPARE(thread.updatedAt.timeSpec(), Qt::LocalTime);
        QVERIFY(thread.contextDtime);
        // 1 is a real time, unlike the 0 tested below, so only zero and null stand for none here.
        QCOMPARE(thread.contextDtime->toMSecsSinceEpoch(), 1);
        // The resume is present because its object was sent, even though its content equals the
        // default.
        QCOMPARE(thread.resume, std::optional<Resume>(Resume{}));

        // Zero and null both mean that there is no context time. The failing variant is printed by
        // QVERIFY2, as the loop would otherwise hide it.
        for (const QByteArray &none : {QByteArray("0"), QByteArray("null")}) {
            const QJsonValue record = json("{\"id\": 3, \"title\": \"x\", \"update_at\": 5, \"context_dtime\": " + none + "}");
            QVERIFY2(!threadFromApiModel(ThreadApiModel::fromJson(record)).contextDtime, none.constData());
        }
        // Without a resume key the optional stays empty, as opposed to holding a default Resume.
        QVERIFY(!threadFromApiModel(ThreadApiModel::fromJson(json("{\"id\": 3, \"title\": \"x\", \"update_at\": 5}"))).resume);
    }

    void refusesBrokenRecords_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");
        QTest::newRow("title as a number") << QByteArray("{\"id\": 1, \"title\": 5, \"update_at\": 1}")
                                           << "resume record.title must be a text";
        QTest::newRow("no title") << QByteArray("{\"id\": 1, \"update_at\": 1}") << "resume record.title is missing";
        // Times are stricter than ids: the text "1" is refused here, while an id sent as the text
        // "41" is accepted.
        QTest::newRow("update_at as text") << QByteArray("{\"id\": 1, \"title\": \"t\", \"update_at\": \"1\"}")
                                           << "resume record.update_at must be a number that fits in 64 bits";
        QTest::newRow("context_dtime as text")
            << QByteArray("{\"id\": 1, \"title\": \"t\", \"update_at\": 1, \"context_dtime\": \"2\"}")
            << "resume record.context_dtime must be a number that fits in 64 bits";
        // A failure inside the nested document keeps the path that starts at resume, without the
        // "resume record" prefix used for the record's own members.
        QTest::newRow("a document that fails")
            << QByteArray("{\"id\": 1, \"title\": \"t\", \"update_at\": 1, \"resume\": {\"personal_info\": {\"name\": 5}}}")
            << "resume.personal_info.name must be a text";
        QTest::newRow("a document that is not an object")
            << QByteArray("{\"id\": 1, \"title\": \"t\", \"update_at\": 1, \"resume\": \"cv\"}") << "resume must be an object";
    }
    void refusesBrokenRecords()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        // Only the reader runs, so these refusals come before any mapping.
        QCOMPARE(failureOf([&] { ThreadApiModel::fromJson(json(input)); }), failure);
    }

    void readsPages_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<int>("records");
        // A page count of 0 is accepted and passed on, not raised to 1.
        QTest::newRow("an empty list") << QByteArray("{\"total_pages\": 0, \"resumes\": []}") << "" << 0 << 0;
        QTest::newRow("pages cut to whole")
            << QByteArray("{\"total_pages\": 3.7, \"resumes\": [{\"id\": 1, \"title\": \"a\", \"update_at\": 1}]}") << "" << 3 << 1;
        QTest::newRow("resumes not a list") << QByteArray("{\"total_pages\": 1, \"resumes\": {}}")
                                            << "resume list.resumes must be an array" << 0 << 0;
        // An element of the wrong type is refused instead of skipped, and the message carries no
        // index, unlike those for lists within a document.
        QTest::newRow("a record that is not an object")
            << QByteArray("{\"total_pages\": 1, \"resumes\": [1]}") << "resume record must be an object" << 0 << 0;
        // The second record lacks its title, and the first, complete one is lost with it.
        QTest::newRow("one bad record fails the page")
            << QByteArray("{\"total_pages\": 1, \"resumes\": [{\"id\": 1, \"title\": \"a\", \"update_at\": 1}, {\"id\": 2, \"update_at\": 1}]}")
            << "resume record.title is missing" << 0 << 0;
        QTest::newRow("no page count") << QByteArray("{\"resumes\": []}") << "resume list.total_pages is missing" << 0 << 0;
    }
    void readsPages()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        QFETCH(int, totalPages);
        QFETCH(int, records);
        ListResumesResponseApiModel page;
        // The assignment is skipped when the reader throws, so page is mapped below only for rows
        // that expect no failure.
        QCOMPARE(failureOf([&] { page = ListResumesResponseApiModel::fromJson(json(input)); }), failure);
        if (!failure.isEmpty())
            return;
        const ListThreads threads = listThreadsFromApiModel(page);
        // The counts are taken after mapping, which also checks that the mapper keeps the page
        // count and the number of records.
        QCOMPARE(threads.totalPages, totalPages);
        QCOMPARE(threads.threads.size(), records);
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file; without it
// the meta-object code would be missing at link time.
KESTROVA_TEST_MAIN(TestResumeApiModels)
#include "tst_resume_api_models.moc"
