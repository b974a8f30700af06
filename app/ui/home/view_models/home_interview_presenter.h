#pragma once

#include "utils/command.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppLifecycle;
class CopilotViewModel;
class HomeInterviewController;
class LikelyQuestionsViewModel;

// What the next-interview card, the session settings and the start checks show, read from
// the home controller and its copilot view model; and the few calls those views make on
// them. Every text is decided here so the rules are tested without QML.
class HomeInterviewPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    // Card.
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed FINAL)
    Q_PROPERTY(bool advanced READ advanced NOTIFY changed FINAL)
    Q_PROPERTY(bool answersOnPhone READ answersOnPhone NOTIFY changed FINAL)
    // A phone in the advanced mode starts by scanning the computer's code.
    Q_PROPERTY(bool scansComputer READ scansComputer NOTIFY changed FINAL)
    Q_PROPERTY(QString modeDescription READ modeDescription NOTIFY changed FINAL)
    Q_PROPERTY(int resumeState READ resumeState NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeDetail READ resumeDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool hasJob READ hasJob NOTIFY changed FINAL)
    Q_PROPERTY(QString jobText READ jobText NOTIFY changed FINAL)
    Q_PROPERTY(QString jobDetail READ jobDetail NOTIFY changed FINAL)
    Q_PROPERTY(QString settingsText READ settingsText NOTIFY changed FINAL)
    Q_PROPERTY(QString settingsDetail READ settingsDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool lowPoints READ lowPoints NOTIFY changed FINAL)
    Q_PROPERTY(QString lowPointsText READ lowPointsText NOTIFY changed FINAL)
    Q_PROPERTY(QString lowPointsCompactText READ lowPointsCompactText NOTIFY changed FINAL)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed FINAL)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY changed FINAL)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed FINAL)
    // The copilot's own commands the card retries with: its load, and a page of resumes.
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *listResumes READ listResumesCommand CONSTANT FINAL)
    // Session settings.
    Q_PROPERTY(QString languageValue READ languageValue NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsLoading READ hotwordsLoading NOTIFY changed FINAL)
    Q_PROPERTY(QString hotwordsSubtitle READ hotwordsSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString hotwordsValue READ hotwordsValue NOTIFY changed FINAL)
    Q_PROPERTY(int silenceTimeout READ silenceTimeout NOTIFY changed FINAL)
    Q_PROPERTY(QString soundCheckSubtitle READ soundCheckSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString regionSubtitle READ regionSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString regionValue READ regionValue NOTIFY changed FINAL)
    Q_PROPERTY(bool hasModel READ hasModel NOTIFY changed FINAL)
    Q_PROPERTY(QString modelSubtitle READ modelSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString modelValue READ modelValue NOTIFY changed FINAL)
    Q_PROPERTY(QString instructionValue READ instructionValue NOTIFY changed FINAL)
    Q_PROPERTY(bool knowledgeBase READ knowledgeBase NOTIFY changed FINAL)
    Q_PROPERTY(QString translationValue READ translationValue NOTIFY changed FINAL)
    // Start checks.
    Q_PROPERTY(bool captureAdvanced READ captureAdvanced NOTIFY changed FINAL)
    Q_PROPERTY(bool screenCaptureGranted READ screenCaptureGranted NOTIFY changed FINAL)
    Q_PROPERTY(bool microphoneGranted READ microphoneGranted NOTIFY changed FINAL)
    Q_PROPERTY(bool microphonePresent READ microphonePresent NOTIFY changed FINAL)
    Q_PROPERTY(bool permissionsReady READ permissionsReady NOTIFY changed FINAL)
    Q_PROPERTY(bool systemHeard READ systemHeard NOTIFY changed FINAL)
    Q_PROPERTY(bool microphoneHeard READ microphoneHeard NOTIFY changed FINAL)
    Q_PROPERTY(double systemLevel READ systemLevel NOTIFY changed FINAL)
    Q_PROPERTY(double microphoneLevel READ microphoneLevel NOTIFY changed FINAL)
    Q_PROPERTY(QString nativeAudioError READ nativeAudioError NOTIFY changed FINAL)
    Q_PROPERTY(bool detectionComplete READ detectionComplete NOTIFY changed FINAL)

public:
    enum ResumeState { ResumeLoading, ResumeFailed, ResumeNone, ResumeChosen };
    Q_ENUM(ResumeState)

    // copilot: the controller's session view model; null in tests of the controller alone.
    // lifecycle: permissions are checked again on each return to the front; none in tests.
    HomeInterviewPresenter(HomeInterviewController *controller, CopilotViewModel *copilot,
                           LikelyQuestionsViewModel *questions, AppLifecycle *lifecycle = nullptr,
                           QObject *parent = nullptr);

    bool desktop() const;
    bool advanced() const;
    bool answersOnPhone() const;
    bool scansComputer() const { return !desktop() && advanced(); }
    QString modeDescription() const;
    int resumeState() const;
    QString resumeText() const;
    QString resumeDetail() const;
    bool hasJob() const;
    QString jobText() const;
    QString jobDetail() const;
    QString settingsText() const;
    QString settingsDetail() const;
    bool lowPoints() const;
    QString lowPointsText() const;
    QString lowPointsCompactText() const;
    bool canStart() const;
    bool loadFailed() const;
    bool hasResume() const;
    QString balanceText() const;

    QString languageValue() const;
    bool hotwordsLoading() const;
    QString hotwordsSubtitle() const;
    QString hotwordsValue() const;
    int silenceTimeout() const;
    QString soundCheckSubtitle() const;
    QString regionSubtitle() const;
    QString regionValue() const;
    bool hasModel() const;
    QString modelSubtitle() const;
    QString modelValue() const;
    QString instructionValue() const;
    bool knowledgeBase() const;
    QString translationValue() const;

    bool captureAdvanced() const;
    bool screenCaptureGranted() const;
    bool microphoneGranted() const;
    bool microphonePresent() const;
    bool permissionsReady() const;
    bool systemHeard() const;
    bool microphoneHeard() const;
    double systemLevel() const;
    double microphoneLevel() const;
    QString nativeAudioError() const;
    bool detectionComplete() const;

    // The region's name as the user reads it; none is the main server in Beijing.
    static QString regionDisplayName(const QString &region);

    CommandBase *loadCommand() const;
    CommandBase *listResumesCommand() const;
    Q_INVOKABLE void setKnowledgeBase(bool enabled);
    Q_INVOKABLE void setSilenceTimeout(int milliseconds);
    Q_INVOKABLE void requestCapturePermissions();
    // False when the host did not grant it (the guide then opens the system settings).
    Q_INVOKABLE void requestMicrophone();
    Q_INVOKABLE void checkPermissions();
    // While on (the permission guide is open), a return to the foreground checks again.
    Q_INVOKABLE void setPermissionWatch(bool on) { m_watchPermissions = on; }
    Q_INVOKABLE void startSoundCheck();

signals:
    void changed();
    // The microphone request failed: the privacy settings should open.
    void microphoneSettingsRequested();

private:
    QPointer<HomeInterviewController> m_controller;
    QPointer<CopilotViewModel> m_copilot;
    QPointer<LikelyQuestionsViewModel> m_questions;
    bool m_watchPermissions = false;
};
