/*
 * Tests the view model behind the sidebar's account line and points balance. Each test with a
 * footer sets up a Rig, fills in what the fake user service will answer, then calls start(), which
 * already triggers the first read. From there the tests push events in through purchases, the
 * profile store, import changes or a translator, and check the shown texts, the number of reads
 * and the changed() signal. Balances are shown from the shared profile store, so a value recorded
 * there by other code reaches the footer without a new read.
 */
#include "home_fakes.h"

#include "data/repositories/resume/resume_import_coordinator.h"
#include "ui/home/view_models/sidebar_user_footer_view_model.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace homefakes;
using Jobs = QList<std::optional<ResumeImportJob>>;

namespace {

// Both billing values stay unset unless given, so job(7, 1) and job(7, 2, points, 20) stand for
// the same job before and after billing is known.
ResumeImportJob job(qint64 id, qint64 version, std::optional<ResumeImportBillingMethod> billing = std::nullopt,
                    std::optional<qint64> billed = std::nullopt)
{
    ResumeImportJob j;
    j.jobId = id;
    j.version = version;
    j.billingMethod = billing;
    j.billedPoints = billed;
    return j;
}

// Only its change notification matters here.
struct QuietImports : ResumeImportCoordinator {
    // The tests emit changed() by hand and the job list comes from the Rig's callback, so the base
    // is built with a null pointer.
    QuietImports() : ResumeImportCoordinator(nullptr) {}
};

// The footer holds pointers to the members above it. It is declared last so that it is destroyed
// first, while they still exist.
struct Rig {
    FakeUsers users;
    UserProfileStore profiles;
    QuietImports imports;
    // Read through the callback in start() at each call, so a test can replace the list after the
    // footer has been built.
    Jobs jobs;
    std::unique_ptr<SidebarUserFooterViewModel> footer;

    // Set balances, phone, email and the gate before calling this, because building the footer
    // starts the first read. The Rig keeps ownership of the returned pointer and must not be
    // moved, as the callback captures its address.
    SidebarUserFooterViewModel *start()
    {
        users.profiles = &profiles;
        footer = std::make_unique<SidebarUserFooterViewModel>(&users, nullptr, &profiles, &imports,
                                                              [this] { return jobs; });
        return footer.get();
    }
};

} // namespace

class TstSidebarUserFooter : public QObject {
    Q_OBJECT
private slots:
    void masksPhone_data();
    void masksPhone();
    void showsDashesUntilTheProfileArrives();
    void accountLineNamesTheAccount_data();
    void accountLineNamesTheAccount();
    void refreshesRunOneAfterAnother();
    void showsTheBalanceWhoeverReadItLast();
    void balanceFollowsALanguageSwitch();
    void importChangesReReadOnlyWhenBillingMoves();
    void nothingAfterDispose();
};

// A leading +86 is dropped, or else one leading plus. Up to six characters then stay whole; from
// seven on, the first three and last four are kept around four asterisks. "+14155550123" becomes
// "14155550123", then "141****0123".
void TstSidebarUserFooter::masksPhone_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mainland with +86") << "+8613812345678" << "138****5678";
    QTest::newRow("mainland bare") << "13812345678" << "138****5678";
    QTest::newRow("other code keeps its digits") << "+14155550123" << "141****0123";
    QTest::newRow("five characters whole") << "12345" << "12345";
    QTest::newRow("six after +86 whole") << "+86123456" << "123456";
    QTest::newRow("seven is masked") << "1234567" << "123****4567";
    // Characters are counted, not digits: after +86 comes " 138-1234", whose first three are a
    // space, 1 and 3.
    QTest::newRow("non-digits kept") << "+86 138-1234" << " 13****1234";
    QTest::newRow("only the first plus") << "++12345678" << "+12****5678";
}

void TstSidebarUserFooter::masksPhone()
{
    QFETCH(QString, phone);
    QFETCH(QString, shown);
    QCOMPARE(SidebarUserFooterViewModel::maskPhone(phone), shown);
}

void TstSidebarUserFooter::showsDashesUntilTheProfileArrives()
{
    Rig rig;
    // Closed before start(), so the first read hangs and the state without a profile can be looked
    // at.
    rig.users.gate.close();
    rig.users.balances = {1234};
    auto *footer = rig.start();
    QVERIFY(!footer->hasProfile());
    QCOMPARE(footer->phoneText(), QStringLiteral("\u2014"));
    QCOMPARE(footer->balanceText(), QStringLiteral("\u2014 points"));
    rig.users.gate.open();
    QTRY_VERIFY(footer->hasProfile());
    // The phone number is the fake's own default, as this test sets none.
    QCOMPARE(footer->phoneText(), QStringLiteral("138****5678"));
    QVERIFY(footer->balanceText() != QStringLiteral("\u2014 points"));
}

// The account line names the account it signed in with: the masked phone, else the address.
void TstSidebarUserFooter::accountLineNamesTheAccount_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("shown");
    QTest::newRow("phone") << "+8613812345678" << "" << "138****5678";
    QTest::newRow("phone and address") << "+8613812345678" << "jane@example.com" << "138****5678";
    QTest::newRow("address only") << "" << "jane@example.com" << "jane@example.com";
    // With neither value the dash stays, even after the profile has arrived.
    QTest::newRow("neither") << "" << "" << "\u2014";
}

