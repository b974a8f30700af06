/*
 * Turns a window's size into layout decisions: its width class, from that the margins and limits
 * of dialogs and sheets, and separately the place of a popover beside its anchor. Each width class
 * comes from AppLayout::forWidth, so the breakpoints stand in one place. The AppLayoutQml methods
 * forward to the same functions, which gives C++ and QML equal answers. Nothing is stored, so an
 * answer holds only for the size passed in.
 */
#include "app_layout.h"


#include <algorithm>
#include <cmath>

QString toString(AppLayoutSize size)
{
    switch (size) {
    case AppLayoutSize::compact:
        return QStringLiteral("AppLayoutSize.compact");
    case AppLayoutSize::medium:
        return QStringLiteral("AppLayoutSize.medium");
    case AppLayoutSize::expanded:
        break;
    }
    return QStringLiteral("AppLayoutSize.expanded");
}

AppLayoutData AppLayout::forWidth(double width)
{
    // A width that is not a number counts as a wide window.
    AppLayoutSize size = AppLayoutSize::expanded;
    // Both bounds are exclusive: 699 is compact, 700 and 979 are medium, 980 is expanded.
    if (width < 700)
        size = AppLayoutSize::compact;
    else if (width < 980)
        size = AppLayoutSize::medium;
    return {size, width};
}

AdaptiveFrameLimits adaptiveDialogLimits(double windowWidth, double windowHeight, double maxWidth,
                                         double maxHeight)
{
    const bool expanded = AppLayout::forWidth(windowWidth).usesExpandedContent();
    AdaptiveFrameLimits limits;
    limits.sideMargin = expanded ? 24 : 16;
    limits.verticalMargin = expanded ? 32 : 16;
    // The floor of 280 wins over the margins: a window 300 wide leaves 300 - 32 = 268, which is
    // raised to 280.
    limits.maxWidth = std::max(280.0, std::min(maxWidth, windowWidth - 2 * limits.sideMargin));
    limits.maxHeight = std::max(280.0, std::min(maxHeight, windowHeight - 2 * limits.verticalMargin));
    limits.floating = true;
    return limits;
}

AdaptiveFrameLimits settingsSheetLimits(double windowWidth, double windowHeight, double maxWidth)
{
    const AppLayoutData layout = AppLayout::forWidth(windowWidth);
    AdaptiveFrameLimits limits;
    // The two margins switch at different widths, so a medium window gets 24 above and below but
    // 16 at the sides.
    limits.verticalMargin = layout.size == AppLayoutSize::compact ? 8 : 24;
    limits.sideMargin = layout.usesExpandedContent() ? 24 : 16;
    // A compact window 600 high gives 584, an expanded one 1000 high gives 720, and one 200 high
    // gives 240, more than the window itself.
    limits.maxHeight = std::clamp(windowHeight - 2 * limits.verticalMargin, 240.0, 720.0);
    limits.floating = layout.usesExpandedContent();
    limits.maxWidth = limits.floating
        ? std::max(0.0, std::min({maxWidth, 640.0, windowWidth - 2 * limits.sideMargin}))
        : windowWidth;
    return limits;
}

int AppLayoutQml::sizeForWidth(double width) const
{
    // The number is read in QML as AppLayoutQml::Size, so both enums must keep the same order.
    return int(AppLayout::forWidth(width).size);
}

bool AppLayoutQml::usesSidebarShell(double width) const
{
    return AppLayout::forWidth(width).usesSidebarShell();
}

bool AppLayoutQml::usesExpandedContent(double width) const
{
    return AppLayout::forWidth(width).usesExpandedContent();
}

double AppLayoutQml::compactContentMaxWidth(double width) const
{
    return AppLayout::forWidth(width).compactContentMaxWidth().value_or(0);
}

AdaptiveFrameLimits AppLayoutQml::dialogLimits(double windowWidth, double windowHeight, double maxWidth,
                                               double maxHeight) const
{
    return adaptiveDialogLimits(windowWidth, windowHeight, maxWidth, maxHeight);
}

AdaptiveFrameLimits AppLayoutQml::sheetLimits(double windowWidth, double windowHeight, double maxWidth) const
{
    return settingsSheetLimits(windowWidth, windowHeight, maxWidth);
}

QPointF anchoredPopoverPosition(const QRectF &anchor, const QSizeF &popover, const QSizeF &overlay)
{
    constexpr double margin = 12;
    constexpr double gap = 8;
    // std::clamp needs its low bound not above its high one, hence the inner max. A popover too
    // wide for the overlay starts at 12 and runs over the right edge.
    const double left = std::clamp(anchor.center().x() - popover.width() / 2, margin,
                                   std::max(margin, overlay.width() - popover.width() - margin));
    const double above = anchor.top() - gap - popover.height();
    const double below = anchor.bottom() + gap;
    double top = 0;
    // If neither side fits, the popover slides into the overlay and may cover the anchor. With an
    // overlay 300 high, an anchor from 140 to 160 and a popover 200 high, above is -68 and below
    // would end at 368; the room is equal, so above is taken and clamped to 12.
    if (above >= margin)
        top = above;
    else if (below + popover.height() <= overlay.height() - margin)
        top = below;
    else
        top = std::clamp(anchor.top() >= overlay.height() - anchor.bottom() ? above : below, margin,
                         std::max(margin, overlay.height() - popover.height() - margin));
    return {left, top};
}
