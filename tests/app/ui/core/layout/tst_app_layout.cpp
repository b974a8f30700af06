/*
 * Checks the layout rules as plain functions, without opening a window: a width gives a size
 * class, and window sizes give the limits of dialogs, sheets and popovers. Each test takes its
 * rows from the _data function of the same name, and the rows sit on or near the points where a
 * rule changes. The expected numbers are written out, so changing a margin, a minimum or a limit
 * means working out the affected rows again.
 */
#include "test_environment.h"
#include "ui/core/layout/app_layout.h"

#include <cmath>
#include <limits>

class TestAppLayout : public QObject {
    Q_OBJECT
private slots:
    void widthClasses_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<AppLayoutSize>("size");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<double>("contentMax"); // 0: none
        // The lower limits belong to the wider class: 700 is already medium and 980 already
        // expanded. The sidebar begins at 700, while the 720 content limit holds for medium only.
        QTest::newRow("699.9") << 699.9 << AppLayoutSize::compact << false << 0.0;
        QTest::newRow("700") << 700.0 << AppLayoutSize::medium << true << 720.0;
        QTest::newRow("979.9") << 979.9 << AppLayoutSize::medium << true << 720.0;
        QTest::newRow("980") << 980.0 << AppLayoutSize::expanded << true << 0.0;
        // NaN makes every less-than test false, so it cannot be caught by an upper limit; the row
        // fixes expanded as the result.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << AppLayoutSize::expanded
                                      << true << 0.0;
    }
    void widthClasses()
    {
        QFETCH(double, width);
        QFETCH(AppLayoutSize, size);
        QFETCH(bool, sidebar);
        QFETCH(double, contentMax);
        const AppLayoutData data = AppLayout::forWidth(width);
        QCOMPARE(int(data.size), int(size));
        QCOMPARE(data.usesSidebarShell(), sidebar);
        QCOMPARE(data.usesExpandedContent(), size == AppLayoutSize::expanded);
        // An absent limit is turned into 0 to match the table, where 0 means none.
        QCOMPARE(data.compactContentMaxWidth().value_or(0.0), contentMax);
        // The QML face answers the same.
        AppLayoutQml qml;
        // Both faces get the same width, so a rule changed in only one of them fails here.
        QCOMPARE(qml.sizeForWidth(width), int(size));
        QCOMPARE(qml.compactContentMaxWidth(width), contentMax);
        QCOMPARE(toString(size).startsWith(QLatin1String("AppLayoutSize.")), true);
    }

    void adaptivePresentation_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("branch");
        QTest::newRow("compact") << 500.0 << "sheet";
        QTest::newRow("medium takes the compact branch") << 800.0 << "sheet";
        QTest::newRow("expanded") << 1200.0 << "dialog";
    }
    void adaptivePresentation()
    {
        QFETCH(double, width);
        QFETCH(QString, branch);
        using Presenter = std::function<QCoro::Task<QString>()>;
        // Each presenter finishes at once with its own name, so the result tells which one was
        // run. The lambdas capture nothing, so their coroutines do not depend on captured state.
        const Presenter sheet = []() -> QCoro::Task<QString> { co_return QStringLiteral("sheet"); };
        const Presenter dialog = []() -> QCoro::Task<QString> { co_return QStringLiteral("dialog"); };
        // waitFor() runs the task to its end, which lets an ordinary test slot check a coroutine.
        QCOMPARE(QCoro::waitFor(presentAdaptive(width, sheet, dialog)), branch);
    }

    void dialogLimits_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Compact: 16 all round. Expanded: 24 at the sides, 32 above and below.
        QTest::newRow("compact 500 high") << QSizeF(400, 500) << 560.0 << 760.0 << 368.0 << 468.0;
        // 300 less 32 would be 268, so the minimum of 280 takes over. The width is still 400 less
        // 32, or 368.
        QTest::newRow("compact 300 high keeps 280") << QSizeF(400, 300) << 560.0 << 760.0 << 368.0 << 280.0;
        QTest::newRow("narrow keeps 280 wide") << QSizeF(300, 900) << 560.0 << 760.0 << 280.0 << 760.0;
        // 1440 less 48 and 900 less 64 leave 1392 by 836, more than the requested 560 by 760, so
        // the requested size wins.
        QTest::newRow("expanded capped by max") << QSizeF(1440, 900) << 560.0 << 760.0 << 560.0 << 760.0;
        QTest::newRow("expanded short window") << QSizeF(1200, 700) << 920.0 << 820.0 << 920.0 << 636.0;
        // At 800 by 600 the margin of 16 gives 768 by 568. With the expanded margins it would be
        // 752 by 536.
        QTest::newRow("medium uses compact margins") << QSizeF(800, 600) << 920.0 << 760.0 << 768.0 << 568.0;
    }
    void dialogLimits()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, maxWidth);
        QFETCH(double, maxHeight);
        QFETCH(double, width);
        QFETCH(double, height);
        const AdaptiveFrameLimits limits = adaptiveDialogLimits(window.width(), window.height(), maxWidth, maxHeight);
        QCOMPARE(limits.maxWidth, width);
        QCOMPARE(limits.maxHeight, height);
    }

    void sheetLimits_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("floating");
        QTest::newRow("expanded 1000 high") << QSizeF(1200, 1000) << 640.0 << 720.0 << true;
        // The height does not shrink with the window below 240, even though the window here is
        // only 200 high.
        QTest::newRow("expanded 200 high") << QSizeF(1200, 200) << 640.0 << 240.0 << true;
        // 980 is the first expanded width, so the sheet floats at the requested 640 instead of
        // filling the window.
        QTest::newRow("expanded just wide enough") << QSizeF(980, 600) << 640.0 << 552.0 << true;
        QTest::newRow("compact bottom sheet") << QSizeF(400, 600) << 400.0 << 584.0 << false;
        QTest::newRow("compact 1000 high") << QSizeF(400, 1000) << 400.0 << 720.0 << false;
        // Medium keeps the full 800 width and does not float, like compact, but its height is 552
        // where compact gets 584 in a window equally high.
        QTest::newRow("medium bottom sheet") << QSizeF(800, 600) << 800.0 << 552.0 << false;
    }
    void sheetLimits()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, floating);
        // The 640 is the width asked for; the table shows it applied only to the floating sheets.
        const AdaptiveFrameLimits limits = settingsSheetLimits(window.width(), window.height(), 640);
        QCOMPARE(limits.maxWidth, width);
        QCOMPARE(limits.maxHeight, height);
        QCOMPARE(limits.floating, floating);
    }

    // A 400 by 300 popover beside a link, in a 1000 by 700 window unless the row says otherwise.
    void anchoredPopover_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("overlay");
        QTest::addColumn<QPointF>("expected");
        const QSizeF window(1000, 700);
        // Centred on the link: its middle is at 400, less half of 400 gives x 200. Above it with a
        // gap of 8, y is 600 - 300 - 8 = 292.
        QTest::newRow("link near the bottom: above it") << QRectF(300, 600, 200, 20) << window << QPointF(200, 292);
        // 320 - 300 - 8 = 12, exactly the margin kept to the window edge, so above is still
        // chosen.
        QTest::newRow("just fits above") << QRectF(300, 320, 200, 20) << window << QPointF(200, 12);
        QTest::newRow("link near the top: below it") << QRectF(300, 100, 200, 20) << window << QPointF(200, 128);
        // Neither side has room for 300. Below would start at 178, so it is pushed up to 400 - 300
        // - 12 = 88 and covers the link.
        QTest::newRow("too short, more room below") << QRectF(300, 150, 200, 20) << QSizeF(1000, 400) << QPointF(200, 88);
        QTest::newRow("too short, more room above") << QRectF(300, 250, 200, 20) << QSizeF(1000, 400) << QPointF(200, 12);
        QTest::newRow("left edge keeps 12") << QRectF(0, 600, 40, 20) << window << QPointF(12, 292);
        // Centring would give x 780; the right margin limits it to 1000 - 400 - 12 = 588.
        QTest::newRow("right edge keeps 12") << QRectF(960, 600, 40, 20) << window << QPointF(588, 292);
        // A 400 wide popover cannot keep both margins in a 300 wide window. The left one wins, so
        // x is 12 and not negative.
        QTest::newRow("narrower than the popover") << QRectF(100, 600, 40, 20) << QSizeF(300, 700) << QPointF(12, 292);
    }
    void anchoredPopover()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, overlay);
        QFETCH(QPointF, expected);
        QCOMPARE(anchoredPopoverPosition(anchor, QSizeF(400, 300), overlay), expected);
    }
};

KESTROVA_TEST_MAIN(TestAppLayout)
#include "tst_app_layout.moc"
