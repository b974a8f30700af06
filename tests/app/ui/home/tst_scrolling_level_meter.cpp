#include "kestrova_qml_module.h"
#include "ui/home/widgets/scrolling_level_meter.h"

#include <QTest>

// The bars of the sound checks' level meter: geometry, clamping and the history length.
class TstScrollingLevelMeter : public QObject {
    Q_OBJECT
private slots:
    void bars_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("active");
        // height 20, one bar of the whole width: base 7.2 from the bottom, 3.6 centred.
        QTest::newRow("silence") << 0.0 << false << 12.8 << 7.2 << false;
        QTest::newRow("just under active") << 0.0599 << false << 12.8 << 7.2 << false;
        QTest::newRow("active at 0.06") << 0.06 << false << 12.032 << 7.968 << true;
        QTest::newRow("full") << 1.0 << false << 0.0 << 20.0 << true;
        QTest::newRow("above 1 is 1") << 7.5 << false << 0.0 << 20.0 << true;
        QTest::newRow("below 0 is 0") << -3.0 << false << 12.8 << 7.2 << false;
        QTest::newRow("centred half") << 0.5 << true << 4.1 << 11.8 << true;
    }
    void bars()
    {
        QFETCH(double, level);
        QFETCH(bool, centred);
        QFETCH(double, top);
        QFETCH(double, height);
        QFETCH(bool, active);
        const QList<LevelMeterBar> bars = levelMeterBars({level}, 10, 20, centred);
        QCOMPARE(bars.size(), 1);
        QVERIFY(qAbs(bars.first().rect.top() - top) < 1e-6);
        QVERIFY(qAbs(bars.first().rect.height() - height) < 1e-6);
        QCOMPARE(bars.first().active, active);
    }

    void narrowMeterKeepsBarsTwoWide()
    {
        const std::deque<double> levels(28, 0.0);
        const QList<LevelMeterBar> bars = levelMeterBars(levels, 28, 56, true);
        QCOMPARE(bars.size(), 28);
        for (const LevelMeterBar &bar : bars) {
            QCOMPARE(bar.rect.width(), 2.0);
            QCOMPARE(bar.radius, 1.0);
        }
        // Wide slots: 0.65 of the slot, corners at most 3.
        const QList<LevelMeterBar> wide = levelMeterBars(std::deque<double>(4, 0.0), 400, 22, false);
        QCOMPARE(wide.first().rect.width(), 65.0);
        QCOMPARE(wide.first().radius, 3.0);
        QCOMPARE(wide[1].rect.left(), 100 + 17.5);
        QVERIFY(levelMeterBars({}, 100, 20, false).isEmpty());
    }

    // Idle bars before the first sample; then samples scroll in from the right and the
    // history never grows past the bar count.
    void historyScrolls()
    {
        ScrollingLevelMeter meter;
        meter.setBars(3);
        QCOMPARE(meter.history(), (std::deque<double>{0, 0, 0}));
        meter.setLevel(0.5);
        meter.sample();
        meter.setLevel(2.0);
        meter.sample();
        QCOMPARE(meter.history(), (std::deque<double>{0, 0.5, 1.0}));
        meter.setLevel(0.25);
        meter.sample();
        meter.sample();
        QCOMPARE(meter.history(), (std::deque<double>{1.0, 0.25, 0.25}));
        QCOMPARE(meter.samples(), 4);
    }
};

QTEST_MAIN(TstScrollingLevelMeter)
#include "tst_scrolling_level_meter.moc"
