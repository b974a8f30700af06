#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>

// One bar of the meter: where it stands and whether its level counts as sound.
struct LevelMeterBar {
    QRectF rect;
    qreal radius = 0;
    bool active = false;
};

// The bars for the levels across a width and height, oldest first.
QList<LevelMeterBar> levelMeterBars(const std::deque<double> &levels, qreal width, qreal height, bool centred);

// A row of bars that scrolls from right to left and shows the recent history of one level
// (0..1). It reads `level` every 110 ms while shown, however often the level changes.
class ScrollingLevelMeter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged FINAL)
    Q_PROPERTY(int bars READ bars WRITE setBars NOTIFY barsChanged FINAL)
    Q_PROPERTY(bool centred READ centred WRITE setCentred NOTIFY centredChanged FINAL)
    Q_PROPERTY(QColor activeColor MEMBER m_activeColor NOTIFY colorsChanged FINAL)
    Q_PROPERTY(QColor idleColor MEMBER m_idleColor NOTIFY colorsChanged FINAL)
    // Samples taken so far; for tests and the accessibility-free debug view.
    Q_PROPERTY(int samples READ samples NOTIFY sampled FINAL)

public:
    static constexpr int kSampleMs = 110;
    static constexpr double kActiveLevel = 0.06;

    explicit ScrollingLevelMeter(QQuickItem *parent = nullptr);

    double level() const { return m_level; }
    void setLevel(double level);
    int bars() const { return m_bars; }
    void setBars(int bars);
    bool centred() const { return m_centred; }
    void setCentred(bool centred);
    int samples() const { return m_samples; }
    const std::deque<double> &history() const { return m_history; }

    // Takes one sample of the level now.
    void sample();
    void paint(QPainter *painter) override;

signals:
    void levelChanged();
    void barsChanged();
    void centredChanged();
    void colorsChanged();
    void sampled();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void resetHistory();
    void updateTicker();

    double m_level = 0;
    int m_bars = 24;
    bool m_centred = false;
    QColor m_activeColor{0x2e, 0x9d, 0x5b};
    QColor m_idleColor{0xdd, 0xdd, 0xdd};
    std::deque<double> m_history;
    QTimer m_ticker;
    int m_samples = 0;
};
