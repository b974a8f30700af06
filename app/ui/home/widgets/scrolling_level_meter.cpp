/*
 * Samples a level on a timer into a history of fixed length and paints it as rounded bars.
 * setLevel() only stores the value; sample() appends it, drops the oldest and asks for a repaint,
 * and paint() has levelMeterBars() compute the geometry afresh. As the count stays at m_bars, each
 * new sample moves the older bars one slot to the left.
 */
#include "ui/home/widgets/scrolling_level_meter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QList<LevelMeterBar> levelMeterBars(const std::deque<double> &levels, qreal width, qreal height, bool centred)
{
    QList<LevelMeterBar> bars;
    if (levels.empty())
        return bars;
    const qreal slot = width / qreal(levels.size());
    // For a width of 240 and 24 levels, a slot is 10, the bar 6.5 and the radius 3, with 1.75 free
    // on each side.
    const qreal barWidth = std::max<qreal>(0.65 * slot, 2);
    const qreal radius = std::min<qreal>(barWidth / 2, 3);
    const qreal base = (centred ? 0.18 : 0.36) * height;
    bars.reserve(qsizetype(levels.size()));
    qsizetype i = 0;
    for (double value : levels) {
        const double v = std::clamp(value, 0.0, 1.0);
        const bool active = v >= ScrollingLevelMeter::kActiveLevel;
        // With a height of 50 and bars standing on the bottom, the base is 18, so level 0.5 gives
        // 18 + 32 * 0.5 = 34 and level 0.05 stays at 18.
        const qreal barHeight = active ? base + (height - base) * v : base;
        const qreal top = centred ? (height - barHeight) / 2 : height - barHeight;
        bars.append({QRectF(qreal(i) * slot + (slot - barWidth) / 2, top, barWidth, barHeight), radius, active});
        ++i;
    }
    return bars;
}

ScrollingLevelMeter::ScrollingLevelMeter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_ticker.setInterval(kSampleMs);
    connect(&m_ticker, &QTimer::timeout, this, &ScrollingLevelMeter::sample);
    resetHistory();
}

void ScrollingLevelMeter::setLevel(double level)
{
    if (qFuzzyCompare(level, m_level))
        return;
    m_level = level;
    emit levelChanged();
}

void ScrollingLevelMeter::setBars(int bars)
{
    // At least one bar keeps the history from becoming empty.
    bars = std::max(bars, 1);
    if (bars == m_bars)
        return;
    m_bars = bars;
    resetHistory();
    update();
    emit barsChanged();
}

void ScrollingLevelMeter::setCentred(bool centred)
{
    if (centred == m_centred)
        return;
    m_centred = centred;
    update();
    emit centredChanged();
}

void ScrollingLevelMeter::resetHistory()
{
    // Filled with zeros, the meter shows a full row of idle bars from the beginning.
    m_history.assign(std::size_t(m_bars), 0.0);
}

void ScrollingLevelMeter::sample()
{
    m_history.push_back(std::clamp(m_level, 0.0, 1.0));
    while (m_history.size() > std::size_t(m_bars))
        m_history.pop_front();
    ++m_samples;
    update();
    emit sampled();
}

void ScrollingLevelMeter::paint(QPainter *painter)
{
    painter->setPen(Qt::NoPen);
    for (const LevelMeterBar &bar : levelMeterBars(m_history, width(), height(), m_centred)) {
        painter->setBrush(bar.active ? m_activeColor : m_idleColor);
        painter->drawRoundedRect(bar.rect, bar.radius, bar.radius);
    }
}

void ScrollingLevelMeter::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicker();
}

// Samples only while shown: the first one comes a full interval after the meter appears.
void ScrollingLevelMeter::updateTicker()
{
    const bool shown = isVisible() && window();
    // Starting a running QTimer again would restart its interval and delay the next sample, hence
    // the isActive() test.
    if (shown && !m_ticker.isActive())
        m_ticker.start();
    else if (!shown)
        m_ticker.stop();
}
