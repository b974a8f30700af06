/*
 * Drives the panel's content through the same channel its host uses and checks both the view model
 * and the visible items. Each test that needs a panel builds its own, so nothing carries over from
 * one test or data row to the next. Calls go in as "setContent" or "scrollBy" messages; the
 * results are read back from the view model, from items found by object name, and from the list of
 * methods the host received. Layout-dependent checks must let the window polish first, since
 * offsets and content height follow the laid-out text.
 */
#include "channel_peer.h"
#include "engine.h"
#include "main/app_main.h"
#include "test_environment.h"
#include "ui/overlay/view_models/overlay_content_view_model.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

// The floating panel's content app in an engine of its own, driven by a fake host over the
// panel's content channel.
class TestOverlayContent : public QObject {
    Q_OBJECT

    struct Panel {
        // Declared before the host, which is built from this engine's messenger and, by reverse
        // order of destruction, goes away before it.
        Engine engine{QStringLiteral("kstv_overlay")};
        ChannelPeer host{engine.hostMessenger(), QString::fromLatin1(OverlayContentViewModel::kChannel)};
        QQuickWindow window;

        explicit Panel(QSize size = QSize(420, 320))
        {
            // The content calls the host by itself at start, so the replies have to be in place
            // before overlayMain() runs.
            host.reply(QStringLiteral("overlayReady"), MethodResult::success());
            host.reply(QStringLiteral("startDragging"), MethodResult::success());
            overlayMain(engine);
            auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
            // This sets only the visual parent; QObject ownership of the root does not pass to the
            // window.
            root->setParentItem(window.contentItem());
            window.resize(size);
            // The root does not follow the window's size by itself, so it gets the same size
            // explicitly.
            root->setSize(size);
            window.show();
        }
        OverlayContentViewModel *content() const
        {
            return engine.rootObject()->property("viewModel").value<OverlayContentViewModel *>();
        }
        // Searches the root's QObject descendants by objectName and returns null when none
        // matches; callers use the result unchecked, so renaming an item in the QML breaks them.
        QQuickItem *item(const char *name) const
        {
            return engine.rootObject()->findChild<QQuickItem *>(QLatin1String(name));
        }
        MethodResult setContent(const QVariant &arguments) { return host.invoke(QStringLiteral("setContent"), arguments); }
        MethodResult scrollBy(const QVariant &arguments) { return host.invoke(QStringLiteral("scrollBy"), arguments); }
        double offset() const { return item("overlayAnswer")->property("contentY").toDouble(); }
        double viewport() const { return item("overlayAnswer")->height(); }
        // Largest valid offset: content 900 high in a view of 300 gives 600. Negative when the
        // answer is shorter than the view.
        double maxOffset() const
        {
            QQuickItem *answer = item("overlayAnswer");
            return answer->property("contentHeight").toDouble() - answer->height();
        }
        void settle() { QQuickTest::qWaitForPolish(&window); }
    };

    // The view keeps its offset to about a pixel.
    static bool near(double actual, double expected)
    {
        // An absolute tolerance, as QCOMPARE on doubles allows only a tiny relative difference:
        // 180.6 passes for 180, 181.5 does not.
        if (qAbs(actual - expected) <= 1.0)
            return true;
        qWarning() << "offset" << actual << "expected" << expected;
        return false;
    }
    static QString longAnswer(int paragraphs)
    {
        QStringList parts;
        // The text depends only on the index, so longAnswer(30) is an exact prefix of
        // longAnswer(31), which lets scrolling() imitate a growing answer.
        for (int i = 0; i < paragraphs; ++i)
            parts << QStringLiteral("Paragraph %1: a careful answer that wraps over a few lines of the panel.").arg(i);
        return parts.join(QStringLiteral("\n\n"));
    }

private slots:
    void readyOnceAtStart()
    {
        Panel panel;
        QTRY_COMPARE(panel.host.methods(), QStringList{"overlayReady"});
        // The wait gives a second "overlayReady" time to arrive; the comparison above would
        // already pass on the first.
        QTest::qWait(50);
        QCOMPARE(panel.host.methods(), QStringList{"overlayReady"});
        QVERIFY(!panel.content()->hasContent());
        QCOMPARE(panel.content()->title(), QStringLiteral("Kestrova · 悬浮窗"));
        QCOMPARE(panel.content()->placeholderText(), QStringLiteral("等待面试答案…"));
        QCOMPARE(panel.content()->hotKeyHint(), QStringLiteral("⌃⌥⌘   ←→ 切题    ↑↓ 滚动    =− 缩放"));
    }

