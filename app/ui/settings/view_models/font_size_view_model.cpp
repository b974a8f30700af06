/*
 * Holds a font scale as a draft while the page is open. Setting it only signals the change;
 * confirming hands it to the settings provider, waits for that to finish, then asks the page to
 * close.
 */
#include "font_size_view_model.h"

#include "config/app_settings_provider.h"
#include "utils/detach.h"

#include <QPointer>

#include <cmath>

FontSizeViewModel::FontSizeViewModel(AppSettingsProvider *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_tempFontScale(settings ? settings->fontScale() : 1.0)
{
}

void FontSizeViewModel::setTempFontScale(double scale)
{
    // NaN never equals itself, so the comparison alone would let it through.
    if (!std::isfinite(scale) || scale == m_tempFontScale)
        return;
    m_tempFontScale = scale; // nothing is stored until confirmed
    emit changed();
}

int FontSizeViewModel::position() const
{
    // Rounds because tenths are inexact in binary: 1.3 gives step 5, while a stored 2.0 gives 12
    // and is held at 7.
    const long step = std::lround((m_tempFontScale - kMinScale) / kStep);
    return int(std::clamp<long>(step, 0, kPositions - 1));
}

QString FontSizeViewModel::scaleText() const
{
    return QString::number(m_tempFontScale, 'f', 1) + QLatin1Char('x');
}

void FontSizeViewModel::confirm()
{
    detach(_confirm(), this, "font scale");
}

QCoro::Task<> FontSizeViewModel::_confirm()
{
    QPointer<FontSizeViewModel> self = this;
    if (m_settings)
        co_await m_settings->setFontScale(m_tempFontScale);
    if (self)
        emit closeRequested();
}
