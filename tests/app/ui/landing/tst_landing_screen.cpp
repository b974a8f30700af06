/*
 * Drives the landing page inside a full AppScene and checks what Start does with the agreement box
 * ticked and clear. A test builds its own scene for one width and language, starts it, finds items
 * by object name, clicks them, then reads the view model, the router and the item tree. The box
 * starts ticked, so paths that need it clear go through untick() first. With the box ticked, Start
 * leads to /login; with it clear, width 600 opens a sheet while 1000 and 1440 show a hint in the
 * page.
 */
#include "routing/app_router.h"
#include "routing/account_route_extras.h"
#include "ui/app_scene.h"
#include "ui/landing/view_models/landing_view_model.h"

#include <QSignalSpy>

// The landing page as a signed-out user meets it, in the compact layout and the wide view.
class TestLandingScreen : public QObject {
    Q_OBJECT

    static LandingViewModel *viewModel(AppScene &app)
    {
        // Null when the landing screen is not found, for example before it is built or after
        // another page has replaced it. Callers wait for a non-null result before they use it, or
        // allow for null.
        QQuickItem *page = app.page(QStringLiteral("landingScreen"));
        return page ? page->property("viewModel").value<LandingViewModel *>() : nullptr;
    }
    // The sheet is made on demand, so one that does not exist yet counts as not open. A negated
    // check therefore passes both for a closed sheet and for one never created.
    static bool sheetOpen(AppScene &app)
    {
        QObject *sheet = app.root()->findChild<QObject *>(QStringLiteral("landing-agreement-sheet"));
        return sheet && sheet->property("opened").toBool();
    }
    // Closed and faded out: until then the modal sheet still takes the page's clicks.
    static bool sheetGone(AppScene &app)
    {
        // Unlike a negated sheetOpen(), this is false when no sheet exists, so it only fits after
        // the sheet has been opened once.
        QObject *sheet = app.root()->findChild<QObject *>(QStringLiteral("landing-agreement-sheet"));
        return sheet && !sheet->property("opened").toBool() && !sheet->property("visible").toBool();
    }
    // On the sign-in page, opened over the landing page with the agreement accepted.
    static bool onLoginWithAgreement(AppScene &app)
    {
        // Uses qWaitFor because the QTRY macros return without a value and cannot be used in a
        // function returning bool. The wait comes first, so that the entry read below belongs to
        // the sign-in page.
        if (!QTest::qWaitFor([&] { return app.location() == QLatin1String("/login"); }, testsupport::kEventWaitMs))
            return false;
        // The type is compared before the value because a QVariant of another type would convert
        // to a default-constructed object instead of failing. The agreement must arrive both as
        // the typed extra and as the named argument. canPop() shows that sign-in has a page
        // beneath it to return to.
        const RouteEntry *entry = app.mainApp->router()->visibleEntry();
        return entry->extra().metaType() == QMetaType::fromType<LoginRouteExtra>()
            && entry->extra().value<LoginRouteExtra>() == LoginRouteExtra{true}
            && entry->arguments().value(QStringLiteral("agreementAccepted")).toBool()
            && app.mainApp->router()->canPop();
    }
    // The click toggles, so the box must be ticked on entry; from a clear box this would tick it
    // and the wait would time out. The landing page must be showing, since the view model is used
    // without a null check. A failure here returns from this helper only, and the calling test
    // carries on.
    static void untick(AppScene &app)
    {
        QVERIFY(app.clickNamed(QStringLiteral("landing-agreement-checkbox")));
        QTRY_VERIFY(!viewModel(app)->agreementAccepted());
    }

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    // Runs before each data row, not once per test class, so every row starts with this in force.
    void init()
    {
        testsupport::failOnQmlWarnings();
    }

