#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

// Width classes of the window: compact (bottom bar), medium and expanded (sidebar).
enum class AppLayoutSize { compact, medium, expanded };

QString toString(AppLayoutSize size);

struct AppLayoutData {
    AppLayoutSize size = AppLayoutSize::expanded;
    double width = 0;

    bool usesSidebarShell() const { return size != AppLayoutSize::compact; }
    bool usesExpandedContent() const { return size == AppLayoutSize::expanded; }
    std::optional<double> compactContentMaxWidth() const
    {
        return size == AppLayoutSize::medium ? std::optional<double>(720.0) : std::nullopt;
    }
    bool operator==(const AppLayoutData &) const = default;
};

namespace AppLayout {
AppLayoutData forWidth(double width);
}

// Runs the expanded presenter (as a rule a dialog) on expanded windows and the compact one
// (a sheet or a full-screen page) otherwise, and returns its result.
template <typename Presenter>
auto presentAdaptive(double windowWidth, Presenter compact, Presenter expanded) -> decltype(compact())
{
    if (AppLayout::forWidth(windowWidth).usesExpandedContent())
        co_return co_await expanded();
    co_return co_await compact();
}

// Frame limits of the shared dialog and settings sheet for one window size.
struct AdaptiveFrameLimits {
    Q_GADGET
    QML_VALUE_TYPE(adaptiveFrameLimits)
    Q_PROPERTY(double sideMargin MEMBER sideMargin FINAL)
    Q_PROPERTY(double verticalMargin MEMBER verticalMargin FINAL)
    Q_PROPERTY(double maxWidth MEMBER maxWidth FINAL)
    Q_PROPERTY(double maxHeight MEMBER maxHeight FINAL)
    Q_PROPERTY(bool floating MEMBER floating FINAL)
public:
    double sideMargin = 0;
    double verticalMargin = 0;
    double maxWidth = 0;
    double maxHeight = 0;
    bool floating = false; // sheet only: centred card instead of a bottom sheet
};

// Space between a frame's edge and its content, as a typed value for QML.
struct AppInsets {
    Q_GADGET
    QML_VALUE_TYPE(appInsets)
    Q_PROPERTY(double left MEMBER left FINAL)
    Q_PROPERTY(double top MEMBER top FINAL)
    Q_PROPERTY(double right MEMBER right FINAL)
    Q_PROPERTY(double bottom MEMBER bottom FINAL)
public:
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

AdaptiveFrameLimits adaptiveDialogLimits(double windowWidth, double windowHeight, double maxWidth,
                                         double maxHeight);
AdaptiveFrameLimits settingsSheetLimits(double windowWidth, double windowHeight, double maxWidth);

// Where a popover of the given size stands beside its anchor in an overlay: above the anchor
// when it fits there, else below, else on the roomier side; 12 inside the overlay's edges.
QPointF anchoredPopoverPosition(const QRectF &anchor, const QSizeF &popover, const QSizeF &overlay);

// QML face of the layout rules; screens pass their window width.
class AppLayoutQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppLayout)
    QML_SINGLETON
public:
    enum Size { Compact, Medium, Expanded };
    Q_ENUM(Size)

    using QObject::QObject;

    Q_INVOKABLE int sizeForWidth(double width) const;
    Q_INVOKABLE bool usesSidebarShell(double width) const;
    Q_INVOKABLE bool usesExpandedContent(double width) const;
    // 0 when the width class has no limit.
    Q_INVOKABLE double compactContentMaxWidth(double width) const;
    Q_INVOKABLE AdaptiveFrameLimits dialogLimits(double windowWidth, double windowHeight, double maxWidth,
                                                 double maxHeight) const;
    Q_INVOKABLE AdaptiveFrameLimits sheetLimits(double windowWidth, double windowHeight, double maxWidth) const;
    Q_INVOKABLE QPointF anchoredPopoverPosition(const QRectF &anchor, const QSizeF &popover, const QSizeF &overlay) const
    {
        return ::anchoredPopoverPosition(anchor, popover, overlay);
    }
    Q_INVOKABLE AppInsets insets(double left, double top, double right, double bottom) const
    {
        return {left, top, right, bottom};
    }
    // The padding of width-limited page content (ConstrainedContent) unless a page gives its own.
    Q_INVOKABLE AppInsets contentPadding() const { return {28, 24, 28, 32}; }
};
