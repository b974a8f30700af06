/*
 * Shows toasts and top cards and controls when each goes away. A toast is a row of ToastModel,
 * removed by key when its time is up; a top card is an object of its own, and a new one closes the
 * current one. Both count their time from a drawn frame, and both are dropped when there is no
 * host. A card passes from attach() to its countdown, then dismiss() asks the view to remove it,
 * and markDone() emits gone, on which the manager deletes it.
 */
#include "notification_manager.h"

#include "clock.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcNotifications, "kestrova.notifications")

namespace {

// Runs `run` on the GUI thread once the window showing `shown` has drawn a frame made after
// this call; at once when there is nothing on screen to wait for (no window, or one not
// exposed). A notice's time counts from there: raised while the window is busy (the first
// page's start-up work on a loaded machine), it would otherwise spend its time unseen.
void whenDrawnOnScreen(QObject *shown, QObject *context, std::function<void()> run)
{
    auto *item = qobject_cast<QQuickItem *>(shown);
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window || !window->isExposed()) {
        run();
        return;
    }
    // Both signals come from the render thread where there is one. The GUI thread waits while
    // the scene is synchronised, so the first frame swapped after a synchronisation that began
    // after this call is the first to show what the page holds now.
    auto *waiter = new QObject(context);
    // The flags are shared because the handlers outlive this call and may run on the render
    // thread. The waiter owns both connections: if the context is destroyed, it goes too and
    // nothing more is run.
    auto synchronised = std::make_shared<std::atomic<bool>>(false);
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    // A direct connection sets the flag during the synchronisation itself; a queued one could set
    // it after the frame had been swapped.
    QObject::connect(window, &QQuickWindow::afterSynchronizing, waiter, [synchronised]() { *synchronised = true; },
                     Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, waiter,
        [synchronised, drawn, waiter = QPointer<QObject>(waiter), run = std::move(run)]() {
            // Further frames may be swapped before the queued call below deletes the waiter;
            // exchange() lets only the first one through.
            if (!*synchronised || drawn->exchange(true))
                return;
            // Queued to the application object, this runs on the GUI thread, where the waiter may
            // be deleted and the card or toast touched.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiter, run]() {
                    if (!waiter)
                        return;
                    // This drops both connections. The queued call holds its own copy of run, so
                    // run stays valid afterwards.
                    delete waiter.data();
                    run();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace

NotificationToneStyle toneStyle(NotificationTone tone)
{
    switch (tone) {
    // Info shares the return after the switch, which also serves a value outside the enum.
    case NotificationTone::info:
        break;
    case NotificationTone::success:
        return {QColor(0xFFE4F3EA), QColor(0xFF0A6E3A), QStringLiteral("check_circle")};
    case NotificationTone::warning:
        return {QColor(0xFFFEF1D6), QColor(0xFFA0470A), QStringLiteral("warning")};
    case NotificationTone::error:
        return {QColor(0xFFFEECEC), QColor(0xFFB91C1C), QStringLiteral("error")};
    }
    return {QColor(0xFFFAEFEB), QColor(0xFFB0512E), QStringLiteral("info")};
}

TopCard::TopCard(int seconds, QString message, QString title, Options options, Clock *clock,
                 QObject *parent)
    : QObject(parent), m_seconds(seconds), m_message(std::move(message)), m_title(std::move(title)),
      m_options(std::move(options)), m_clock(clock)
{
}

QString TopCard::icon() const
{
    return m_options.icon.isEmpty() ? toneStyle(m_options.tone).defaultIcon : m_options.icon;
}

void TopCard::dismiss()
{
    // Before attach() there is no view to ask, and m_dismissing lets the request go out once even
    // if a tap, the timer and close() coincide.
    if (!m_built || m_done || m_dismissing)
        return;
    m_dismissing = true;
    if (m_timer)
        m_timer->stop();
    emit dismissRequested();
}

void TopCard::close()
{
    if (m_closed)
        return;
    // Unlike dismiss(), this is remembered: on a card not yet built, dismiss() does nothing and
    // attach() acts on the flag later.
    m_closed = true;
    dismiss();
}

void TopCard::attach(QQuickItem *view)
{
    if (m_built)
        return;
    // Must be set before built() is emitted, or a handler that calls dismiss() would be ignored.
    m_built = true;
    emit built();
    if (m_closed) {
        // Closed before it was built: it goes right after this frame.
        QPointer<TopCard> self = this;
        QTimer::singleShot(0, this, [self]() {
            if (self)
                self->dismiss();
        });
        return;
    }
    QPointer<TopCard> self = this;
    whenDrawnOnScreen(view, this, [self]() {
        if (self)
            self->startCountdown();
    });
}

void TopCard::startCountdown()
{
    // The card may have been dismissed between attach() and its first frame. Without a clock it
    // has no time limit.
    if (!m_clock || m_done || m_dismissing)
        return;
    m_timer = m_clock->createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &TopCard::dismiss);
    // Widened before multiplying: 3,000,000 seconds in milliseconds would overflow a 32-bit int.
    m_timer->start(qint64(m_seconds) * 1000);
}

void TopCard::tap()
{
    if (m_done)
        return;
    // With an action set, the tap itself does not dismiss the card; that is left to the action or
    // the timer.
    if (m_options.onTap)
        m_options.onTap();
    else
        dismiss();
}

void TopCard::markDone()
{
    if (m_done)
        return;
    // Set before gone() is emitted, so that a handler calling back into the card changes nothing
    // and gone() goes out once.
    m_done = true;
    if (m_timer)
        m_timer->stop();
    emit gone();
}

int ToastModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return item.message;
    case ErrorRole:
        return item.error;
    case KeyRole:
        return item.key;
    }
    return {};
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{MessageRole, "message"}, {ErrorRole, "error"}, {KeyRole, "key"}};
}