    // The first page makes what it shows and no more: one layout, no sheet and none of the
    // window's dialogs (nor their types) until asked. A window resized across the size class
    // gets the other layout, and the sheet comes at the first Start with the box clear.
    void firstPageMakesOnlyWhatItShows_data()
    {
        // The two rows mirror each other: each starts in one layout, and names the other layout's
        // width, scroll item and QML file, which must stay absent until the resize.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("otherWidth");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("otherFile");
        QTest::newRow("compact") << 600 << 1440 << "landing-compact-scroll" << "landing-expanded-scroll"
                                 << "LandingExpandedView.qml";
        QTest::newRow("expanded") << 1440 << 600 << "landing-expanded-scroll" << "landing-compact-scroll"
                                  << "LandingCompactView.qml";
    }
    void firstPageMakesOnlyWhatItShows()
    {
        QFETCH(int, width);
        QFETCH(int, otherWidth);
        QFETCH(QString, shown);
        QFETCH(QString, other);
        QFETCH(QString, otherFile);
        AppScene app(QSize(width, 900), QStringLiteral("en"));
        QVERIFY(app.start());
        QTRY_VERIFY(app.item(shown));
        // findChild searches the whole object tree, hidden objects included, so something created
        // but not shown still counts as made.
        const auto made = [&app](const char *name) {
            return app.root()->findChild<QObject *>(QLatin1String(name)) != nullptr;
        };
        QVERIFY(!made(other.toLatin1().constData()));
        // Nor holds words it does not show: a hidden text still costs the glyph caches.
        const QStringList hidden = testsupport::screencheck::hiddenTexts(app.root());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1String("; "))));
        for (const char *name : {"landing-agreement-sheet", "updatePrompt", "home-relay-collision-dialog"})
            QVERIFY2(!made(name), name);
        // Nor are the other layout's and the dialogs' files compiled: they load at their first
        // use.
        QVERIFY(app.loaded.names.contains(QStringLiteral("LandingScreen.qml")));
        // The check for LandingScreen.qml just above proves that loaded files are being recorded;
        // with an empty record, this and the following absence checks would pass without testing
        // anything.
        QVERIFY2(!app.loaded.names.contains(otherFile), qPrintable(otherFile));
        // Nor the sheet's, the style's popup (the hosts hold their dialogs as the template's),
        // a spinner's (a button makes one when it loads) or a top card's.
        for (const char *file : {"AdaptiveAppDialog.qml", "Paywall.qml", "PointsPlanCard.qml",
                                 "LandingAgreementSheet.qml", "Popup.qml", "AppBusyIndicator.qml",
                                 "TopNotificationCard.qml"})
            QVERIFY2(!app.loaded.names.contains(QLatin1String(file)), file);

        app.window.resize(otherWidth, 900);
        app.root()->setSize(QSizeF(otherWidth, 900));
        QTRY_VERIFY(app.item(other));
        QVERIFY(!app.item(shown));
        // Both rows finish at 600, where a clear box makes Start open the sheet. The compact row
        // goes 600, 1440, 600; the expanded row goes 1440, 600 and keeps that size here.
        app.window.resize(600, 900);
        app.root()->setSize(QSizeF(600, 900));
        untick(app);
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QTRY_VERIFY(sheetOpen(app));
        // Both names were required to be absent before the resize, so finding them now ties their
        // loading to the sheet's first opening.
        for (const char *file : {"LandingAgreementSheet.qml", "Popup.qml"})
            QVERIFY2(app.loaded.names.contains(QLatin1String(file)), file);
    }

    void startWhenTickedOpensSignIn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("compact-zh") << 600 << "zh" << QStringLiteral("开始使用");
        QTest::newRow("medium-en") << 1000 << "en" << QStringLiteral("Start");
        QTest::newRow("expanded-zh") << 1440 << "zh" << QStringLiteral("开始使用");
    }
    void startWhenTickedOpensSignIn()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(QString, start);
        AppScene app(QSize(width, 900), language);
        QVERIFY(app.start());
        QTRY_VERIFY(viewModel(app));
        // The box is ticked without any click; untick() and the other tests depend on this
        // default.
        QVERIFY(viewModel(app)->agreementAccepted());
        QCOMPARE(app.text(QStringLiteral("landing-start")), start);
        QVERIFY(app.pressableNames().contains(start));
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QVERIFY(onLoginWithAgreement(app));
        QVERIFY(!sheetOpen(app));

        // Back on the landing page, which kept its state.
        app.mainApp->router()->pop();
        QTRY_COMPARE(app.location(), QStringLiteral("/landing"));
        QTRY_VERIFY(app.item(QStringLiteral("landing-start")));
    }

    void untickedWideViewShowsTheHint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hint");
        QTest::newRow("medium-zh") << 1000 << "zh" << QStringLiteral("请先同意用户协议和隐私政策");
        QTest::newRow("expanded-en") << 1440 << "en" << QStringLiteral("Please agree to the terms and privacy policy first");
    }
    void untickedWideViewShowsTheHint()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(QString, hint);
        AppScene app(QSize(width, 900), language);
        QVERIFY(app.start());
        QTRY_VERIFY(app.item(QStringLiteral("landing-agreement-empty")));
        QVERIFY(!app.item(QStringLiteral("landing-agreement-error")));
        // Clearing the box is not enough to bring up the hint: the empty placeholder must still be
        // there until Start is pressed.
        untick(app);
        QVERIFY(app.item(QStringLiteral("landing-agreement-empty")));

        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QTRY_VERIFY(app.item(QStringLiteral("landing-agreement-error")));
        // The item can be found before it is fully opaque, so the opacity is polled rather than
        // read once.
        QTRY_COMPARE(app.item(QStringLiteral("landing-agreement-error"))->opacity(), 1.0);
        QCOMPARE(app.text(QStringLiteral("landing-agreement-error")), hint);
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
        // late navigation or sheet time to appear before its absence is checked.
        QTest::qWait(200);
        QCOMPARE(app.location(), QStringLiteral("/landing"));
        QVERIFY(!sheetOpen(app));

        // Ticking hides the hint; clearing again does not bring it back until Start.
        QVERIFY(app.clickNamed(QStringLiteral("landing-agreement-checkbox")));
        QTRY_VERIFY(app.item(QStringLiteral("landing-agreement-empty")));
        QVERIFY(app.clickNamed(QStringLiteral("landing-agreement-checkbox")));
        QTRY_VERIFY(!viewModel(app)->agreementAccepted());
        QVERIFY(app.item(QStringLiteral("landing-agreement-empty")));
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QTRY_VERIFY(app.item(QStringLiteral("landing-agreement-error")));
    }

    void compactSheetAsksForTheAgreement_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("agree");
        QTest::addColumn<QString>("title");
        QTest::newRow("zh") << "zh" << QStringLiteral("同意") << QStringLiteral("请阅读并同意协议");
        QTest::newRow("en") << "en" << QStringLiteral("Agree") << QStringLiteral("Please read and agree to the agreement");
    }
    void compactSheetAsksForTheAgreement()
    {
        QFETCH(QString, language);
        QFETCH(QString, agree);
        QFETCH(QString, title);
        AppScene app(QSize(600, 900), language);
        QVERIFY(app.start());
        QTRY_VERIFY(viewModel(app));
        untick(app);

        // Cancel closes the sheet and leaves the box clear.
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QTRY_VERIFY(sheetOpen(app));
        QCOMPARE(app.text(QStringLiteral("landing-sheet-title")), title);
        QVERIFY(app.clickNamed(QStringLiteral("landing-sheet-cancel")));
        QTRY_VERIFY(sheetGone(app));
        QVERIFY(!viewModel(app)->agreementAccepted());
        QCOMPARE(app.location(), QStringLiteral("/landing"));
        // The narrow layout asks through the sheet alone; the wide view's hint must not appear as
        // well.
        QVERIFY(!app.item(QStringLiteral("landing-agreement-error")));

        // Agree ticks the box and signs in.
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        QTRY_VERIFY(sheetOpen(app));
        QCOMPARE(app.text(QStringLiteral("landing-sheet-agree")), agree);
        QVERIFY(app.clickNamed(QStringLiteral("landing-sheet-agree")));
        QVERIFY(onLoginWithAgreement(app));
        // The landing page may no longer be found under the sign-in page, so a null view model is
        // accepted; if it is there, its box must be ticked.
        QVERIFY(viewModel(app) == nullptr || viewModel(app)->agreementAccepted());
        QTRY_VERIFY(!sheetOpen(app));
    }

    void linksOpenTheAgreementPages_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("terms") << "landing-terms" << QStringLiteral("《用户协议》") << "/agreement";
        QTest::newRow("privacy") << "landing-privacy" << QStringLiteral("《隐私政策》") << "/agreement_privacy";
    }
    void linksOpenTheAgreementPages()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, path);
        AppScene app(QSize(1440, 900), QStringLiteral("zh"));
        QVERIFY(app.start());
        // The spy has to exist before the click, as it records only signals emitted after its
        // construction.
        QSignalSpy opened(viewModel(app), &LandingViewModel::webPageRequested);
        QVERIFY(app.clickNamed(link));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), title);
        // Only the path is compared, so the test does not depend on the host or query of the
        // address.
        QCOMPARE(QUrl(opened.first().at(1).toString()).path(), path);
        QCOMPARE(app.location(), QStringLiteral("/landing"));
    }

    // The page at each width and in both languages, with the agreement asked for, as a
    // person would look at it; every picture passes the layout check.
    void pictures_data()
    {
        // Gives six rows tagged like "zh-600". The tag goes into the file names, so rows do not
        // overwrite each other's pictures: "landing-zh-600.png", then
        // "landing-agreement-zh-600.png".
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        const QString dir = testsupport::picturesDir(QStringLiteral("landing_pictures"));
        AppScene app(QSize(width, 900), language);
        QVERIFY(app.start());
        QTRY_VERIFY(app.item(QStringLiteral("landing-start")));
        // Leaves time for running animations to end, so the picture shows the page at rest.
        QTest::qWait(300);
        QImage shot = app.picture();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(dir + QStringLiteral("/landing-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));

        untick(app);
        QVERIFY(app.clickNamed(QStringLiteral("landing-start")));
        // 700 merely separates the 600 row, which gets the sheet, from the 1000 and 1440 rows,
        // which get the hint.
        if (width < 700)
            QTRY_VERIFY(sheetOpen(app));
        else
            QTRY_VERIFY(app.item(QStringLiteral("landing-agreement-error")));
        QTest::qWait(300);
        shot = app.picture();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(dir + QStringLiteral("/landing-agreement-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included below, after
// the full class definition.
KESTROVA_WEB_VIEW_TEST_MAIN(TestLandingScreen)
#include "tst_landing_screen.moc"
