/*
 * Turns the state of the home controller, the copilot view model and the likely-questions view
 * model into the strings, flags and numbers that QML binds to. Nothing is cached: a getter reads
 * its sources again on each call, and the constructor funnels their change signals into the single
 * changed signal, which refreshes the bindings. The sources are held in QPointer and may be null,
 * so getters test them and fall back to a neutral value. In the other direction, the invokable
 * calls pass a setting to the copilot or detach one of its permission and sound-check tasks.
 */
#include "ui/home/view_models/home_interview_presenter.h"

#include "domain/models/interview/interview_billing.h"
#include "platform/app_lifecycle.h"
#include "ui/core/utils/formatters.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/likely_questions_view_model.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "utils/detach.h"


HomeInterviewPresenter::HomeInterviewPresenter(HomeInterviewController *controller, CopilotViewModel *copilot,
                                               LikelyQuestionsViewModel *questions, AppLifecycle *lifecycle,
                                               QObject *parent)
    : QObject(parent), m_controller(controller), m_copilot(copilot), m_questions(questions)
{
    if (controller)
        connect(controller, &HomeInterviewController::changed, this, &HomeInterviewPresenter::changed);
    // The guard is needed for more than the connection itself: the two command lines below call
    // into the copilot.
    if (copilot) {
        connect(copilot, &CopilotViewModel::stateChanged, this, &HomeInterviewPresenter::changed);
        // loadFailed reads the load command's own failure flag, so the command's signal is
        // forwarded beside stateChanged.
        connect(copilot->loadCommand(), &CommandBase::changed, this, &HomeInterviewPresenter::changed);
        connect(copilot->listResumesCommand(), &CommandBase::changed, this, &HomeInterviewPresenter::changed);
    }
    if (questions)
        connect(questions, &LikelyQuestionsViewModel::changed, this, &HomeInterviewPresenter::changed);
    if (lifecycle) {
        // Permissions can be changed in the system settings while the app is in the background, so
        // the return to the front is the moment to look again. Passing this as the context drops
        // the connection with the presenter, which keeps the captured pointer from outliving it.
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
            if (m_watchPermissions && state == Qt::ApplicationActive)
                checkPermissions();
        });
    }
}

bool HomeInterviewPresenter::desktop() const { return m_controller && m_controller->isDesktop(); }

bool HomeInterviewPresenter::advanced() const
{
    return m_controller && m_controller->mode() == HomeInterviewMode::advanced;
}

bool HomeInterviewPresenter::answersOnPhone() const
{
    // The order matters: desktop() is true only with a live controller, and the last operand
    // dereferences m_controller without testing it.
    return desktop() && advanced() && m_controller->answerSurface() == DesktopAnswerSurface::phone;
}

QString HomeInterviewPresenter::modeDescription() const
{
    // Without a controller desktop() and advanced() are both false, so the text falls through to
    // the phone beside another device.
    if (desktop()) {
        if (!advanced())
            return tr("The interview runs on another device. This computer only listens through the microphone "
                      "and finds the questions in the conversation.");
        if (answersOnPhone())
            return tr("The interview runs on this computer (Tencent Meeting, Feishu, Zoom). The computer takes the "
                      "interviewer's voice and yours apart and relays them to your phone; read the answers there.");
        return tr("The interview runs on this computer (Tencent Meeting, Feishu, Zoom). It listens to the "
                  "interviewer and you apart and shows the answers here; headphones are recommended.");
    }
    if (!advanced())
        return tr("The interview runs on another device. Keep this phone beside it to listen through the "
                  "microphone and find the questions; that device must play aloud, without headphones.");
    return tr("The interview runs on a computer. Kestrova there takes the interviewer's voice and yours apart "
              "and relays them to this phone; read the answers here.");
}

// The tests run in order of priority. For example, with no resume chosen, three listed and a
// failed reload, the failure test is skipped because the list is not empty, the loading test
// because the load failed, and the result is ResumeNone.
int HomeInterviewPresenter::resumeState() const
{
    if (!m_copilot)
        return ResumeLoading;
    // A chosen resume wins over the state of the list, so a list that fails to load does not hide
    // the choice. One with an empty title does not count here, while hasResume tests only that a
    // resume is set.
    const auto &resume = m_copilot->sessionSettings().resume;
    if (resume && !resume->title.isEmpty())
        return ResumeChosen;
    // A failure is reported only when there are no earlier rows left to offer.
    if (m_copilot->resumesLoadFailed() && m_copilot->resumes().isEmpty())
        return ResumeFailed;
    if (!m_copilot->resumesLoaded() && !m_copilot->resumesLoadFailed())
        return ResumeLoading;
    return ResumeNone;
}

