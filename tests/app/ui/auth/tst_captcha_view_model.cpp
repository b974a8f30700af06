/*
 * Drives the captcha without a web view: a fake loader supplies the page, the tests hand JSON
 * messages to the view model as the page would, and signal spies record what comes out. The later
 * tests go through CaptchaPrompt, which makes a view model per request and ends the request once
 * the dialog reports itself closed. Two tests use the real HtmlLoader instead, one against the
 * local service and one with no network at all.
 */
#include "captcha_routes.h"
#include "coro_wait.h"
#include "data/services/captcha/html_loader.h"
#include "local_service_fixture.h"
#include "test_environment.h"
#include "ui/auth/view_models/captcha_view_model.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

using testsupport::awaitTask;

// The captcha's messages, its page and the dialog's outcome as the screens see it.
class TestCaptchaViewModel : public QObject {
    Q_OBJECT

    // Answers like the asset would, without a network or a page.
    class FakeLoader : public HtmlLoader {
    public:
        // The base gets neither network nor address, because the override below never reaches its
        // loading code.
        FakeLoader() : HtmlLoader(nullptr, std::nullopt) {}
        // Holds the `const sdkOptions = {` line that an English view model looks for when it adds
        // the language.
        QString page = QStringLiteral("<script>\nconst sdkOptions = {\n          appId: 'x'\n};\n</script>");
        bool fail = false;
        QCoro::Task<Result<QString>> loadCaptchaHtml() override
        {
            // The words "captcha page" in this text are what pageThatCannotBeReadFails looks for
            // in the failed signal.
            if (fail)
                co_return Result<QString>::error(StorageException(QStringLiteral("cannot read the captcha page")));
            co_return Result<QString>::ok(page);
        }
    };

private slots:
    // Each row expects exactly one of the two signals: an empty success list means succeeded must
    // stay silent, an empty failure text means failed must.
    void messages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("success"); // ticket, randstr
        QTest::addColumn<QString>("failure");     // empty: none; "*": any text
        QTest::newRow("passed") << R"({"ret": 0, "ticket": "t", "randstr": "r"})" << QStringList{"t", "r"} << "";
        // The result is compared as a number, so 0.0 passes just as 0 does.
        QTest::newRow("passed, ret written 0.0") << R"({"ret": 0.0, "ticket": "t", "randstr": "r"})"
                                                 << QStringList{"t", "r"} << "";
        QTest::newRow("cancelled") << R"({"ret": 4})" << QStringList{} << "User cancelled captcha";
        // With no errorCode in the message, the failure text is the word "null", not an empty
        // string.
        QTest::newRow("failed without a code") << R"({"ret": 9})" << QStringList{} << "null";
        QTest::newRow("failed with a number") << R"({"ret": 9, "errorCode": 1001})" << QStringList{} << "1001";
        QTest::newRow("failed with a text") << R"({"ret": 2, "errorCode": "expired"})" << QStringList{} << "expired";
        // The text "0" is not the number 0, so this fails even though ticket and randstr are both
        // there.
        QTest::newRow("ret as text is a failure") << R"({"ret": "0", "ticket": "t", "randstr": "r"})" << QStringList{}
                                                  << "null";
        QTest::newRow("not JSON") << "ok!" << QStringList{} << "*";
        QTest::newRow("a JSON array") << "[0]" << QStringList{} << "*";
        QTest::newRow("passed without a ticket") << R"({"ret": 0, "randstr": "r"})" << QStringList{} << "*";
        // A number is not turned into text: randstr 5 makes the whole message a failure, although
        // ret is 0.
        QTest::newRow("passed with a number randstr") << R"({"ret": 0, "ticket": "t", "randstr": 5})" << QStringList{}
                                                      << "*";
    }
    void messages()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, success);
        QFETCH(QString, failure);
        FakeLoader loader;
        CaptchaViewModel captcha(&loader, QStringLiteral("zh"));
        QSignalSpy passed(&captcha, &CaptchaViewModel::succeeded);
        QSignalSpy failed(&captcha, &CaptchaViewModel::failed);
        captcha.handleJsMessage(message);
        // Read straight after the call with no event loop turn between, so the signals have to be
        // emitted before handleJsMessage returns.
        QCOMPARE(passed.size(), success.isEmpty() ? 0 : 1);
        if (!success.isEmpty())
            QCOMPARE((QStringList{passed.at(0).at(0).toString(), passed.at(0).at(1).toString()}), success);
        QCOMPARE(failed.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty() && failure != QLatin1String("*"))
            QCOMPARE(failed.at(0).at(0).toString(), failure);
        if (failure == QLatin1String("*"))
            QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    }

    // The view model keeps nothing between messages: each one is told on its own.
    void everyMessageIsTold()
    {
        FakeLoader loader;
        CaptchaViewModel captcha(&loader, QStringLiteral("zh"));
        QSignalSpy passed(&captcha, &CaptchaViewModel::succeeded);
        QSignalSpy failed(&captcha, &CaptchaViewModel::failed);
        captcha.handleJsMessage(R"({"ret": 0, "ticket": "t", "randstr": "r"})");
        captcha.handleJsMessage(R"({"ret": 4})");
        QCOMPARE(passed.size(), 1);
        QCOMPARE(failed.size(), 1);
    }

    // Only an English view model changes the page. The first row has the marker twice: the option
    // goes on a line of its own after the first, and the second stays as it was.
    void pageLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("loaded");
        const QString page = QStringLiteral("a\nconst sdkOptions = {\n  x: 1\n};\nconst sdkOptions = {");
        QTest::newRow("English: the option line after the first marker")
            << "en" << page << "a\nconst sdkOptions = {\n          userLanguage: 'en',\n  x: 1\n};\nconst sdkOptions = {";
        QTest::newRow("Chinese: unchanged") << "zh" << page << page;
        // A page without the marker is still handed over as it is, not reported as a failure.
        QTest::newRow("English without the marker: unchanged") << "en" << "<p>x</p>" << "<p>x</p>";
    }
    void pageLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        QFETCH(QString, loaded);
        FakeLoader loader;
        loader.page = page;
        CaptchaViewModel captcha(&loader, language);
        QSignalSpy ready(&captcha, &CaptchaViewModel::pageReady);
        // Waits for the load to finish, so the spy, connected beforehand, can be read at once.
        awaitTask(captcha.loadPage());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), loaded);
    }

    void pageThatCannotBeReadFails()
    {
        FakeLoader loader;
        loader.fail = true;
        CaptchaViewModel captcha(&loader, QStringLiteral("zh"));
        QSignalSpy ready(&captcha, &CaptchaViewModel::pageReady);
        QSignalSpy failed(&captcha, &CaptchaViewModel::failed);
        awaitTask(captcha.loadPage());
        // A failed load ends in one failed signal and no pageReady, so the view is never given an
        // empty page.
        QCOMPARE(ready.size(), 0);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("captcha page")));
    }

    // The main frame goes only to a page the view model handed over; the provider's frames
    // inside it may load what they need.
    void viewStaysOnItsPage()
    {
        FakeLoader loader;
        CaptchaViewModel captcha(&loader, QStringLiteral("zh"));
        const QUrl data(QStringLiteral("data:text/html;charset=UTF-8,%3Cp%3E"));
        QVERIFY(!captcha.acceptsNavigation(data, true)); // nothing handed over yet
        awaitTask(captcha.loadPage());
        // The address holds a different page from the one the loader gave, so acceptance here does
        // not depend on the content matching.
        QVERIFY(captcha.acceptsNavigation(data, true));
        QVERIFY(!captcha.acceptsNavigation(data, true)); // once per page handed over
        QVERIFY(!captcha.acceptsNavigation(QUrl(QStringLiteral("https://example.com/")), true));
        // The second argument tells the main frame from inner ones. An inner frame is let through
        // even though the one main frame load has been used up.
        QVERIFY(captcha.acceptsNavigation(QUrl(QStringLiteral("https://captcha.example/frame")), false));
    }

    // Given an address, the loader fetches the page over HTTP. The count of one page served shows
    // that it came from this service in a single request.
    void standInPageIsServedByTheService()
    {
        LocalServiceFixture service;
        QNetworkAccessManager network;
        HtmlLoader loader(&network, QUrl(service.baseUrl() + QLatin1String(HtmlLoader::kStandInCaptchaPath)));
        const Result<QString> page = awaitTask(loader.loadCaptchaHtml());
        QVERIFY2(page.isOk(), qPrintable(page.toString()));
        QVERIFY(page.value().contains(QLatin1String(CaptchaViewModel::kSdkOptionsMarker)));
        QVERIFY(page.value().contains(QLatin1String(CaptchaViewModel::kChannelObjectName)));
        QCOMPARE(captchaStandIn(service.service())->pagesServed(), 1);

        // A connection that cannot be made has to come back as an error result, which the view
        // model can report.
        HtmlLoader unreachable(&network, QUrl(QStringLiteral("http://127.0.0.1:9/captcha/stand-in")));
        QVERIFY(awaitTask(unreachable.loadCaptchaHtml()).isError());
    }

    // With no network and no address the loader can only use the page shipped with the app. It
    // must keep both strings: without the marker, English users would get the page with no
    // language set.
    void assetIsTheProviderPage()
    {
        HtmlLoader loader(nullptr, std::nullopt);
        const Result<QString> page = awaitTask(loader.loadCaptchaHtml());
        QVERIFY2(page.isOk(), qPrintable(page.toString()));
        QVERIFY(page.value().contains(QLatin1String(CaptchaViewModel::kSdkOptionsMarker)));
        QVERIFY(page.value().contains(QLatin1String(CaptchaViewModel::kChannelObjectName)));
    }

    // What the screens get from the dialog, however it ends.
    void promptOutcomes_data()
    {
        QTest::addColumn<QString>("message"); // empty: the user closes the dialog
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("failureNotices");
        QTest::newRow("passed") << R"({"ret": 0, "ticket": "t", "randstr": "r"})" << true << 0;
        QTest::newRow("failed") << R"({"ret": 9})" << false << 1;
        // A cancel inside the page counts as a failure and gives a notice, while closing the
        // dialog gives none.
        QTest::newRow("cancelled in the page") << R"({"ret": 4})" << false << 1;
        QTest::newRow("closed by the user") << "" << false << 0;
    }
    void promptOutcomes()
    {
        QFETCH(QString, message);
        QFETCH(bool, passes);
        QFETCH(int, failureNotices);
        FakeLoader loader;
        CaptchaPrompt prompt(&loader, [] { return QStringLiteral("en"); });
        QSignalSpy closeAsked(&prompt, &CaptchaPrompt::closeRequested);
        int notices = 0;
        // The outer optional tells whether the request has ended, the inner one whether it brought
        // a ticket.
        std::optional<std::optional<CaptchaRequest>> outcome;
        // The lambda is kept in a variable because its coroutine reads the captures from the
        // closure object, which must live until the coroutine ends.
        auto run = [&]() -> QCoro::Task<> { outcome = co_await prompt.request([&notices] { ++notices; }); };
        // A QCoro task starts running at once, so the prompt already has its view model when this
        // returns.
        auto task = run();
        QVERIFY(prompt.current());
        QCOMPARE(prompt.current()->languageCode(), QStringLiteral("en"));
        QPointer<CaptchaViewModel> captcha = prompt.current();
        if (!message.isEmpty()) {
            captcha->handleJsMessage(message);
            QCOMPARE(closeAsked.size(), 1);
            // A message after the outcome reaches nobody.
            captcha->handleJsMessage(R"({"ret": 9})");
        }
        // Checked before the dialog closes: the notice is given while the message is handled.
        QCOMPARE(notices, failureNotices);
        // The test plays the dialog here. The current captcha is cleared at once, but the waiting
        // coroutine may resume later, hence the QTRY below.
        prompt.dialogClosed();
        QVERIFY(!prompt.current());
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->has_value(), passes);
        if (passes)
            QCOMPARE(**outcome, (CaptchaRequest{QStringLiteral("t"), QStringLiteral("r")}));
        // Still one after the second message, and none when the user closed the dialog, since
        // there was nothing left to ask for.
        QCOMPARE(closeAsked.size(), message.isEmpty() ? 0 : 1);
        QTRY_VERIFY(!captcha); // the dialog's captcha goes with it
    }

    // A message that arrives after the dialog closed reaches nobody.
    void lateMessageReachesNobody()
    {
        FakeLoader loader;
        CaptchaPrompt prompt(&loader, {});
        int notices = 0;
        std::optional<std::optional<CaptchaRequest>> outcome;
        auto run = [&]() -> QCoro::Task<> { outcome = co_await prompt.request([&notices] { ++notices; }); };
        auto task = run();
        CaptchaViewModel *captcha = prompt.current();
        prompt.dialogClosed();
        // The raw pointer is used after the close, which relies on the view model being deleted
        // only once the event loop runs again. Nothing here may wait before both messages are
        // sent.
        captcha->handleJsMessage(R"({"ret": 0, "ticket": "t", "randstr": "r"})");
        captcha->handleJsMessage(R"({"ret": 9})");
        QTRY_VERIFY(outcome.has_value());
        // The late pass does not turn a closed dialog into a ticket.
        QVERIFY(!outcome->has_value());
        QCOMPARE(notices, 0);
    }

    void oneDialogAtATime()
    {
        FakeLoader loader;
        CaptchaPrompt prompt(&loader, {});
        bool firstDone = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await prompt.request();
            firstDone = true;
        };
        auto first = run();
        CaptchaViewModel *shown = prompt.current();
        QVERIFY(shown);
        // A second request while one is open ends at once with nothing. If it waited for the
        // dialog, awaitTask would be stuck, as the close comes only afterwards.
        QVERIFY(!awaitTask(prompt.request()).has_value());
        QCOMPARE(prompt.current(), shown);
        prompt.dialogClosed();
        // The first request still ends with its own dialog, so the refused one did not take its
        // place.
        QTRY_VERIFY(firstDone);
    }
};

KESTROVA_TEST_MAIN(TestCaptchaViewModel)
#include "tst_captcha_view_model.moc"
