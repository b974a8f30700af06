/*
 * Checks the page of question and answer pairs in its wire and domain forms. JSON is read strictly
 * into the wire page, interview_mappers turns that into the domain page, and a single domain pair
 * goes back through the mapper to the wire's short keys. The remaining checks fix the text forms
 * and the equality, hash and copy behaviour on which sets and comparisons of these values rely.
 */
#include "data/repositories/interview/interview_mappers.h"
#include "data/services/api/model/qa_pair_api_models.h"
#include "domain/models/interview/get_qa_pairs_response.h"
#include "format_failure.h"

#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// The brackets make the fragment a one-element array, since QJsonDocument needs an array or an
// object at the top. Text that does not parse leaves an empty array, and first() then gives an
// undefined value.
QJsonValue parse(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

} // namespace

// Lets the page column of readsAPage_data store whole wire pages.
Q_DECLARE_METATYPE(GetQaPairsResponseApiModel)

class TestQaPairModels : public QObject {
    Q_OBJECT
private slots:
    void readsAPage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<GetQaPairsResponseApiModel>("page");
        QTest::addColumn<QString>("failure");

        const QaPairApiModel one{"a1", "Why us?", "Because."};
        // The empty answer of b2 is valid; only an absent answer is refused, as the row "missing
        // answer" shows.
        QTest::newRow("items in service order")
            << QByteArray(R"({"pairs":[{"id":"a1","q":"Why us?","a":"Because."},{"id":"b2","q":"Q","a":""}],"total":12,"total_page":2})")
            << GetQaPairsResponseApiModel{{one, {"b2", "Q", ""}}, 12, 2} << QString();
        // A missing list and a null one both read as empty, and the total may still be 3: it is
        // not checked against the number of pairs.
        QTest::newRow("no pairs member")
            << QByteArray(R"({"total":3,"total_page":1})") << GetQaPairsResponseApiModel{{}, 3, 1} << QString();
        QTest::newRow("null pairs")
            << QByteArray(R"({"pairs":null,"total":0,"total_page":1})") << GetQaPairsResponseApiModel{{}, 0, 1} << QString();
        // The page count 2.7 is cut to 2, and 12.0 is accepted as 12.
        QTest::newRow("fractional totals are truncated")
            << QByteArray(R"({"pairs":[],"total":12.0,"total_page":2.7})") << GetQaPairsResponseApiModel{{}, 12, 2}
            << QString();
        // The number 7 is not converted to a text. The rows that fail carry an empty page, which
        // is there only to fill the column.
        QTest::newRow("id that is not a text")
            << QByteArray(R"({"pairs":[{"id":7,"q":"Q","a":"A"}],"total":1,"total_page":1})")
            << GetQaPairsResponseApiModel{} << "qa pair.id must be a text";
        QTest::newRow("missing answer")
            << QByteArray(R"({"pairs":[{"id":"a1","q":"Q"}],"total":1,"total_page":1})")
            << GetQaPairsResponseApiModel{} << "qa pair.a is missing";
        QTest::newRow("no total")
            << QByteArray(R"({"pairs":[],"total_page":1})") << GetQaPairsResponseApiModel{} << "qa pairs page.total is missing";
        QTest::newRow("total as text")
            << QByteArray(R"({"pairs":[],"total":"3","total_page":1})") << GetQaPairsResponseApiModel{}
            << "qa pairs page.total must be a number that fits in 64 bits";
        QTest::newRow("no page count")
            << QByteArray(R"({"pairs":[],"total":3})") << GetQaPairsResponseApiModel{} << "qa pairs page.total_page is missing";
        // One foreign element refuses the page; it is not skipped.
        QTest::newRow("item that is not an object")
            << QByteArray(R"({"pairs":["a1"],"total":1,"total_page":1})") << GetQaPairsResponseApiModel{}
            << "qa pairs page.pairs must hold objects only";
        QTest::newRow("pairs that are not a list")
            << QByteArray(R"({"pairs":{},"total":1,"total_page":1})") << GetQaPairsResponseApiModel{}
            << "qa pairs page.pairs must be an array";
    }
    void readsAPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(GetQaPairsResponseApiModel, page);
        QFETCH(QString, failure);
        GetQaPairsResponseApiModel read;
        // The result is assigned inside the lambda, so read keeps its default value when fromJson
        // fails.
        const QString got = failureOf([&] { read = GetQaPairsResponseApiModel::fromJson(parse(json)); });
        QCOMPARE(got, failure);
        // The page means something only when the read succeeds, so rows with a failure skip the
        // comparison.
        if (failure.isEmpty())
            QCOMPARE(read, page);
    }

    void writesWireKeys()
    {
        const GetQaPairsResponseApiModel page{{{"a1", "Q", "A"}}, 4, 1};
        // Sorted keys would put a before id, so the byte comparison also holds the writer to the
        // order id, q, a.
        QCOMPARE(page.pairs.first().toJson().toJson(), QByteArray(R"({"id":"a1","q":"Q","a":"A"})"));
        QCOMPARE(page.toJson().toJson(), QByteArray(R"({"pairs":[{"id":"a1","q":"Q","a":"A"}],"total":4,"total_page":1})"));
        QCOMPARE(GetQaPairsResponseApiModel::fromJson(page.toJson().toJsonObject()), page);
    }

    void textForms()
    {
        const GetQaPairsResponseApiModel wire{{{"a1", "Q", "A"}}, 4, 1};
        // The text form uses the long names question and answer, while the wire keys stay q and a.
        QCOMPARE(wire.toString(),
                 QStringLiteral("GetQaPairsResponseApiModel(pairs: [QaPairApiModel(id: a1, question: Q, answer: A)], "
                                "total: 4, totalPage: 1)"));
        const GetQaPairsResponse domain{{{"a1", "Q", "A"}, {"b2", "Q2", "A2"}}, 2, 1};
        QCOMPARE(domain.toString(),
                 QStringLiteral("GetQaPairsResponse(pairs: [QaPair(id: a1, question: Q, answer: A), "
                                "QaPair(id: b2, question: Q2, answer: A2)], total: 2, totalPage: 1)"));
    }

    // The domain page is the wire page read and mapped; a domain item goes back out under the
    // wire's keys.
    void domainGoesThroughTheMapper()
    {
        const QByteArray json = R"({"pairs":[{"id":"a1","q":"Why us?","a":"Because."}],"total":9,"total_page":3})";
        const GetQaPairsResponse page = interview_mappers::toDomain(GetQaPairsResponseApiModel::fromJson(parse(json)));
        QCOMPARE(page, (GetQaPairsResponse{{{"a1", "Why us?", "Because."}}, 9, 3}));
        // Going back out, the domain pair must regain the short keys and the same three texts it
        // was read from.
        QCOMPARE(interview_mappers::toApi(page.pairs.first()).toJson().toJson(),
                 QByteArray(R"({"id":"a1","q":"Why us?","a":"Because."})"));
    }

    void equalityHashAndCopies()
    {
        const QaPair pair{"a1", "Q", "A"};
        // Only the members named in the argument are replaced; the id and the question come from
        // the original, and an empty argument gives an equal pair.
        QCOMPARE(pair.copyWith({.answer = QStringLiteral("B")}), (QaPair{"a1", "Q", "B"}));
        QCOMPARE(pair.copyWith({}), pair);
        QVERIFY(pair != pair.copyWith({.id = QStringLiteral("a2")}));
        QCOMPARE(qHash(pair), qHash(QaPair{"a1", "Q", "A"}));

        const GetQaPairsResponse page{{pair, {"b2", "Q2", "A2"}}, 2, 1};
        const GetQaPairsResponse reordered{{{"b2", "Q2", "A2"}, pair}, 2, 1};
        QVERIFY(page != reordered); // lists compare in order
        // The second page is built anew from the same pairs, so the hash must depend on the values
        // and not on the object.
        QCOMPARE(qHash(page), qHash(GetQaPairsResponse{page.pairs, 2, 1}));
        QCOMPARE(page.copyWith({.total = 5}).total, 5);
        // Of the three pairs put in, two are equal, so the set keeps two. This needs equality and
        // hash to agree.
        QCOMPARE(QSet<QaPair>({pair, pair, {"b2", "Q2", "A2"}}).size(), 2);
    }
};

KESTROVA_TEST_MAIN(TestQaPairModels)
#include "tst_qa_pair_models.moc"
