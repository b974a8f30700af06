#pragma once

#include "domain/models/interview/interview_jd_attachment.h"
#include "routing/route_extras.h"
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "ui/jd_analysis/view_models/jd_analysis_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QUrl>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppLifecycle;
class AppRouter;

// The create form's cost line: nothing without a chosen tier; warning-coloured when a paid
// tier costs more than a known balance (which never disables the start button).
struct JdCostLine {
    bool shown = false;
    QString text;
    bool insufficient = false;
    bool operator==(const JdCostLine &) const = default;
};
JdCostLine jdCostLine(std::optional<qint64> tierPoints, std::optional<qint64> balance);

// What the route gives the JD analysis screen besides its view model.
struct JdAnalysisPageOptions {
    JdAnalysisCompactMode compactMode = JdAnalysisCompactMode::dashboard;
    bool picking = false;        // use-for-interview ends the route with the attachment
    bool canOpenCreate = true;   // the compact dashboard's add button pushes the create page
    bool canOpenAttempt = true;  // a compact job row pushes its detail page
    bool hasBack = false;        // the compact app bar's back action
    bool backPopsOnly = false;   // back never goes to "/jd-analysis" (the interview's picker)
};

// One JD analysis page: its view model (made for this navigation, owned here and disposed
// with the page), the route's mode and actions, the shown attempt as report content, and
// polling paused while the app is in the background.
class JdAnalysisPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    Q_PROPERTY(JdAnalysisViewModel *analysis READ analysis CONSTANT FINAL)
    Q_PROPERTY(JdAnalysisReportContent *report READ report CONSTANT FINAL)
    // "dashboard", "create" or "detail".
    Q_PROPERTY(QString compactMode READ compactModeName CONSTANT FINAL)
    Q_PROPERTY(bool picking READ picking CONSTANT FINAL)
    Q_PROPERTY(bool canOpenCreate READ canOpenCreate CONSTANT FINAL)
    Q_PROPERTY(bool canOpenAttempt READ canOpenAttempt CONSTANT FINAL)
    Q_PROPERTY(bool hasBack READ hasBack CONSTANT FINAL)
    // The compact app bar: its title and whether it carries "Use for interview".
    Q_PROPERTY(QString compactTitle READ compactTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool compactAppBarCanUse READ compactAppBarCanUse NOTIFY changed FINAL)
    // The upload pill's file: read and normalised off the UI thread, then attached. A file
    // that is not an image gives imageReadFailed and attaches nothing.
    Q_PROPERTY(CommandBase *pickImage READ pickImageCommand CONSTANT FINAL)
    Q_PROPERTY(bool pickingImage READ pickingImage NOTIFY changed FINAL)
    Q_PROPERTY(bool costLineShown READ costLineShown NOTIFY changed FINAL)
    Q_PROPERTY(QString costLineText READ costLineText NOTIFY changed FINAL)
    Q_PROPERTY(bool costLineInsufficient READ costLineInsufficient NOTIFY changed FINAL)
public:
    JdAnalysisPage(JdAnalysisViewModel *analysis, JdAnalysisPageOptions options, AppLifecycle *lifecycle = nullptr,
                   QObject *parent = nullptr);
    ~JdAnalysisPage() override;

    JdAnalysisViewModel *analysis() const { return m_analysis; }
    JdAnalysisReportContent *report() const { return m_report; }
    const JdAnalysisPageOptions &options() const { return m_options; }
    QString compactModeName() const { return jdAnalysisCompactModeName(m_options.compactMode); }
    bool picking() const { return m_options.picking; }
    bool canOpenCreate() const { return m_options.canOpenCreate; }
    bool canOpenAttempt() const { return m_options.canOpenAttempt; }
    bool hasBack() const { return m_options.hasBack; }
    QString compactTitle() const;
    // Only a finished first-version report: a second-version one has its own action.
    std::optional<InterviewJdAttachment> compactAppBarAttachment() const;
    bool compactAppBarCanUse() const { return compactAppBarAttachment().has_value(); }
    JdCostLine costLine() const;
    bool costLineShown() const { return costLine().shown; }
    QString costLineText() const { return costLine().text; }
    bool costLineInsufficient() const { return costLine().insufficient; }

    // The locations and extras the route's actions push.
    QString createLocation() const;
    QString attemptLocation(qint64 attemptId) const;
    QVariant pushExtra(JdAnalysisCompactMode mode) const;

    QCoro::Task<> pickImage(QUrl file);
    Command1<void, QUrl> *pickImageCommand() const { return m_pickImage; }
    bool pickingImage() const { return m_pickingImage; }

    Q_INVOKABLE void openCreate(AppRouter *router) const;
    Q_INVOKABLE void openAttempt(AppRouter *router, int attemptId) const;
    Q_INVOKABLE void back(AppRouter *router) const;
    Q_INVOKABLE void cancelPick(AppRouter *router) const;
    // Picking: pops with the InterviewJdAttachment; otherwise hands it to the home screen.
    Q_INVOKABLE void useForInterview(AppRouter *router, int attemptId, const QString &title) const;
    Q_INVOKABLE void useCompactAppBarAttachment(AppRouter *router) const;

signals:
    void changed();
    void imageReadFailed(const QString &message);

private:
    void applyLifecycle();

    JdAnalysisViewModel *m_analysis;
    JdAnalysisReportContent *m_report;
    JdAnalysisPageOptions m_options;
    QPointer<AppLifecycle> m_lifecycle;
    Command1<void, QUrl> *m_pickImage;
    bool m_pickingImage = false;
};

Q_DECLARE_METATYPE(InterviewJdAttachment)
