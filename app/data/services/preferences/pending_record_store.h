#pragma once

#include "data/services/preferences/shared_preferences_service.h"
#include "utils/app_exception.h"
#include "utils/completion.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What one kind of pending record needs of the preferences; each kind specialises it next to
// its record type:
//   using Owner = …;                        what one record is kept per (an account scope, …)
//   static Owner ownerOf(const Record &);
//   static const char *const foreignRecord; the Error's message for a record stored under one
//                                           owner's key that names another; null: not compared
//   static QCoro::Task<Result<std::optional<QString>>> fetch(SharedPreferencesService *, Owner);
//   static QCoro::Task<VoidResult> save(SharedPreferencesService *, Owner, std::optional<QString>);
// A kind may also declare
//   static constexpr bool dropsUnreadable = true; a read removes a record that does not decode
//                                           or is foreign, and answers none once it is gone
//   static constexpr bool checksWrites = true;    a write re-reads its own encoding first and
//                                           stores nothing when that fails
// The record type itself has `OrderedJsonObject toJson() const` and a strict
// `static Record fromJson(QByteArrayView)` that throws FormatException.
template <typename Record>
struct PendingRecordKind;

// A record written before a step whose answer may be lost, so the step can be resolved after
// a restart: at most one per owner.
template <typename Record>
class PendingRecordStore {
public:
    using Owner = typename PendingRecordKind<Record>::Owner;

    virtual ~PendingRecordStore() = default;
    // None when nothing is stored; an Error for a record that does not decode or belongs to
    // another owner. Such a record stays stored until it is cleared or replaced (unless the
    // kind drops unreadable records).
    virtual QCoro::Task<Result<std::optional<Record>>> read(Owner owner) = 0;
    // Ok only when the preferences took the record.
    virtual QCoro::Task<Result<void>> write(Record record) = 0;
    virtual QCoro::Task<Result<void>> clear(Owner owner) = 0;

    // Runs the action in its turn: the store's users take turns, one action at a time in the
    // order asked, so a read and the write or clear it decides see no other use in between.
    // Every user of the process shares the container's store, so turns span screens too.
    // The action works on the store only; it runs even when whoever asked is gone.
    template <typename T>
    QCoro::Task<T> inTurn(std::function<QCoro::Task<T>()> action)
    {
        const std::shared_ptr<Completion> previous = std::exchange(m_turnTail, Completion::create());
        // Lets the next turn start on every way out, an exception's too.
        struct Release {
            std::shared_ptr<Completion> mine;
            ~Release() { mine->complete(); }
        } release{m_turnTail};
        co_await *previous;
        QCoro::Task<T> acting = action();
        co_return co_await std::move(acting);
    }

private:
    std::shared_ptr<Completion> m_turnTail = completedTurn();
    static std::shared_ptr<Completion> completedTurn()
    {
        auto done = Completion::create();
        done->complete();
        return done;
    }
};

// The store on the shared preferences, one key per owner.
template <typename Record>
class PreferencesPendingRecordStore : public PendingRecordStore<Record> {
public:
    using Kind = PendingRecordKind<Record>;
    using Owner = typename Kind::Owner;

    explicit PreferencesPendingRecordStore(SharedPreferencesService *preferences) : m_preferences(preferences) {}

    QCoro::Task<Result<std::optional<Record>>> read(Owner owner) override
    {
        using R = Result<std::optional<Record>>;
        const auto fetched = co_await Kind::fetch(m_preferences, owner);
        if (fetched.isError())
            co_return R::error(fetched.errorPtr());
        if (!fetched.value())
            co_return R::ok(std::nullopt);
        R decoded = catchAppException<std::optional<Record>>([&]() -> R {
            Record record = Record::fromJson(fetched.value()->toUtf8());
            if (Kind::foreignRecord && !(Kind::ownerOf(record) == owner))
                throw FormatException(QString::fromLatin1(Kind::foreignRecord));
            return R::ok(std::move(record));
        });
        if constexpr (requires { requires Kind::dropsUnreadable; }) {
            if (decoded.isError()) {
                const auto removed = co_await clear(owner);
                co_return removed.isError() ? R::error(removed.errorPtr()) : R::ok(std::nullopt);
            }
        }
        co_return decoded;
    }

    QCoro::Task<Result<void>> write(Record record) override
    {
        const Owner owner = Kind::ownerOf(record);
        QByteArray encoded = record.toJson().toJson();
        if constexpr (requires { requires Kind::checksWrites; }) {
            const Result<QByteArray> checked = catchAppException<QByteArray>(
                [&]() { return Result<QByteArray>::ok(Record::fromJson(encoded).toJson().toJson()); });
            if (checked.isError())
                co_return Result<void>::error(checked.errorPtr());
            encoded = checked.value();
        }
        const std::optional<QString> text = QString::fromUtf8(encoded);
        co_return co_await Kind::save(m_preferences, owner, text);
    }

    QCoro::Task<Result<void>> clear(Owner owner) override
    {
        const std::optional<QString> none;
        co_return co_await Kind::save(m_preferences, owner, none);
    }

private:
    SharedPreferencesService *m_preferences;
};