QString HomeInterviewPresenter::resumeText() const
{
    switch (resumeState()) {
    case ResumeLoading:
        return tr("Reading resumes");
    case ResumeFailed:
        return tr("Resumes could not be read");
    case ResumeNone:
        return tr("No resume yet");
    default:
        // Only ResumeChosen gets here, and resumeState returns it only with a copilot and a resume
        // set, so neither is tested again. A new state needs its own case above, or it would be
        // read as a chosen resume.
        return m_copilot->sessionSettings().resume->title;
    }
}

QString HomeInterviewPresenter::resumeDetail() const
{
    switch (resumeState()) {
    case ResumeFailed:
        return tr("Check the network and try again");
    case ResumeNone:
        return tr("You can start without a resume; the answers will be more general");
    case ResumeChosen: {
        const QString id = m_copilot->sessionSettings().resume->id;
        // The date is taken from the listed entry with the same id. If the resume is not in the
        // list, or its date is invalid, the detail stays empty.
        for (const Thread &listed : m_copilot->resumes()) {
            if (listed.id == id && listed.updatedAt.isValid()) {
                // The conversion to local time comes before the date is cut out, since the day can
                // differ: 20:00 UTC on 2 March is already 3 March at UTC+8 and reads "Updated
                // 3/3".
                const QDate date = listed.updatedAt.toLocalTime().date();
                return tr("Updated %1/%2").arg(date.month()).arg(date.day());
            }
        }
        return {};
    }
    default:
        return {};
    }
}

bool HomeInterviewPresenter::hasJob() const
{
    // jobText dereferences the attachment on the strength of this test, so it has to cover both
    // the copilot and the optional.
    return m_copilot && m_copilot->sessionSettings().jdAttachment.has_value();
}

QString HomeInterviewPresenter::jobText() const
{
    return hasJob() ? m_copilot->sessionSettings().jdAttachment->title : tr("No job");
}

QString HomeInterviewPresenter::jobDetail() const
{
    if (!hasJob())
        return tr("Paste the job description and the answers fit the job better");
    return m_questions && m_questions->jobRunning() ? tr("Analyzing the job requirements") : QString();
}

