#include "home_fakes.h"

#include "data/repositories/resume/resume_import_coordinator.h"
#include "ui/home/view_models/sidebar_user_footer_view_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace homefakes;
using Jobs = QList<std::optional<ResumeImportJob>>;

namespace {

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
    QuietImports() : ResumeImportCoordinator(nullptr) {}
};

struct Rig {
    FakeUsers users;
    PointsChangedSignal points;
    QuietImports imports;
    Jobs jobs;
    std::unique_ptr<SidebarUserFooterViewModel> footer;

    SidebarUserFooterViewModel *start()
    {
        footer = std::make_unique<SidebarUserFooterViewModel>(&users, nullptr, &points, &imports,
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
    void importChangesReReadOnlyWhenBillingMoves();
    void nothingAfterDispose();
};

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
    rig.users.gate.close();
    rig.users.balances = {1234};
    auto *footer = rig.start();
    QVERIFY(!footer->hasProfile());
    QCOMPARE(footer->phoneText(), QStringLiteral("\u2014"));
    QCOMPARE(footer->balanceText(), QStringLiteral("\u2014 points"));
    rig.users.gate.open();
    QTRY_VERIFY(footer->hasProfile());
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
    QTRY_VERIFY(footer->hasProfile());
    QCOMPARE(footer->phoneText(), shown);
}

void TstSidebarUserFooter::refreshesRunOneAfterAnother()
{
    Rig rig;
    rig.users.balances = {10, 20, 30};
    rig.start();
    QCOMPARE(rig.users.reads, 1);

    // A purchase from the footer queues a read and notifies the signal, which queues another.
    rig.users.gate.close();
    QSignalSpy announced(&rig.points, &PointsChangedSignal::pointsChanged);
    rig.footer->purchaseFinished(true);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(rig.users.reads, 2);
    QCOMPARE(rig.users.inFlight, 1);
    rig.users.gate.open();
    QTRY_COMPARE(rig.users.reads, 3);
    QTRY_COMPARE(rig.users.inFlight, 0);
    QCOMPARE(rig.users.maxInFlight, 1);
    QCOMPARE(rig.footer->profile()->point, 30);

    // A purchase that did not complete changes nothing.
    rig.footer->purchaseFinished(false);
    QCOMPARE(rig.users.reads, 3);
    QCOMPARE(announced.count(), 1);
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

    rig.jobs = {job(7, 1)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 2);
    emit rig.imports.changed(); // unchanged
    QCOMPARE(rig.users.reads, 2);

    rig.jobs = {job(7, 2, ResumeImportBillingMethod::points, 20)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 3);

    QCOMPARE(SidebarUserFooterViewModel::importSignature({job(1, 2), std::nullopt, job(3, 4)}).count('|'), 1);
    QVERIFY(SidebarUserFooterViewModel::importSignature({job(1, 2, ResumeImportBillingMethod::quota)})
            != SidebarUserFooterViewModel::importSignature({job(1, 2, ResumeImportBillingMethod::points)}));
}

void TstSidebarUserFooter::nothingAfterDispose()
{
    Rig rig;
    rig.users.balances = {1, 2};
    rig.start();
    rig.footer->dispose();
    rig.points.notifyListeners();
    rig.jobs = {job(1, 1)};
    emit rig.imports.changed();
    QCOMPARE(rig.users.reads, 1);
}

QTEST_GUILESS_MAIN(TstSidebarUserFooter)
#include "tst_sidebar_user_footer.moc"