    // How "setContent" is read: defaults for what is missing, an error for a wrong type.
    void setContent_data()
    {
        // Column order must match the order of the values streamed into every row below, and names
        // and types must match the QFETCH lines.
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("hasContent");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("answerShown");
        const QString panelTitle = QStringLiteral("Kestrova · 悬浮窗");
        // Index 0 is shown as 1 of 3, and runs of whitespace in the question collapse to single
        // spaces. An empty answer still counts as content, yet leaves the placeholder up.
        QTest::newRow("first of three, live, no answer yet")
            << QVariant(QVariantMap{{"index", 0}, {"total", 3}, {"question", "  What is\n\n  RAII?\t "},
                                    {"answer", ""}, {"isLive", true}})
            << true << true << "1/3" << "What is RAII?" << true << false;
        // Without an index the question is not used as title either, although it is given.
        QTest::newRow("no index: no counter, the panel's title")
            << QVariant(QVariantMap{{"total", 3}, {"question", "Q"}, {"answer", "A"}}) << true << true << ""
            << panelTitle << false << true;
        QTest::newRow("64-bit integers") << QVariant(QVariantMap{{"index", qlonglong(6)}, {"total", qlonglong(7)},
                                                                 {"question", "Q7"}})
                                         << true << true << "7/7" << "Q7" << false << false;
        // These are valid variants holding a null pointer, not missing keys, and must be read the
        // same as missing ones.
        QTest::newRow("nulls take the defaults")
            << QVariant(QVariantMap{{"index", QVariant::fromValue(nullptr)}, {"total", QVariant::fromValue(nullptr)},
                                    {"question", QVariant::fromValue(nullptr)}, {"isLive", QVariant::fromValue(nullptr)}})
            << true << true << "" << panelTitle << false << false;
        QTest::newRow("index as text: refused") << QVariant(QVariantMap{{"index", "0"}, {"total", 3}}) << false << false
                                                << "" << panelTitle << false << false;
        // Refused even though 1.0 is a whole number; "scrollBy" is more lenient and takes 1.0 for
        // its dy.
        QTest::newRow("index as a real number: refused") << QVariant(QVariantMap{{"index", 1.0}, {"total", 3}}) << false
                                                         << false << "" << panelTitle << false << false;
        QTest::newRow("isLive as a number: refused") << QVariant(QVariantMap{{"isLive", 1}}) << false << false << ""
                                                     << panelTitle << false << false;
        QTest::newRow("not a map: cleared") << QVariant(QVariantList{1, 2}) << true << false << "" << panelTitle
                                            << false << false;
    }
    void setContent()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, accepted);
        QFETCH(bool, hasContent);
        QFETCH(QString, counter);
        QFETCH(QString, title);
        QFETCH(bool, live);
        QFETCH(bool, answerShown);
        Panel panel;
        const MethodResult result = panel.setContent(arguments);
        QCOMPARE(result.isSuccess(), accepted);
        // Checked apart from success, so a result that is neither success nor error fails too.
        QCOMPARE(result.isError(), !accepted);
        OverlayContentViewModel *content = panel.content();
        QCOMPARE(content->hasContent(), hasContent);
        QCOMPARE(content->counterText(), counter);
        QCOMPARE(content->title(), title);
        QCOMPARE(content->live(), live);
        QCOMPARE(!content->answerHtml().isEmpty(), answerShown);
        QCOMPARE(panel.item("overlayPlaceholder")->isVisible(), !answerShown);
        QCOMPARE(panel.item("overlayLiveDot")->isVisible(), live);
    }

    // A refused "setContent" keeps what was shown; one that is not a map clears it.
    void refusedContentKeepsThePanel()
    {
        Panel panel;
        QVERIFY(panel.setContent(QVariantMap{{"index", 1}, {"total", 2}, {"question", "Q2"}, {"answer", "A2"}}).isSuccess());
        // The index alone would be acceptable; the numeric question makes the whole message fail,
        // and the counter staying at 2/2 shows that no part of it was applied.
        const MethodResult refused = panel.setContent(QVariantMap{{"index", 2}, {"question", 5}});
        QVERIFY(refused.isError());
        QCOMPARE(panel.content()->counterText(), QStringLiteral("2/2"));
        QCOMPARE(panel.content()->title(), QStringLiteral("Q2"));
        QVERIFY(panel.setContent(QVariant()).isSuccess());
        QVERIFY(!panel.content()->hasContent());
        QCOMPARE(panel.content()->title(), QStringLiteral("Kestrova · 悬浮窗"));
    }

    // Service Markdown: no raw HTML, no images fetched from elsewhere.
    void answerMarkdownIsSafe()
    {
        Panel panel;
        QVERIFY(panel.setContent(QVariantMap{
                                     {"index", 0}, {"total", 1}, {"question", "Q"},
                                     {"answer", "**bold** <b>raw</b>\n\n![chart](http://example.com/chart.png)\n\n- item"}})
                    .isSuccess());
        const QString html = panel.content()->answerHtml();
        // Bold may come out as a style or as a tag; looking for the tag together with its word
        // keeps the raw tag in the answer from satisfying this.
        QVERIFY2(html.contains(QStringLiteral("font-weight")) || html.contains(QStringLiteral("<b>bold")), qPrintable(html));
        // The raw tag has to survive as escaped, readable text rather than vanish.
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;raw")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("<img")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("example.com")), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("item")));
    }

    // Each key press moves 60% of the visible height, within the answer; another question
    // starts at the top, a growing answer keeps its place.
    void scrolling()
    {
        Panel panel;
        QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
        QVERIFY(panel.setContent(QVariantMap{{"index", 0}, {"total", 2}, {"question", "Q"}, {"answer", longAnswer(30)}})
                    .isSuccess());
        panel.settle();
        // Guarantees room for the two steps down below, which reach 1.2 visible heights, without
        // touching the bottom.
        QVERIFY(panel.maxOffset() > 2 * panel.viewport());
        QVERIFY(near(panel.offset(), 0.0));

        QVERIFY(panel.scrollBy(QVariantMap{{"dy", -1}}).isSuccess()); // never above the top
        QVERIFY(near(panel.offset(), 0.0));
        QVERIFY(panel.scrollBy(QVariantMap{{"dy", 1}}).isSuccess());
        QVERIFY(near(panel.offset(), 0.6 * panel.viewport()));
        QVERIFY(panel.scrollBy(QVariantMap{{"dy", 1.0}}).isSuccess());
        QVERIFY(near(panel.offset(), 1.2 * panel.viewport()));
        // A zero step, a missing map and a step given as text all succeed without moving the view,
        // unlike wrong types in "setContent".
        QVERIFY(panel.scrollBy(QVariantMap{{"dy", 0}}).isSuccess());
        QVERIFY(panel.scrollBy(QVariant()).isSuccess());
        QVERIFY(panel.scrollBy(QVariantMap{{"dy", "1"}}).isSuccess());
        QVERIFY(near(panel.offset(), 1.2 * panel.viewport()));

        // The same question with a longer answer keeps the reader's place.
        QVERIFY(panel.setContent(QVariantMap{{"index", 0}, {"total", 2}, {"question", "Q"}, {"answer", longAnswer(31)}})
                    .isSuccess());
        panel.settle();
        QVERIFY(near(panel.offset(), 1.2 * panel.viewport()));

        // Forty steps ask for 24 visible heights, which must be more than the answer has left.
        for (int i = 0; i < 40; ++i)
            QVERIFY(panel.scrollBy(QVariantMap{{"dy", 1}}).isSuccess());
        QVERIFY(near(panel.offset(), panel.maxOffset())); // held at the bottom
        QVERIFY(panel.scrollBy(QVariantMap{{"dy", -1}}).isSuccess());
        // One full step up from the bottom shows that the surplus steps down were not stored.
        QVERIFY(near(panel.offset(), panel.maxOffset() - 0.6 * panel.viewport()));

        // Another question starts at the top.
        QVERIFY(panel.setContent(QVariantMap{{"index", 1}, {"total", 2}, {"question", "Q2"}, {"answer", longAnswer(20)}})
                    .isSuccess());
        panel.settle();
        QVERIFY(near(panel.offset(), 0.0));
    }

    void scrollTarget_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("target");
        QTest::newRow("down") << 0.0 << 1.0 << 60.0;
        // A step is 60% of the view height of 100 passed below, so 100 - 60 = 40.
        QTest::newRow("up") << 100.0 << -1.0 << 40.0;
        QTest::newRow("up past the top") << 30.0 << -1.0 << 0.0;
        // 480 + 60 = 540 is cut to the maximum of 500.
        QTest::newRow("down past the bottom") << 480.0 << 1.0 << 500.0;
        QTest::newRow("nothing to scroll") << 0.0 << 1.0 << 60.0;
    }
    void scrollTarget()
    {
        QFETCH(double, offset);
        QFETCH(double, dy);
        QFETCH(double, target);
        QCOMPARE(OverlayContentViewModel::scrollTarget(offset, dy, 100, 0, 500), target);
        // The maximum lies below the minimum here; 10 + 60 = 70 still has to end at 0, so the top
        // wins.
        QCOMPARE(OverlayContentViewModel::scrollTarget(10, 1, 100, 0, -50), 0.0); // shorter than the view
    }

    void unknownMethodsAnswerEmptySuccess()
    {
        Panel panel;
        const MethodResult result = panel.host.invoke(QStringLiteral("zoomIn"), QVariantMap{{"step", 1}});
        QVERIFY(result.isSuccess());
        // Empty may arrive as an invalid variant or as one holding a null pointer; both are
        // accepted.
        QVERIFY(!result.value().isValid() || result.value().metaType() == QMetaType::fromType<std::nullptr_t>());
    }

    void dragOnTheHeaderMovesThePanel()
    {
        Panel panel;
        // Waiting for the start message first fixes the order of the two entries compared below.
        QTRY_COMPARE(panel.host.methods(), QStringList{"overlayReady"});
        panel.content()->startDragging();
        // The extra parentheses keep the macro from splitting the list at its comma.
        QTRY_COMPARE(panel.host.methods(), (QStringList{"overlayReady", "startDragging"}));
    }
};

KESTROVA_GUI_TEST_MAIN(TestOverlayContent)
#include "tst_overlay_content.moc"
