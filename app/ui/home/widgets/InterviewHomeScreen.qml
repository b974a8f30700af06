pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The page of "/": where the next live interview is prepared and started. Two columns on
// expanded windows (the card and the likely questions beside it), one centred column below.
Rectangle {
    id: root
    objectName: "interviewHomeScreen"
    required property InterviewHomeScreenModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    readonly property HomeInterviewPresenter presenter: root.viewModel.presenter
    readonly property HomeInterviewStartFlow startFlow: root.viewModel.startFlow
    // The application's home relay, when this build has one; the card shows it when the
    // answers go to the phone.
    readonly property PcRelayViewModel homeRelayViewModel: root.viewModel.homeRelay ? root.viewModel.homeRelay.viewModel : null
    readonly property bool expanded: AppLayout.usesExpandedContent(root.Window.width > 0 ? root.Window.width : width)
    readonly property bool sidebarShell: AppLayout.usesSidebarShell(root.Window.width > 0 ? root.Window.width : width)
    readonly property real padding: root.expanded ? (width >= 900 ? 48 : 32) : 20
    readonly property real contentWidth: root.expanded ? Math.max(0, Math.min(1120, width - 2 * root.padding))
                                                       : Math.min(560, width - 2 * root.padding)
    readonly property real columnGap: root.contentWidth >= 860 ? 48 : 28
    readonly property real cardWidth: root.expanded ? (root.contentWidth - root.columnGap) * 4 / 7 : root.contentWidth
    readonly property bool shortPage: height < 700
    function openJobPicker() {
        const selector = root.viewModel.newJdSelector()
        if (!selector)
            return
        const dialog = jobPickerComponent.createObject(root, { viewModel: selector }) as InterviewJdSelectorDialog
        if (!dialog)
            return
        dialog.selected.connect((attemptId, title) => root.viewModel.selectJob(attemptId, title))
        dialog.createRequested.connect(() => root.viewModel.pickJobFromAnalysis())
        dialog.open()
    }

    color: "#faf8f4"
    Component.onCompleted: root.viewModel.setRouter(root.router)

    // Write my answer on wide windows: a dialog that owns its view model.
    Connections {
        target: root.viewModel
        function onWriteMyAnswerRequested(viewModel: WriteMyAnswerViewModel) {
            (writeMyAnswerHost.createObject(root, { viewModel: viewModel }) as WriteMyAnswerDialog).open()
        }
    }
    Component {
        id: writeMyAnswerHost
        WriteMyAnswerDialog {
            id: writeDialog
            parent: Overlay.overlay
            router: root.router
            // The dialog goes before its view model, so no binding reads a deleted one.
            onClosed: {
                var viewModel = writeDialog.viewModel
                writeDialog.destroy()
                root.viewModel.releaseWriteMyAnswer(viewModel)
            }
        }
    }

    Connections {
        target: root.viewModel
        function onPermissionGuideRequested() { permissionGuide.open() }
        function onSoundCheckRequested(forStart: bool) {
            soundCheck.forStart = forStart
            soundCheck.open()
        }
        function onLanguagePickerRequested() {
            languagePicker.answersFlow = true
            languagePicker.open()
        }
        function onRatingPromptRequested() { ratingDialogs.open() }
        function onMicrophoneSettingsRequested() { microphoneSettings.open() }
        function onPhoneSoundCheckRequested(check: PhoneSoundCheck) {
            if (!phoneSoundCheckComponent.createObject(root, { check: check }))
                root.viewModel.finishSoundCheck(-1)
        }
    }

    Flickable {
        id: scroller
        objectName: "homeScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + content.y + (root.expanded ? (root.shortPage ? 20 : 40) : 40)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: root.expanded ? root.padding : (scroller.width - root.contentWidth) / 2
            y: root.expanded ? (root.shortPage ? 24 : 44) : 12
            width: root.contentWidth
            spacing: 0

            Item {
                objectName: "homeHeader"
                width: parent.width
                height: Math.max(title.implicitHeight, balancePill.visible ? balancePill.height : 0)
                // Phones scan a computer's or a written test's code from here.
                AbstractButton {
                    id: headerScan
                    objectName: "headerScan"
                    visible: !root.sidebarShell && !root.presenter.desktop
                    anchors.right: balancePill.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 36
                    implicitHeight: 36
                    text: qsTr("Scan")
                    Accessible.name: text
                    AppToolTip { text: headerScan.text }
                    background: Rectangle { radius: 18; color: "white"; border.width: 1; border.color: AppTheme.border }
                    AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "qr_code_scanner"; color: AppTheme.ink }
                    onClicked: root.viewModel.scanFromHeader()
                    Accessible.onPressAction: root.viewModel.scanFromHeader()
                }
                Text {
                    id: title
                    objectName: "homeTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Next interview")
                    font: AppTheme.font(root.expanded && root.width >= 900 ? 30 : 28, 700)
                    color: AppTheme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                AbstractButton {
                    id: balancePill
                    objectName: "balancePill"
                    visible: !root.sidebarShell
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: pillRow.implicitWidth + 24
                    implicitHeight: 36
                    text: root.presenter.balanceText
                    Accessible.name: root.presenter.balanceText
                    background: Rectangle { radius: 18; color: "white"; border.width: 1; border.color: AppTheme.border }
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 4
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "bolt"; color: AppTheme.accent }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: root.presenter.balanceText; font: AppTheme.font(14, 600); color: AppTheme.ink }
                    }
                    onClicked: root.viewModel.buyPoints.trigger("home_balance")
                    Accessible.onPressAction: root.viewModel.buyPoints.trigger("home_balance")
                }
            }

            // The maker's notice; an update banner takes its place while shown, so the page
            // never stacks two banners.
            Item { width: 1; height: 16; visible: notice.visible }
            Rectangle {
                id: notice
                objectName: "homeNotice"
                visible: root.viewModel.home.noticeText !== "" && !updateBanner.wanted
                width: parent.width
                height: visible ? noticeRow.implicitHeight + 24 : 0
                radius: 12
                color: "white"
                border.width: 1
                border.color: AppTheme.border
                Rectangle { width: 4; height: parent.height - 16; x: 8; y: 8; radius: 2; color: AppTheme.accent }
                Row {
                    id: noticeRow
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    spacing: 10
                    AppIcon { width: 20; height: 20; name: "sparkle"; color: AppTheme.accent }
                    Text {
                        objectName: "homeNoticeText"
                        width: parent.width - 30
                        text: root.viewModel.home.noticeText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: AppTheme.font(14)
                        color: AppTheme.ink
                    }
                }
            }
            // An optional update, until dismissed on this page.
            Item { width: 1; height: notice.visible ? 12 : 16; visible: updateBanner.wanted }
            // Qt 6.4 will not load an inline component of a Bound file into a Loader: the
            // banner loads from its own file.
            Loader {
                id: updateBanner
                readonly property bool wanted: root.viewModel.updateBannerShown && root.viewModel.updateBanner !== null
                function follow(): void {
                    if (updateBanner.wanted)
                        updateBanner.setSource("../../core/update/DesktopUpdateBanner.qml", {
                            model: root.viewModel.updateBanner,
                            laterEnabled: true
                        })
                    else
                        updateBanner.source = ""
                }
                width: parent.width
                onWantedChanged: updateBanner.follow()
                Component.onCompleted: updateBanner.follow()
            }
            Connections {
                target: updateBanner.item as DesktopUpdateBanner
                function onLater() { root.viewModel.dismissUpdateBanner() }
            }

            Item { width: 1; height: root.expanded ? (root.shortPage ? 16 : 24) : 20 }

            Row {
                width: parent.width
                spacing: root.expanded ? root.columnGap : 0

                NextInterviewCard {
                    id: card
                    width: root.cardWidth
                    presenter: root.presenter
                    interview: root.viewModel.interview
                    compact: !root.expanded || root.cardWidth < 440
                    starting: root.startFlow.starting
                    errorText: root.startFlow.startErrorText
                    relaySection: root.relayCard
                    onChangeResume: {
                        root.viewModel.interview.trackAction("resume_change_clicked", {})
                        resumePicker.open()
                    }
                    onImportResume: {
                        root.viewModel.interview.trackAction("resume_import_clicked", {})
                        root.router.push("/resumes")
                    }
                    onChangeJob: {
                        root.viewModel.interview.trackAction("job_change_clicked", {})
                        root.openJobPicker()
                    }
                    onAddJob: {
                        root.viewModel.interview.trackAction("job_change_clicked", {})
                        root.openJobPicker()
                    }
                    onAdjustSettings: {
                        root.viewModel.interview.trackAction("settings_opened", {})
                        settingsDialog.open()
                    }
                    onStartInterview: root.startFlow.start.trigger()
                    onScanComputer: root.viewModel.scanComputer()
                    onDesktopAppMissing: root.viewModel.showDesktopAppMissing()
                    onBuyPoints: root.viewModel.buyPoints.trigger("home_low_points")
                    onOpenMockInterview: root.router.push(root.viewModel.mockInterviewLocation())
                }

                // Answers on the phone: how to relay to it instead of the likely questions.
                RelayConnectStepsPanel {
                    visible: root.expanded && root.presenter.answersOnPhone
                    y: 12
                    width: root.contentWidth - root.cardWidth - root.columnGap
                    maskedPhone: root.viewModel.interview.maskedPhone
                    iPhoneLink: root.viewModel.iPhoneAppUrl
                    androidLink: root.viewModel.androidAppUrl
                }

                LikelyQuestionsPanel {
                    objectName: "likelyBeside"
                    visible: root.expanded && !root.presenter.answersOnPhone
                    y: 12
                    width: root.contentWidth - root.cardWidth - root.columnGap
                    besideCard: true
                    viewModel: root.viewModel.questions
                    onImportResume: root.router.push("/resumes")
                    savedAnswers: root.viewModel.savedAnswers
                    onWriteAnswer: (topicIndex, text) => root.viewModel.writeMyAnswer(topicIndex, text, root.expanded)
                    onAddJob: root.viewModel.pickJobFromAnalysis()
                    onOpenQuestion: (topicIndex, text) => root.viewModel.openLikelyQuestion(topicIndex, root.expanded)
                    onOpenFullAnalysis: root.viewModel.openFullAnalysis(root.expanded)
                    onAnalyzeResume: root.viewModel.analyzeResume()
                }
            }

            Item { width: 1; height: 32; visible: !root.expanded && !root.presenter.answersOnPhone }

            LikelyQuestionsPanel {
                objectName: "likelyBelow"
                visible: !root.expanded && !root.presenter.answersOnPhone
                width: parent.width
                viewModel: root.viewModel.questions
                onImportResume: root.router.push("/resumes")
                savedAnswers: root.viewModel.savedAnswers
                onWriteAnswer: (topicIndex, text) => root.viewModel.writeMyAnswer(topicIndex, text, root.expanded)
                onAddJob: root.viewModel.pickJobFromAnalysis()
                onOpenQuestion: (topicIndex, text) => root.viewModel.openLikelyQuestion(topicIndex, root.expanded)
                onOpenFullAnalysis: root.viewModel.openFullAnalysis(root.expanded)
                onAnalyzeResume: root.viewModel.analyzeResume()
            }
        }
    }

    // Loaded from its file: Qt 6.4 will not load a Bound file's inline component.
    Loader {
        id: relayLoader
        function follow(): void {
            if (root.homeRelayViewModel)
                relayLoader.setSource("../../relay/widgets/HomeRelayCardSection.qml", { viewModel: root.homeRelayViewModel })
            else
                relayLoader.source = ""
        }
        Component.onCompleted: relayLoader.follow()
    }
    onHomeRelayViewModelChanged: relayLoader.follow()
    readonly property HomeRelayCardSection relayCard: relayLoader.item as HomeRelayCardSection
    Binding {
        target: root.relayCard
        property: "width"
        value: card.width - 2 * card.insets
        when: root.relayCard !== null
    }
    Binding {
        target: root.relayCard
        property: "startRunning"
        value: root.viewModel.startHomeRelay.running
        when: root.relayCard !== null
    }
    Connections {
        target: root.relayCard
        function onStartRequested() { root.viewModel.startHomeRelay.trigger() }
    }

    SessionSettingsDialog {
        id: settingsDialog
        parent: Overlay.overlay
        presenter: root.presenter
        interview: root.viewModel.interview
        // A phone relaying from a computer has no sound of its own to check.
        showSoundCheck: root.presenter.desktop || !root.presenter.advanced
        onLanguagePickerRequested: languagePicker.open()
        onHotwordsRequested: hotwords.present()
        onEdgeNodesRequested: edgePicker.open()
        onModelPickerRequested: tierPicker.open()
        onInstructionsRequested: instructionsPicker.open()
        onTranslationPickerRequested: translationPicker.open()
        onSoundCheckRequested: root.startFlow.soundCheckFromSettings()
    }

    // The interview settings pickers of the live screens, over the home's copilot view model.
    InterviewSettingsPickers {
        id: pickers
        viewModel: root.viewModel.copilot
    }
    InterviewLanguagePickerDialog {
        id: languagePicker
        // Opened by the start flow after the service refused the language.
        property bool answersFlow: false
        parent: Overlay.overlay
        pickers: pickers
        onClosed: {
            if (languagePicker.answersFlow) {
                languagePicker.answersFlow = false
                root.viewModel.finishLanguagePicker()
            }
        }
    }
    InterviewLanguagePickerDialog {
        id: translationPicker
        parent: Overlay.overlay
        pickers: pickers
        translationMode: true
    }
    InterviewModelTierPickerDialog {
        id: tierPicker
        parent: Overlay.overlay
        pickers: pickers
    }
    EdgeNodePickerDialog {
        id: edgePicker
        parent: Overlay.overlay
        pickers: pickers
    }
    AnswerInstructionsPicker {
        id: instructionsPicker
        host: Overlay.overlay
        pickers: pickers
        onMessage: (text, isError) => root.viewModel.showMessage(text, isError)
    }
    Component {
        id: jobPickerComponent
        InterviewJdSelectorDialog {
            id: jobDialog
            parent: Overlay.overlay
            onClosed: jobDialog.destroy()
        }
    }
    InterviewResumePickerDialog {
        id: resumePicker
        parent: Overlay.overlay
        pickers: pickers
        onChosen: resumeId => root.viewModel.interview.selectResumeById(resumeId)
    }
    HotwordSettings {
        id: hotwords
        host: Overlay.overlay
        pickers: pickers
        onMessage: (text, isError) => root.viewModel.showMessage(text, isError)
    }

    PermissionGuideDialog {
        id: permissionGuide
        parent: Overlay.overlay
        presenter: root.presenter
        onAnswered: continued => root.viewModel.finishPermissionGuide(continued)
    }

    DesktopSoundCheckDialog {
        id: soundCheck
        parent: Overlay.overlay
        presenter: root.presenter
        advanced: root.presenter.advanced
        onAnswered: outcome => root.viewModel.finishSoundCheck(outcome)
    }

    Component {
        id: phoneSoundCheckComponent
        PhoneSoundCheckPage {
            id: phoneSoundCheck
            Component.onCompleted: phoneSoundCheck.open()
            // The page goes before its check, which the answer releases.
            onFinished: outcome => {
                phoneSoundCheck.destroy()
                root.viewModel.finishSoundCheck(outcome)
            }
        }
    }

    MicrophoneSettingsDialog {
        id: microphoneSettings
        parent: Overlay.overlay
        onOpenSettingsRequested: root.viewModel.finishMicrophoneSettings(true)
        onClosed: root.viewModel.finishMicrophoneSettings(false)
    }

    RatingDialogs {
        id: ratingDialogs
        onRated: (rating, text, withText) => root.viewModel.sendRating(rating, text, withText)
    }
}
