#include "data/repositories/onboarding/onboarding_progress.h"
#include "onboarding_routes.h"
#include "ui/app_scene.h"
#include "ui/onboarding/view_models/onboarding_page.h"

#include <QTemporaryDir>

// The onboarding as a new account meets it, against the local stand-in of the service.
class TestOnboardingScreens : public QObject {
    Q_OBJECT

    // Signed in as an account without a resume that the service wants onboarded.
    static bool openOnboarding(AppScene &app)
    {
        onboardingRoutesState(app.stub()).showOnboarding = true;
        if (!app.start() || !app.signIn())
            return false;
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("onboardingImportPage")) != nullptr; }, 8000);
    }
    static OnboardingPage *page(AppScene &app)
    {
        RouteEntry *entry = app.mainApp->router()->visibleEntry();
        return entry ? qobject_cast<OnboardingPage *>(entry->viewModel()) : nullptr;
    }
    static QUrl file(QTemporaryDir &dir, const QString &name, qint64 size)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot write the file");
        return QUrl::fromLocalFile(f.fileName());
    }

private slots:
    void initTestCase() { QAccessible::setActive(true); }
    void init() { testsupport::failOnQmlWarnings(); }

    void screenAndImportPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("button");
        for (const char *language : {"zh", "en"}) {
            const QString button = QLatin1String(language) == QLatin1String("zh") ? QStringLiteral("导入简历")
                                                                                   : QStringLiteral("Import resume");
            QTest::newRow(qPrintable(QStringLiteral("600-%1").arg(language))) << 600 << 900 << language << button;
            QTest::newRow(qPrintable(QStringLiteral("1000-%1").arg(language))) << 1000 << 700 << language << button;
            QTest::newRow(qPrintable(QStringLiteral("1440-%1").arg(language))) << 1440 << 900 << language << button;
        }
    }
    // A new account lands on the onboarding's import page; pictures at three widths.
    void screenAndImportPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, language);
        QFETCH(QString, button);
        AppScene app(QSize(width, height), language);
        QVERIFY(openOnboarding(app));
        QCOMPARE(app.location(), QStringLiteral("/onboarding"));
        QCOMPARE(app.text(QStringLiteral("onboardingImportButton")), button);
        QVERIFY(app.item(QStringLiteral("onboardingSkip")));
        QVERIFY(!app.item(QStringLiteral("onboardingBack")));
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("onboarding_pictures"),
                                         QStringLiteral("onboarding-import-%1").arg(QTest::currentDataTag())));
    }

    // Dropped files: the wrong format, too large and empty ones are refused with their
    // texts; a PDF of exactly 8 MiB starts the import and moves on.
    void droppedFiles()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openOnboarding(app));
        OnboardingPage *onboarding = page(app);
        QVERIFY(onboarding);
        QTemporaryDir dir;
        const qint64 limit = 8 * 1024 * 1024;
        const QList<QPair<QUrl, QString>> refused{
            {file(dir, QStringLiteral("cv.doc"), 1024), QStringLiteral("只支持 PDF、Word 格式的简历")},
            {file(dir, QStringLiteral("big.pdf"), limit + 1), QStringLiteral("简历文件不能超过 8MB，请压缩后重试")},
            {file(dir, QStringLiteral("empty.pdf"), 0), QStringLiteral("读取文件失败，请换一份简历重试")}};
        for (const auto &[url, text] : refused) {
            onboarding->dropResume({url});
            QTRY_COMPARE(app.toasts().value(app.toasts().size() - 1), text);
            QTRY_VERIFY(!onboarding->importBusy());
            QCOMPARE(onboarding->flow()->step(), OnboardingStep::importResume);
        }
        onboarding->dropResume({file(dir, QStringLiteral("CV.PDF"), limit), file(dir, QStringLiteral("x.doc"), 10)});
        QTRY_COMPARE(onboarding->flow()->step(), OnboardingStep::targetJob);
        QCOMPARE(onboarding->flow()->resumeFileName(), std::optional<QString>(QStringLiteral("CV.PDF")));
        QTRY_VERIFY(app.item(QStringLiteral("onboardingStepUnavailable")));
        // The preferences outlive the scene: the next test starts a new onboarding.
        QVERIFY(testsupport::awaitTask(app.container->read<OnboardingProgressStore>()->clear(
                                           onboarding->flow()->progress()->accountScope))
                    .isOk());
    }

    // Skip asks first, then dismisses on the service, shows the paywall and goes home; a
    // failed dismissal keeps the onboarding open with a notice.
    void skipGoesThroughThePaywall()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openOnboarding(app));
        OnboardingRoutesState &state = onboardingRoutesState(app.stub());

        // Continue keeps everything.
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipContinue")));
        QTRY_VERIFY(!app.item(QStringLiteral("onboardingSkipContinue"))); // the dialog has gone
        QCOMPARE(app.bodies("/api/onboarding/dismiss").size(), 0);

        state.failDismiss = true;
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(!app.item(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("网络不太稳定，请稍后再试")));
        QCOMPARE(app.location(), QStringLiteral("/onboarding"));
        QVERIFY(!app.item(QStringLiteral("paywallClose")));

        state.failDismiss = false;
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(app.item(QStringLiteral("paywallClose")));
        QCOMPARE(app.bodies("/api/onboarding/dismiss").size(), 2);
        QVERIFY(!state.showOnboarding);
        QVERIFY(app.clickNamed(QStringLiteral("paywallClose")));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TestOnboardingScreens)
#include "tst_onboarding_screens.moc"