quint64 ToastModel::add(const QString &message, bool error)
{
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    // Keys count up and are not reused, so a late removal cannot hit another toast, even after
    // rows have shifted.
    const quint64 key = m_nextKey++;
    m_items.append({key, message, error});
    endInsertRows();
    return key;
}

void ToastModel::remove(quint64 key)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).key == key) {
            beginRemoveRows({}, row, row);
            m_items.removeAt(row);
            endRemoveRows();
            return;
        }
    }
}

void NotificationManager::errorToast(const QString &message)
{
    showErrorToast(message);
}

void NotificationManager::infoToast(const QString &message)
{
    showInfoToast(message);
}

void NotificationManager::topSnackBar(int seconds, const QString &message, const QString &title,
                                      const QVariantMap &options)
{
    TopCard::Options o;
    o.actionLabel = options.value(QStringLiteral("actionLabel")).toString();
    o.icon = options.value(QStringLiteral("icon")).toString();
    const int tone = options.value(QStringLiteral("tone"), 0).toInt();
    // A number outside the enum leaves the default tone of Options in place.
    if (tone >= int(NotificationTone::info) && tone <= int(NotificationTone::error))
        o.tone = NotificationTone(tone);
    const QVariant onTap = options.value(QStringLiteral("onTap"));
    if (onTap.canConvert<QJSValue>()) {
        QJSValue fn = onTap.value<QJSValue>();
        // Anything but a function leaves onTap empty, so a tap then dismisses the card.
        if (fn.isCallable())
            o.onTap = [fn]() mutable { fn.call(); };
    }
    detach(showTopSnackBar(seconds, message, title, std::move(o)), this, "top card");
}

FlashNotificationManager::FlashNotificationManager(Clock *clock, QObject *parent)
    : NotificationManager(parent), m_clock(clock), m_toasts(this)
{
}

void FlashNotificationManager::showErrorToast(const QString &message)
{
    showToast(message, true);
}

void FlashNotificationManager::showInfoToast(const QString &message)
{
    showToast(message, false);
}

void FlashNotificationManager::showToast(const QString &message, bool error)
{
    if (!hasHost()) {
        qCInfo(lcNotifications) << "toast dropped: no toast host to show it in";
        return;
    }
    const quint64 key = m_toasts.add(message, error);
    QPointer<FlashNotificationManager> self = this;
    // The timer starts after the toast's first frame and finds it by key, since its row may have
    // changed by then.
    whenDrawnOnScreen(host(), this, [self, key]() {
        if (!self || !self->m_clock)
            return;
        self->m_clock->singleShot(kToastMs, self, [self, key]() {
            if (self)
                self->m_toasts.remove(key);
        });
    });
}

QCoro::Task<TopCard *> FlashNotificationManager::showTopSnackBar(int seconds, const QString &message,
                                                                 const QString &title, TopCard::Options options)
{
    // Closing only starts the old card's removal; it lives on until its own gone().
    if (m_current)
        m_current->close();

    auto *card = new TopCard(seconds, message, title, std::move(options), m_clock, this);
    m_current = card;
    connect(card, &TopCard::gone, this, [this, card]() {
        // A replaced card usually goes after its successor is set, and must not clear that one.
        if (m_current == card) {
            m_current = nullptr;
            emit currentCardChanged();
        }
        // The card is still inside markDone() here, so it cannot be deleted at once.
        card->deleteLater();
    });
    emit currentCardChanged();

    if (!hasHost()) {
        // Nowhere to show it: it is not shown and no handle is given.
        qCInfo(lcNotifications) << "top card dropped: no toast host to show it in";
        // Runs the handler above directly, which clears m_current and schedules the deletion.
        card->markDone();
        co_return nullptr;
    }
    emit cardRequested(card);
    QPointer<TopCard> guard = card;
    // The view may attach during cardRequested; built() has then already been emitted, and waiting
    // for it would never end.
    if (!card->isBuilt())
        co_await qCoro(card, &TopCard::built);
    // Null if the card was destroyed during the wait, rather than a dangling pointer.
    co_return guard.data();
}
