#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;

enum class NotificationTone { info, success, warning, error };

struct NotificationToneStyle {
    QColor circle;
    QColor icon;
    QString defaultIcon; // name of the icon in the kit's icon set
};

NotificationToneStyle toneStyle(NotificationTone tone);

// One top card: what it shows and where it is in its life. The card view attaches itself
// when it is built and reports when it has gone; the manager and callers ask it to go.
class TopCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notification manager")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString message READ message CONSTANT FINAL)
    Q_PROPERTY(QString icon READ icon CONSTANT FINAL)
    Q_PROPERTY(QColor circleColor READ circleColor CONSTANT FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor CONSTANT FINAL)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT FINAL)
    Q_PROPERTY(bool hasAction READ hasAction CONSTANT FINAL)
    Q_PROPERTY(int seconds READ seconds CONSTANT FINAL)
public:
    struct Options {
        QString actionLabel;
        QString icon;
        std::function<void()> onTap;
        NotificationTone tone = NotificationTone::info;
    };

    TopCard(int seconds, QString message, QString title, Options options, Clock *clock,
            QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString icon() const;
    QColor circleColor() const { return toneStyle(m_options.tone).circle; }
    QColor iconColor() const { return toneStyle(m_options.tone).icon; }
    // The action shows only with a tap handler.
    QString actionLabel() const { return hasAction() ? m_options.actionLabel : QString(); }
    bool hasAction() const { return bool(m_options.onTap) && !m_options.actionLabel.isEmpty(); }
    int seconds() const { return m_seconds; }
    NotificationTone tone() const { return m_options.tone; }

    bool isBuilt() const { return m_built; }
    bool isClosed() const { return m_closed; }
    bool isDone() const { return m_done; }
    bool isShowing() const { return m_built && !m_done && !m_dismissing; }

    // The handle's operation: the card goes now.
    Q_INVOKABLE void dismiss();
    // Only the first call counts; a card not yet built goes right after it is built.
    void close();

    // Called by the card view, once built. Its time counts from the first frame that draws
    // the view (at once without a window on screen to wait for).
    Q_INVOKABLE void attach(QQuickItem *view = nullptr);
    Q_INVOKABLE void tap();
    Q_INVOKABLE void markDone();

signals:
    void built();
    void dismissRequested();
    void gone();

private:
    void startCountdown();

    int m_seconds;
    QString m_message;
    QString m_title;
    Options m_options;
    QPointer<Clock> m_clock;
    ClockTimer *m_timer = nullptr;
    bool m_built = false;
    bool m_closed = false;
    bool m_done = false;
    bool m_dismissing = false;
};

// Toasts shown now, newest last; each goes by itself three seconds after it was first drawn.
class ToastModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the notification manager")
public:
    enum Role { MessageRole = Qt::UserRole + 1, ErrorRole, KeyRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    quint64 add(const QString &message, bool error);
    void remove(quint64 key);
    QString messageAt(int row) const { return m_items.at(row).message; }
    bool isErrorAt(int row) const { return m_items.at(row).error; }

private:
    struct Item {
        quint64 key;
        QString message;
        bool error;
    };
    QList<Item> m_items;
    quint64 m_nextKey = 1;
};

// How screens and services tell the user about results and failures. Toasts and cards show
// in the toast host above every page, which registers itself when it is created; while no
// host is registered (before the first frame, in the floating panel) nothing is shown.
class NotificationManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the service container")
public:
    using QObject::QObject;

    virtual void showErrorToast(const QString &message) = 0;
    virtual void showInfoToast(const QString &message) = 0;
    // Completes with the card once it has been built; with nullptr when there is no host.
    virtual QCoro::Task<TopCard *> showTopSnackBar(int seconds, const QString &message, const QString &title,
                                                   TopCard::Options options) = 0;

    // QML: options may hold actionLabel, icon, onTap (a function) and tone (0..3).
    Q_INVOKABLE void errorToast(const QString &message);
    Q_INVOKABLE void infoToast(const QString &message);
    Q_INVOKABLE void topSnackBar(int seconds, const QString &message, const QString &title,
                                 const QVariantMap &options = {});

    // Called by the toast host; a host that is destroyed is forgotten.
    Q_INVOKABLE void registerHost(QObject *host) { m_host = host; }
    bool hasHost() const { return !m_host.isNull(); }

protected:
    QObject *host() const { return m_host; }

private:
    QPointer<QObject> m_host;
};

// Toasts in a host above every page, and one top card at a time.
class FlashNotificationManager : public NotificationManager {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the service container")
    Q_PROPERTY(ToastModel *toasts READ toasts CONSTANT FINAL)
    Q_PROPERTY(TopCard *currentCard READ currentCard NOTIFY currentCardChanged FINAL)
public:
    explicit FlashNotificationManager(Clock *clock, QObject *parent = nullptr);

    void showErrorToast(const QString &message) override;
    void showInfoToast(const QString &message) override;
    QCoro::Task<TopCard *> showTopSnackBar(int seconds, const QString &message, const QString &title,
                                           TopCard::Options options) override;

    ToastModel *toasts() { return &m_toasts; }
    TopCard *currentCard() const { return m_current; }

    static constexpr int kToastMs = 3000;

signals:
    void currentCardChanged();
    // A card to show; the view that shows it attaches it once built.
    void cardRequested(TopCard *card);

private:
    void showToast(const QString &message, bool error);

    QPointer<Clock> m_clock;
    ToastModel m_toasts;
    QPointer<TopCard> m_current;
};
