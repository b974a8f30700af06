#pragma once

#include "data/repositories/resume/resume_import_coordinator.h"
#include "domain/models/resume/resume_import_preview.h"

#include <QAbstractListModel>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcResumeImportScreen)

class Clock;
class ClockTimer;

// What the import screen closes with, read by the screen that opened it.
struct ResumeImportResult {
    enum class Kind { uploaded, rejected };
    Kind kind = Kind::uploaded;
    QString requestId;
    QString resumeId; // uploaded: the imported resume
    int code = 0;     // rejected: the service's business code
    bool operator==(const ResumeImportResult &) const = default;
};
Q_DECLARE_METATYPE(ResumeImportResult)

// One row of the live preview: a section's title, or one entry of the section above it.
struct ResumeImportPreviewRow {
    int section = 0; // the section's place: experience, education, projects, then the others
    int entry = -1;  // -1: the section's title row
    QString title;
    QString heading;
    QString detail;
    bool operator==(const ResumeImportPreviewRow &) const = default;
};

// The preview's sections as rows. A new preview changes only the rows that differ: a new
// entry is an insert, a longer text a dataChanged.
class ResumeImportPreviewListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the import screen's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { IsTitleRole = Qt::UserRole + 1, TitleRole, HeadingRole, DetailRole };
    Q_ENUM(Role)
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const ResumeImportPreviewRow &at(int row) const { return m_rows.at(row); }

    // Rows sorted by (section, entry).
    void show(const QList<ResumeImportPreviewRow> &rows);

signals:
    void countChanged();

private:
    QList<ResumeImportPreviewRow> m_rows;
};

// The import screen's state: one import of the app-wide coordinator, followed from the
// upload to the imported resume, with a simulated reading progress and the live preview.
// The screen leaves by itself (leaveRequested) with the imported resume or a priced
// refusal, each at most once and never from inside a notification of the coordinator.
class AsyncResumeImportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QString requestId READ requestId CONSTANT FINAL)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed FINAL)
    Q_PROPERTY(bool finished READ finished NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(bool completed READ completed NOTIFY changed FINAL)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed FINAL)
    Q_PROPERTY(bool uploadMoving READ uploadMoving NOTIFY changed FINAL)
    Q_PROPERTY(double uploadValue READ uploadValue NOTIFY changed FINAL)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed FINAL)
    Q_PROPERTY(bool uploadDone READ uploadDone NOTIFY changed FINAL)
    Q_PROPERTY(double parseValue READ parseProgress NOTIFY changed FINAL)
    Q_PROPERTY(QString parseText READ parseText NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsLine READ pointsLine NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed FINAL)
    Q_PROPERTY(QString previewName READ previewName NOTIFY changed FINAL)
    Q_PROPERTY(QString previewContact READ previewContact NOTIFY changed FINAL)
    Q_PROPERTY(ResumeImportPreviewListModel *previewRows READ previewRows CONSTANT FINAL)
public:
    // The coordinator's client phase for QML, with "none" while the import is unknown.
    enum class Phase { none, preparing, uploading, submitting, queued, processing, loadingResult, completed, failed };
    Q_ENUM(Phase)

    static constexpr qint64 kTickMs = 250;

    // The coordinator lives as long as the container; the clock drives the ticker.
    AsyncResumeImportViewModel(ResumeImportCoordinator *coordinator, QString requestId, Clock *clock,
                               QObject *parent = nullptr);
    ~AsyncResumeImportViewModel() override;

    QString requestId() const { return m_requestId; }
    Phase phase() const;
    QString statusTitle() const;
    QString statusLine() const;
    bool finished() const;
    bool failed() const { return phase() == Phase::failed; }
    bool completed() const { return phase() == Phase::completed; }
    bool showsProgress() const;
    bool uploadMoving() const;
    double uploadValue() const;
    QString uploadText() const;
    bool uploadDone() const;
    double parseProgress() const { return m_parseProgress; }
    QString parseText() const;
    QString pointsLine() const;
    bool hasPreview() const { return m_preview.has_value(); }
    QString previewName() const;
    QString previewContact() const;
    ResumeImportPreviewListModel *previewRows() { return &m_previewRows; }
    bool tickerRunning() const;

    // The back button: leaves without a result; the import carries on.
    Q_INVOKABLE void leave();


signals:
    void changed();
    // Leave the screen: pop with the result when something can be popped, else go to the
    // materials tab (the result is then lost). A ResumeImportResult, or null: the user left.
    void leaveRequested(const QVariant &result);

private:
    QCoro::Task<> _activationCheck();
    void _onCoordinatorChanged();
    void _refreshPreview(const std::optional<ResumeImportSession> &session);
    void _showPreview(std::optional<Resume> preview);
    void _leaveWith(const ResumeImportResult &result);
    void _synchronizeParseProgress(const std::optional<ResumeImportSession> &session);
    void _synchronizeFakeProgress(const std::optional<ResumeImportSession> &session);
    void _tick();
    // Runs after the current notification has been handled, while the screen lives.
    void _afterFrame(std::function<void()> action);

    QPointer<ResumeImportCoordinator> m_coordinator;
    QString m_requestId;
    ClockTimer *m_ticker;
    std::optional<ResumeImportSession> m_session;

    bool m_resultDelivered = false;
    bool m_failureAcknowledged = false;
    double m_parseProgress = 0;
    std::optional<qint64> m_lastPreviewGeneration;
    // Reads on from where it stopped as the preview text grows.
    ResumeImportPreviewReader m_reader;
    std::optional<Resume> m_preview;
    ResumeImportPreviewListModel m_previewRows;
    bool m_leaving = false;
};
