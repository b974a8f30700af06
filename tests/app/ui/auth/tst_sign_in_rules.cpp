/*
 * Checks the input rules for phone numbers, e-mail addresses, codes and new passwords, and the
 * list and search behind the country picker. The rules are plain functions, so their tests are
 * tables that pair an input with the expected answer, with many rows sitting just inside or just
 * outside a limit. The country tests read the local repository directly or through
 * CountryCodeViewModel, and they rely on the order of the list as well as its contents.
 */
#include "data/repositories/auth/country_code_repository.h"
#include "test_environment.h"
#include "ui/auth/view_models/country_code_view_model.h"
#include "ui/auth/view_models/sign_in_rules.h"

#include <QAbstractItemModelTester>

// The input rules of the sign-in and account screens, and the country picker's search.
class TestSignInRules : public QObject {
    Q_OBJECT

    static QString repeated(const QString &unit, int times)
    {
        // Counts units, not QChars. An emoji unit is a surrogate pair, so eight of them give a
        // string whose size() is 16.
        QString text;
        for (int i = 0; i < times; ++i)
            text += unit;
        return text;
    }

private slots:
    // Valid means eight to thirteen ASCII digits and nothing else, with both limits tested from
    // either side.
    void phone_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("seven digits") << "1380000" << false;
        QTest::newRow("eight digits") << "13800000" << true;
        QTest::newRow("eleven digits") << "13800000000" << true;
        QTest::newRow("thirteen digits") << "1380000000012" << true;
        QTest::newRow("fourteen digits") << "13800000000123" << false;
        QTest::newRow("a letter") << "1380000a000" << false;
        QTest::newRow("a space") << "138 00000000" << false;
        // Matters for a rule written as a regular expression: a closing $ also matches just before
        // a final newline, so it would accept this row.
        QTest::newRow("a trailing newline") << "13800000000\n" << false;
        // QChar::isDigit() accepts these and the Arabic-Indic digits below, so the rule has to
        // compare with the ASCII range.
        QTest::newRow("full-width digits") << QString::fromUtf8("１３８００００００００") << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤٥٦٧٨٩") << false;
    }
    void phone()
    {
        QFETCH(QString, digits);
        QFETCH(bool, valid);
        QCOMPARE(isValidPhone(digits), valid);
    }

    void phoneFieldKeepsDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("spaced and dashed") << "138 0000-0000" << "13800000000";
        QTest::newRow("a fourteenth digit") << "13800000000123" << "1380000000012";
        // The full-width 8 is dropped, not converted to its ASCII form, so 1300 remains.
        QTest::newRow("non-ASCII digits dropped") << QString::fromUtf8("13８00") << "1300";
    }
    void phoneFieldKeepsDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // The limit of 13 equals the longest number isValidPhone accepts, so a number cut by this
        // field cannot be too long.
        QCOMPARE(keepAsciiDigits(typed, 13), kept);
    }

    void email_data()
    {
        // The sent column is compared for invalid addresses too. normalizeEmail trims and
        // lower-cases without judging, so they come back otherwise unchanged.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "user@example.com" << true << "user@example.com";
        // Valid as typed: isValidEmail must ignore the surrounding blanks itself, since the test
        // does not normalize the text first.
        QTest::newRow("spaces and capitals") << "  User.Name+tag@Example.COM \t" << true << "user.name+tag@example.com";
        // QString::trimmed() does not treat U+FEFF as white space, so trimming alone would leave
        // the mark in the address.
        QTest::newRow("byte-order mark around") << QString(QChar(0xFEFF)) + "a@b.cn" << true << "a@b.cn";
        QTest::newRow("two-level domain") << "a_b-c@mail.example.co.uk" << true << "a_b-c@mail.example.co.uk";
        QTest::newRow("domain without a dot") << "user@localhost" << false << "user@localhost";
        QTest::newRow("space inside") << "us er@example.com" << false << "us er@example.com";
        QTest::newRow("no local part") << "@example.com" << false << "@example.com";
        QTest::newRow("two at signs") << "a@b@example.com" << false << "a@b@example.com";
        QTest::newRow("empty label") << "a@example..com" << false << "a@example..com";
        // The newline is inside the text, so trimming does not remove it. A match that looked at
        // the first line alone would accept this address.
        QTest::newRow("trailing newline inside") << "a@b.cn\nx" << false << "a@b.cn\nx";
        QTest::newRow("empty") << "" << false << "";
    }
    void email()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, sent);
        QCOMPARE(isValidEmail(typed), valid);
        QCOMPARE(normalizeEmail(typed), sent);
    }

    void smsCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("six digits") << "123456" << true;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("a letter") << "12345a" << false;
        QTest::newRow("a space") << "123 56" << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("１２３４５６") << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤٥٦") << false;
    }
    void smsCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(validateSmsCode(code), valid);
    }

    void pastedCodeKeepsItsDigits()
    {
        // Seven digits go in and the limit of six drops the 7.
        QCOMPARE(keepAsciiDigits(QStringLiteral("a1b2c3d4e5f6g7"), 6), QStringLiteral("123456"));
    }

    void newPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        // Length is counted in code points, from 8 to 128. The multi-byte units tell this apart
        // from counting UTF-16 units or bytes.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, one code point
        const QString cjk = QString::fromUtf8("\xE5\xAF\x86"); // three bytes
        QTest::newRow("7 characters") << repeated("a", 7) << false;
        QTest::newRow("8 characters") << repeated("a", 8) << true;
        QTest::newRow("128 ASCII") << repeated("a", 128) << true;
        QTest::newRow("129 ASCII") << repeated("a", 129) << false;
        // 128 * 4 = 512 bytes, and still valid.
        QTest::newRow("128 four-byte emoji (512 bytes)") << repeated(emoji, 128) << true;
        QTest::newRow("8 emoji are 8 characters, not 16") << repeated(emoji, 8) << true;
        // These take 8 UTF-16 units, so a check of size() would wrongly accept them.
        QTest::newRow("4 emoji are 4 characters") << repeated(emoji, 4) << false;
        QTest::newRow("100 CJK (300 bytes)") << repeated(cjk, 100) << true;
        // 127 * 4 + 5 = 513 bytes. It is also 127 + 5 = 132 code points, which is over the limit
        // of 128.
        QTest::newRow("127 emoji and 5 ASCII: 513 bytes") << repeated(emoji, 127) + "abcde" << false;
    }
    void newPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QCOMPARE(isValidNewPassword(password), valid);
    }

    void countryList()
    {
        const QList<CountryCode> all = LocalCountryCodeRepository().getCountryCodes();
        QCOMPARE(all.size(), 56);
        // The position matters: China has to come first.
        QCOMPARE(all.first(), chinaCountryCode());
        QCOMPARE(chinaCountryCode().dialCode, QStringLiteral("+86"));
        QCOMPARE(all.at(4).englishName, QStringLiteral("USA"));
        QCOMPARE(all.at(5).isoCode, QStringLiteral("CA"));
        QCOMPARE(all.last().isoCode, QStringLiteral("MM"));
        // A set drops duplicates, so 56 entries at the end prove that no ISO code occurs twice.
        QSet<QString> iso;
        for (const CountryCode &code : all) {
            QVERIFY2(code.dialCode.startsWith('+') && code.isoCode.size() == 2 && !code.chineseName.isEmpty(),
                     qPrintable(code.englishName));
            iso.insert(code.isoCode);
        }
        QCOMPARE(iso.size(), 56);
    }

    void countrySearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("iso");
        // The digits match anywhere in the dial code: +86 for CN and +886 for TW.
        QTest::newRow("86") << "86" << QStringList{"CN", "TW"};
        // With the plus sign the match is tied to the start of the dial code, so codes that merely
        // contain a 1 are left out.
        QTest::newRow("+1") << "+1" << QStringList{"US", "CA"};
        QTest::newRow("chi") << "chi" << QStringList{"CN", "CL"};
        QTest::newRow("CHi") << "CHi" << QStringList{"CN", "CL"};
        QTest::newRow("Chinese name") << QString::fromUtf8("中") << QStringList{"CN"};
        QTest::newRow("ISO code is not searched") << "GB" << QStringList{};
        QTest::newRow("uk") << "uk" << QStringList{"GB"};
        // The query is not trimmed, so the space has to match as well and nothing is found.
        QTest::newRow("trailing space") << "China " << QStringList{};
    }
    void countrySearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, iso);
        LocalCountryCodeRepository repository;
        CountryCodeViewModel model(repository, QStringLiteral("en"));
        // Watches the model during the searches and reports broken row or reset signals as test
        // failures, which comparing the rows alone would not reveal.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 56);
        model.search(query);
        QStringList found;
        for (int row = 0; row < model.rowCount(); ++row)
            found << model.data(model.index(row), CountryCodeViewModel::IsoCodeRole).toString();
        // Compares the order too, so matches must keep the order of the full list.
        QCOMPARE(found, iso);
        // An empty query removes the filter and brings the whole list back.
        model.search(QString());
        QCOMPARE(model.rowCount(), 56);
    }

    void countryNamesFollowTheLanguage()
    {
        // Both models read the same repository, so the language given to each is what makes their
        // names for row 0, China, differ.
        LocalCountryCodeRepository repository;
        CountryCodeViewModel chinese(repository, QStringLiteral("zh"));
        CountryCodeViewModel english(repository, QStringLiteral("en"));
        QCOMPARE(chinese.data(chinese.index(0), CountryCodeViewModel::DisplayNameRole).toString(),
                 QString::fromUtf8("中国"));
        QCOMPARE(english.data(english.index(0), CountryCodeViewModel::DisplayNameRole).toString(),
                 QStringLiteral("China"));
    }
};

KESTROVA_TEST_MAIN(TestSignInRules)
#include "tst_sign_in_rules.moc"