QString HomeInterviewPresenter::settingsText() const
{
    if (!m_copilot)
        return tr("Reading languages");
    QStringList parts;
    // The language part is present even before the catalog is read; the tier and the translation
    // are added only when set. Joining a list avoids stray separators: with no tier the text is
    // the language, one dot and the translation.
    parts << (m_copilot->interviewLanguageCatalog() ? m_copilot->interviewSpeechLanguageLabel() : tr("Reading languages"));
    if (const auto &tier = m_copilot->sessionSettings().modelTier)
        parts << tier->label;
    if (const auto &target = m_copilot->sessionSettings().translateToCode) {
        const QString label = m_copilot->interviewTranslationLabel();
        // The raw language code stands in when no label is found for it.
        parts << tr("Translate to %1").arg(label.isEmpty() ? *target : label);
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString HomeInterviewPresenter::settingsDetail() const
{
    if (!m_copilot)
        return {};
    // An unset region becomes an empty string, which regionDisplayName reads as Beijing.
    const QString region = m_copilot->sessionSettings().selectedEdgeRegion.value_or(QString());
    return tr("Processing region: %1 \u00b7 %2 points/min")
        .arg(regionDisplayName(region))
        .arg(m_copilot->currentInterviewPointsPerMinute());
}

// With no controller nothing is known about the balance, so no warning is raised.
bool HomeInterviewPresenter::lowPoints() const { return m_controller && !m_controller->hasEnoughPoints(); }

QString HomeInterviewPresenter::lowPointsText() const
{
    // The text quotes the balance, which is known only once the profile is there.
    if (!m_controller || !m_controller->profile())
        return {};
    return tr("Not enough points: an interview needs at least %1 points to start; you have %2.")
        .arg(formatPoints(m_controller->requiredStartPoints()), formatPoints(m_controller->profile()->point));
}

QString HomeInterviewPresenter::lowPointsCompactText() const
{
    if (!m_controller || !m_controller->profile())
        return {};
    return tr("Not enough points: at least %1 to start, you have %2.")
        .arg(formatPoints(m_controller->requiredStartPoints()), formatPoints(m_controller->profile()->point));
}

bool HomeInterviewPresenter::canStart() const
{
    // hasModel() also proves that the copilot is there, so it must stay first. Points are not part
    // of this answer; lowPoints reports them separately.
    return hasModel() && m_copilot->canStartWithInterviewLanguages();
}

bool HomeInterviewPresenter::loadFailed() const { return m_copilot && m_copilot->loadCommand()->failed(); }

bool HomeInterviewPresenter::hasResume() const
{
    return m_copilot && m_copilot->sessionSettings().resume.has_value();
}

QString HomeInterviewPresenter::balanceText() const
{
    // A balance not yet read is shown as unknown, not as zero.
    if (!m_controller || !m_controller->profile())
        return unknownPointsAmount(PointsUnit::Short);
    return pointsAmount(m_controller->profile()->point, PointsUnit::Short);
}

QString HomeInterviewPresenter::languageValue() const
{
    return m_copilot && m_copilot->interviewLanguageCatalog() ? m_copilot->interviewSpeechLanguageLabel() : QString();
}

bool HomeInterviewPresenter::hotwordsLoading() const { return m_copilot && m_copilot->hotwordsLoading(); }

QString HomeInterviewPresenter::hotwordsSubtitle() const
{
    if (!m_copilot)
        return {};
    // Loading and failure are tested before the count, so terms from an earlier load are not
    // presented as the current result.
    if (m_copilot->hotwordsLoading())
        return tr("Loading professional terms");
    if (!m_copilot->hotwordsError().isEmpty())
        return tr("Failed to load professional terms");
    const qsizetype count = m_copilot->interviewHotwords().size();
    // The count passed to tr fills %n and selects the plural form in the translation; tr takes an
    // int, hence the cast.
    if (count > 0)
        return tr("%n professional term(s)", nullptr, int(count));
    return tr("No professional terms yet; company names and technical terms may be misheard");
}

QString HomeInterviewPresenter::hotwordsValue() const
{
    if (!m_copilot || m_copilot->hotwordsLoading() || !m_copilot->interviewHotwords().isEmpty())
        return {};
    return tr("From resume and job");
}

// In milliseconds, like the value setSilenceTimeout takes; 800 is shown only while there is no
// copilot.
int HomeInterviewPresenter::silenceTimeout() const { return m_copilot ? m_copilot->silenceTimeout() : 800; }

QString HomeInterviewPresenter::soundCheckSubtitle() const
{
    return advanced() ? tr("Hear whether the interviewer's voice and yours come through")
                      : tr("Hear whether the microphone picks up sound");
}

QString HomeInterviewPresenter::regionSubtitle() const
{
    const bool translation = m_copilot && m_copilot->interviewRateIncludesTranslation();
    // The first argument selects the overseas rate. Both rates are quoted whichever region is
    // selected, and translation raises the same question for both, so the flag is shared.
    return tr("Beijing %1 points per minute, overseas %2")
        .arg(PointCosts::interviewPointsPerMinute(false, translation))
        .arg(PointCosts::interviewPointsPerMinute(true, translation));
}

QString HomeInterviewPresenter::regionValue() const
{
    if (!m_copilot)
        return {};
    // Availability is tested first, so a selected region that cannot be used is not shown by name.
    if (!m_copilot->isSelectedInterviewEdgeNodeAvailable())
        return tr("Unavailable");
    return regionDisplayName(m_copilot->sessionSettings().selectedEdgeRegion.value_or(QString()));
}

// modelSubtitle, modelValue and canStart dereference the copilot after this test alone.
bool HomeInterviewPresenter::hasModel() const { return m_copilot && m_copilot->sessionSettings().modelTier; }

QString HomeInterviewPresenter::modelSubtitle() const
{
    if (hasModel()) {
        const auto &tier = m_copilot->sessionSettings().modelTier;
        return tier->description.isEmpty() ? tier->label : tier->description;
    }
    // Without a tier, the load command's failure separates a read that ended badly from one still
    // under way.
    return loadFailed() ? tr("Not read; tap here to try again") : tr("Reading");
}

QString HomeInterviewPresenter::modelValue() const
{
    return hasModel() ? m_copilot->sessionSettings().modelTier->shortLabel : QString();
}

QString HomeInterviewPresenter::instructionValue() const
{
    if (!m_copilot || !m_copilot->sessionSettings().currentInterviewAnswerInstruction)
        return tr("Default");
    return m_copilot->sessionSettings().currentInterviewAnswerInstruction->name();
}

bool HomeInterviewPresenter::knowledgeBase() const { return m_copilot && m_copilot->knowledgeBaseEnabled(); }

QString HomeInterviewPresenter::translationValue() const
{
    if (!m_copilot || !m_copilot->sessionSettings().translateToCode)
        return tr("Off");
    // Same fallback as in settingsText: an empty label gives way to the code.
    const QString label = m_copilot->interviewTranslationLabel();
    return tr("Translate to %1").arg(label.isEmpty() ? *m_copilot->sessionSettings().translateToCode : label);
}

bool HomeInterviewPresenter::captureAdvanced() const
{
    return m_copilot && m_copilot->captureMode() == CopilotViewModel::CaptureMode::advanced;
}

bool HomeInterviewPresenter::screenCaptureGranted() const { return m_copilot && m_copilot->nativeScreenCaptureGranted(); }
bool HomeInterviewPresenter::microphoneGranted() const { return m_copilot && m_copilot->nativeMicrophoneGranted(); }
// Unlike its neighbours this is true without a copilot, so an unknown state is not shown as a
// missing device.
bool HomeInterviewPresenter::microphonePresent() const { return !m_copilot || m_copilot->nativeMicrophoneDevicePresent(); }
bool HomeInterviewPresenter::permissionsReady() const { return m_copilot && m_copilot->nativeAudioPermissionsReady(); }
bool HomeInterviewPresenter::systemHeard() const { return m_copilot && m_copilot->nativeSystemAudioHeard(); }
bool HomeInterviewPresenter::microphoneHeard() const { return m_copilot && m_copilot->nativeMicrophoneHeard(); }
double HomeInterviewPresenter::systemLevel() const { return m_copilot ? m_copilot->nativeSystemAudioLevel() : 0; }
double HomeInterviewPresenter::microphoneLevel() const { return m_copilot ? m_copilot->nativeMicrophoneLevel() : 0; }
QString HomeInterviewPresenter::nativeAudioError() const { return m_copilot ? m_copilot->nativeAudioError() : QString(); }
bool HomeInterviewPresenter::detectionComplete() const { return m_copilot && m_copilot->nativeAudioDetectionComplete(); }

QString HomeInterviewPresenter::regionDisplayName(const QString &region)
{
    return region.isEmpty() ? tr("Beijing") : region;
}

CommandBase *HomeInterviewPresenter::loadCommand() const
{
    // The property is CONSTANT, so QML does not watch for another pointer; m_copilot is
    // accordingly set only in the constructor.
    return m_copilot ? m_copilot->loadCommand() : nullptr;
}

CommandBase *HomeInterviewPresenter::listResumesCommand() const
{
    return m_copilot ? m_copilot->listResumesCommand() : nullptr;
}

void HomeInterviewPresenter::setKnowledgeBase(bool enabled)
{
    if (m_copilot)
        m_copilot->setInterviewKnowledgeBaseEnabled(enabled);
}

void HomeInterviewPresenter::setSilenceTimeout(int milliseconds)
{
    if (m_copilot)
        m_copilot->setInterviewSilenceTimeout(milliseconds);
}

void HomeInterviewPresenter::requestCapturePermissions()
{
    if (m_copilot)
        detach(m_copilot->requestNativeAudioPermissions(), m_copilot.data(), "capture permissions");
}

void HomeInterviewPresenter::requestMicrophone()
{
    if (!m_copilot)
        return;
    detach(m_copilot->requestNativeMicrophonePermission(), this, "microphone permission",
           [this](Result<void> result) {
               // Only an error result leads to the privacy settings; a successful request emits
               // nothing here.
               if (result.isError())
                   emit microphoneSettingsRequested();
           });
}

// Called from QML and, while the permission watch is on, from the lifecycle handler in the
// constructor.
void HomeInterviewPresenter::checkPermissions()
{
    if (m_copilot)
        detach(m_copilot->checkNativeAudioPermissions(), m_copilot.data(), "capture permissions check");
}

void HomeInterviewPresenter::startSoundCheck()
{
    if (m_copilot)
        detach(m_copilot->startNativeAudioCheck(), m_copilot.data(), "sound check");
}
