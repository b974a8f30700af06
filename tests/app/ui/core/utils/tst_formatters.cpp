/*
 * Checks the texts shown for points, account phones and analysis tiers, and the total worked out
 * from a paged list. Each test slot runs once for each row of its _data slot and fetches the
 * columns by name, so a column name and its QFETCH variable have to agree. Where the text depends
 * on the language, the test applies that language through a translator before it asks for the
 * text. The paged total is asynchronous: it is run to its end with a loader that records the pages
 * requested.
 */
#include "l10n/app_translator.h"
#include "test_environment.h"
#include "ui/core/utils/formatters.h"

#include <QCoroTask>

#include <limits>

class TestFormatters : public QObject {
    Q_OBJECT
private slots:
    void points_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1,000";
        QTest::newRow("1234") << qint64(1234) << "1,234";
        QTest::newRow("-5") << qint64(-5) << "-5";
        QTest::newRow("-1234567") << qint64(-1234567) << "-1,234,567";
        QTest::newRow("100000") << qint64(100000) << "100,000";
        // The magnitude of this value is one more than the largest qint64, so code that negated it
        // before grouping the digits would overflow.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void points()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(formatPoints(value), text);
    }

    // Every screen writes an amount of points one way, in each language.
    void pointsAmount_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("value"); // -1: not known yet
        QTest::addColumn<QString>("text");
        QTest::newRow("zh") << "zh" << qint64(1000) << QStringLiteral("1,000 Kestrova点");
        QTest::newRow("zh unknown") << "zh" << qint64(-1) << QStringLiteral("\u2014 Kestrova点");
        QTest::newRow("en") << "en" << qint64(1234567) << QStringLiteral("1,234,567 points");
        QTest::newRow("en unknown") << "en" << qint64(-1) << QStringLiteral("\u2014 points");
    }
    void pointsAmount()
    {
        QFETCH(QString, language);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        AppTranslator translator(nullptr);
        translator.apply(AppLocale(language));
        // The leading :: is needed because this slot has the name of the free function and hides
        // it. A negative value in the table selects the text for an unknown amount, so -1 is not
        // itself formatted.
        QCOMPARE(value < 0 ? unknownPointsAmount() : ::pointsAmount(value), text);
    }

    void phoneMask_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("masked");
        QTest::newRow("eleven digits") << "13812345678" << "138****5678";
        QTest::newRow("+86 with blanks and hyphens") << "+86 138-1234 5678" << "138****5678";
        // The mask keeps the first three and the last four digits. Without the plus, 86 is not
        // taken off as a country code, so 861 stays in front.
        QTest::newRow("86 kept without plus") << "8613812345678" << "861****5678";
        QTest::newRow("six digits") << "123456" << "****";
        QTest::newRow("seven digits") << "1234567" << "123****4567";
        QTest::newRow("empty") << "" << "****";
    }
    void phoneMask()
    {
        QFETCH(QString, phone);
        QFETCH(QString, masked);
        QCOMPARE(maskAccountPhone(phone), masked);
    }

    void tierLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("fallback"); // invalid: none
        QTest::addColumn<QString>("result");
        // The rows follow the order of choice: a label that is not blank, then a fallback that is
        // not blank, then the built-in name of the key in the current language, and last the key
        // itself, as ultra shows.
        QTest::newRow("label trimmed") << "zh" << "  Pro " << "best" << QVariant() << "Pro";
        QTest::newRow("fallback trimmed") << "zh" << " " << "best" << QVariant(" Best ") << "Best";
        QTest::newRow("blank fallback") << "zh" << "" << "good" << QVariant("  ") << "好";
        QTest::newRow("built-in best") << "zh" << "" << "best" << QVariant() << "最好";
        QTest::newRow("built-in free") << "zh" << "" << "free" << QVariant() << "免费";
        QTest::newRow("built-in general") << "zh" << "" << "general" << QVariant() << "普通";
        QTest::newRow("unknown key") << "zh" << "" << "ultra" << QVariant() << "ultra";
        QTest::newRow("en: built-in free") << "en" << "" << "free" << QVariant() << "Free";
        QTest::newRow("en: built-in general") << "en" << "" << "general" << QVariant() << "Standard";
        QTest::newRow("en: built-in good") << "en" << "" << "good" << QVariant() << "Good";
        QTest::newRow("en: built-in best") << "en" << "" << "best" << QVariant() << "Best";
        QTest::newRow("en: label first") << "en" << "专业" << "best" << QVariant() << "专业";
    }
    void tierLabel()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QVariant, fallback);
        QFETCH(QString, result);
        AppTranslator translator(nullptr);
        translator.apply(AppLocale(language));
        // An invalid QVariant means no fallback at all, which is not the same as a blank one; the
        // optional keeps the two cases apart.
        const std::optional<QString> fb = fallback.isValid() ? std::optional<QString>(fallback.toString()) : std::nullopt;
        QCOMPARE(analysisTierLabel(label, key, fb), result);
    }

    void pagedTotal_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastPage"); // -1: the load fails
        QTest::addColumn<qint64>("total");  // -1: nothing
        QTest::addColumn<bool>("loads");
        // The pages before the last count at the first page's size: 20 * (3 - 1) + 5 = 45. A last
        // page of 0, or of more than 20, gives no total.
        QTest::newRow("last page of 5") << 20 << 3 << 5 << qint64(45) << true;
        QTest::newRow("full last page") << 20 << 3 << 20 << qint64(60) << true;
        QTest::newRow("empty last page") << 20 << 3 << 0 << qint64(-1) << true;
        QTest::newRow("oversized last page") << 20 << 3 << 25 << qint64(-1) << true;
        QTest::newRow("load error") << 20 << 3 << -1 << qint64(-1) << true;
        QTest::newRow("one page") << 20 << 1 << 0 << qint64(20) << false;
        QTest::newRow("empty first page") << 0 << 3 << 5 << qint64(-1) << false;
    }
    void pagedTotal()
    {
        QFETCH(int, firstPage);
        QFETCH(int, pages);
        QFETCH(int, lastPage);
        QFETCH(qint64, total);
        QFETCH(bool, loads);
        QList<int> requested;
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so loader has to stay alive until waitFor returns.
        PageCountLoader loader = [&](int page) -> QCoro::Task<Result<int>> {
            requested.append(page);
            if (lastPage < 0)
                co_return Result<int>::error(NetworkException(QStringLiteral("offline")));
            co_return Result<int>::ok(lastPage);
        };
        const auto result = QCoro::waitFor(resolvePagedTotal(firstPage, loader, pages));
        QCOMPARE(result.value_or(-1), total);
        // Pages are numbered from 1, so three pages mean one request, for page 3. With a single
        // page or an empty first page nothing is loaded and the list stays empty.
        QCOMPARE(requested, loads ? QList<int>{pages} : QList<int>{});
    }
};

KESTROVA_TEST_MAIN(TestFormatters)
#include "tst_formatters.moc"