void TstSidebarUserFooter::accountLineNamesTheAccount()
{
    QFETCH(QString, phone);
    QFETCH(QString, email);
    QFETCH(QString, shown);
    Rig rig;
    rig.users.balances = {10};
    rig.users.phone = phone;
    rig.users.email = email;
    auto *footer = rig.start();
    // Without this wait the dash of the "neither" row could be the placeholder from before the
    // profile.
    QTRY_VERIFY(footer->hasProfile());
    QCOMPARE(footer->phoneText(), shown);
}

// The three balances are handed out in read order: 10 at the start, 20 for the first purchase, 30
// for the second. Ending on 30 shows that the queued read ran last and was not merged into the one
// before it.
void TstSidebarUserFooter::refreshesRunOneAfterAnother()
{
    Rig rig;
    rig.users.balances = {10, 20, 30};
    rig.start();
    QCOMPARE(rig.users.reads, 1);

    // A purchase from the footer queues a read; a second one while it waits queues behind it.
    rig.users.gate.close();
    rig.footer->purchaseFinished(true);
    rig.footer->purchaseFinished(true);
    QCOMPARE(rig.users.reads, 2);
    QCOMPARE(rig.users.inFlight, 1);
    rig.users.gate.open();
    QTRY_COMPARE(rig.users.reads, 3);
    QTRY_COMPARE(rig.users.inFlight, 0);
    // The highest number of reads ever open at once; the final zero alone would not rule out an
    // overlap.
    QCOMPARE(rig.users.maxInFlight, 1);
    QCOMPARE(rig.footer->profile()->point, 30);
    QCOMPARE(rig.profiles.points(), std::optional<qint64>(30));

    // A purchase that did not complete changes nothing.
    rig.footer->purchaseFinished(false);
    QCOMPARE(rig.users.reads, 3);
}

// The footer shows the profile store's balance, whichever screen read it: a redeem code on
// the settings page, a capacity purchase, the live session's balance reads.
void TstSidebarUserFooter::showsTheBalanceWhoeverReadItLast()
{
    Rig rig;
    rig.users.balances = {4000};
    auto *footer = rig.start();
    QTRY_COMPARE(footer->balanceText(), QStringLiteral("4,000 points"));
    // Created after the first balance has arrived, so its count starts from zero.
    QSignalSpy changed(footer, &SidebarUserFooterViewModel::changed);

    // A copy of the stored profile, so that only the points differ when it is recorded again.
    UserProfile read = *rig.profiles.profile();
    read.point = 4500; // another screen's read after a redeem code
    rig.profiles.record(read);
    QCOMPARE(footer->balanceText(), QStringLiteral("4,500 points"));
    QCOMPARE(changed.count(), 1);

    rig.profiles.recordPoints(4250); // the live session's balance read
    QCOMPARE(footer->balanceText(), QStringLiteral("4,250 points"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(rig.users.reads, 1);
}

// Its texts come from tr(): a language switch is announced, so the screen reads them again.
void TstSidebarUserFooter::balanceFollowsALanguageSwitch()
{
    Rig rig;
    rig.users.balances = {950};
    auto *footer = rig.start();
    QTRY_COMPARE(footer->balanceText(), QStringLiteral("950 points"));
    QSignalSpy changed(footer, &SidebarUserFooterViewModel::changed);
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
    // Qt sends the language change event before this call returns, so the next line needs no
    // waiting.
    QCoreApplication::installTranslator(&chinese);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(footer->balanceText(), QStringLiteral("950 Kestrova\u70b9"));
    // Translators apply to the whole process, and the other tests expect the English texts.
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(footer->balanceText(), QStringLiteral("950 points"));
}

void TstSidebarUserFooter::importChangesReReadOnlyWhenBillingMoves()
{
    Rig rig;
    rig.users.balances = {1, 2, 3, 4, 5};
    rig.start();
    QCOMPARE(rig.users.reads, 1);

    // A session that has not reached the server is not part of the signature.
    rig.jobs = {std::nullopt};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 1);

    // A job with a server id enters the signature, which was empty until now, so this change leads
    // to a read.
    rig.jobs = {job(7, 1)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 2);
    emit rig.imports.changed(); // unchanged
    QCOMPARE(rig.users.reads, 2);

    rig.jobs = {job(7, 2, ResumeImportBillingMethod::points, 20)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 3);

    // The entry without a job is left out, so two parts remain and one separator joins them.
    QCOMPARE(SidebarUserFooterViewModel::importSignature({job(1, 2), std::nullopt, job(3, 4)}).count('|'), 1);
    // Same id and version: the billing method alone must change the signature.
    QVERIFY(SidebarUserFooterViewModel::importSignature({job(1, 2, ResumeImportBillingMethod::quota)})
            != SidebarUserFooterViewModel::importSignature({job(1, 2, ResumeImportBillingMethod::points)}));
}

void TstSidebarUserFooter::nothingAfterDispose()
{
    Rig rig;
    rig.users.balances = {1, 2};
    rig.start();
    QTRY_VERIFY(rig.footer->hasProfile());
    QSignalSpy changed(rig.footer.get(), &SidebarUserFooterViewModel::changed);
    rig.footer->dispose();
    rig.profiles.recordPoints(99);
    // As the import test shows, a new job would normally cause a read, so the unchanged count
    // below is due to dispose().
    rig.jobs = {job(1, 1)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 1);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TstSidebarUserFooter)
#include "tst_sidebar_user_footer.moc"
