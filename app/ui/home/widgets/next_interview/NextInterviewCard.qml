import QtQuick
import QtQuick.Controls
import Kestrova

// The central card of the home: the interview mode, where the answers show, the materials
// of the next interview and the control that starts it. It keeps nothing of its own.
AppCard {
    id: root
    objectName: "nextInterviewCard"
    required property HomeInterviewPresenter presenter
    required property HomeInterviewController interview
    property bool compact: false
    property bool starting: false
    property string errorText: ""
    // The home relay's view, shown instead of the rows when the answers go to the phone.
    property Item relaySection: null
    property bool hasMockInterview: true
    signal changeResume()
    signal importResume()
    signal changeJob()
    signal addJob()
    signal adjustSettings()
    signal startInterview()
    // A phone in the advanced mode scans the computer's code instead.
    signal scanComputer()
    signal desktopAppMissing()
    signal buyPoints()
    signal openMockInterview()

    readonly property bool relayShown: root.presenter.answersOnPhone && root.relaySection !== null
    insets: root.compact ? 16 : 24

    Column {
        width: parent.width
        spacing: root.compact ? 12 : 16

        Row {
            id: modeSwitch
            objectName: "modeSwitch"
            width: parent.width
            spacing: 6
            ChoiceSegment {
                objectName: "modeAdvanced"
                width: (modeSwitch.width - modeSwitch.spacing) / 2
                label: qsTr("Advanced mode")
                iconName: root.presenter.desktop ? "computer" : "devices"
                current: root.interview.mode === 0
                onPicked: root.interview.selectMode(0)
            }
            ChoiceSegment {
                objectName: "modeAutomatic"
                width: (modeSwitch.width - modeSwitch.spacing) / 2
                label: qsTr("Automatic mode")
                iconName: "mic"
                current: root.interview.mode === 1
                onPicked: root.interview.selectMode(1)
            }
        }

        Row {
            objectName: "surfacePicker"
            visible: root.presenter.desktop && root.presenter.advanced
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Answers on")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
            ChoiceSegment {
                objectName: "surfaceComputer"
                pill: true
                label: qsTr("This computer")
                current: root.interview.answerSurface === 0
                onPicked: root.interview.selectAnswerSurface(0)
            }
            ChoiceSegment {
                objectName: "surfacePhone"
                pill: true
                label: qsTr("My phone (relayed)")
                current: root.interview.answerSurface === 1
                onPicked: root.interview.selectAnswerSurface(1)
            }
        }

        Text {
            objectName: "modeDescription"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.presenter.modeDescription
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            lineHeight: 1.3
            color: AppTheme.secondaryText
        }

        AbstractButton {
            objectName: "desktopAppMissing"
            visible: !root.presenter.desktop && root.presenter.advanced
            implicitWidth: missingRow.implicitWidth + 4
            implicitHeight: missingRow.implicitHeight + 4
            text: missingText.text
            Accessible.name: missingText.text
            background: null
            Row {
                id: missingRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "download"; color: AppTheme.accent }
                Text {
                    id: missingText
                    text: qsTr("Kestrova not installed on the computer yet?")
                    font: AppTheme.font(13, 600)
                    color: AppTheme.accent
                }
            }
            onClicked: root.desktopAppMissing()
            Accessible.onPressAction: root.desktopAppMissing()
        }

        Rectangle { width: parent.width; height: 1; color: AppTheme.border }

        Item {
            id: relayHolder
            objectName: "relayHolder"
            visible: root.relayShown
            width: parent.width
            // An item handed in from outside: Qt 6.4 cannot prove its implicitHeight is not
            // shadowed, so qmllint cannot type-check this binding.
            height: visible && root.relaySection ? root.relaySection.implicitHeight : 0 // qmllint disable compiler
            data: root.relaySection ? [root.relaySection] : []
        }

        Column {
            id: materialRows
            objectName: "materialRows"
            visible: !root.relayShown
            width: parent.width
            spacing: 0
            readonly property real labelWidth: Math.max(root.compact ? 52 : 60, resumeRow.labelNeed, jobRow.labelNeed,
                                                        settingsRow.labelNeed)
            MaterialRow {
                id: resumeRow
                objectName: "resumeRow"
                width: parent.width
                compact: root.compact
                labelWidth: materialRows.labelWidth
                label: qsTr("Resume")
                text: root.presenter.resumeText
                detail: root.presenter.resumeDetail
                placeholder: root.presenter.resumeState === HomeInterviewPresenter.ResumeLoading
                             || root.presenter.resumeState === HomeInterviewPresenter.ResumeNone
                action: root.presenter.resumeState === HomeInterviewPresenter.ResumeFailed ? qsTr("Retry")
                      : root.presenter.resumeState === HomeInterviewPresenter.ResumeNone ? qsTr("Import")
                      : root.presenter.resumeState === HomeInterviewPresenter.ResumeChosen ? qsTr("Change") : ""
                onActionClicked: {
                    if (root.presenter.resumeState === HomeInterviewPresenter.ResumeFailed)
                        root.presenter.listResumes.trigger(1)
                    else if (root.presenter.resumeState === HomeInterviewPresenter.ResumeNone)
                        root.importResume()
                    else
                        root.changeResume()
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
            MaterialRow {
                id: jobRow
                objectName: "jobRow"
                width: parent.width
                compact: root.compact
                labelWidth: materialRows.labelWidth
                label: qsTr("Job")
                text: root.presenter.jobText
                detail: root.presenter.jobDetail
                placeholder: !root.presenter.hasJob
                action: root.presenter.hasJob ? qsTr("Change") : qsTr("Add")
                onActionClicked: root.presenter.hasJob ? root.changeJob() : root.addJob()
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
            MaterialRow {
                id: settingsRow
                objectName: "settingsRow"
                width: parent.width
                compact: root.compact
                labelWidth: materialRows.labelWidth
                label: qsTr("Settings")
                text: root.presenter.settingsText
                detail: root.presenter.settingsDetail
                action: qsTr("Adjust")
                onActionClicked: root.adjustSettings()
            }
        }

        Column {
            objectName: "lowPointsArea"
            visible: !root.relayShown && root.presenter.lowPoints
            width: parent.width
            spacing: 12
            Rectangle {
                width: parent.width
                height: noticeText.implicitHeight + 24
                radius: 10
                color: Qt.rgba(AppTheme.danger.r, AppTheme.danger.g, AppTheme.danger.b, 0.08)
                AppIcon { x: 12; y: 12; width: 18; height: 18; name: "error"; color: AppTheme.danger }
                Text {
                    id: noticeText
                    objectName: "lowPointsNotice"
                    x: 38
                    y: 12
                    width: parent.width - 50
                    wrapMode: Text.Wrap
                    text: root.compact ? root.presenter.lowPointsCompactText : root.presenter.lowPointsText
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.ink
                }
            }
            AppButton {
                objectName: "buyPoints"
                fullWidth: true
                label: qsTr("Buy points")
                iconName: "bolt"
                onClicked: {
                    root.interview.trackAction("buy_points_clicked", { reason: "low_points" })
                    root.buyPoints()
                }
            }
        }

        Column {
            objectName: "startArea"
            visible: !root.relayShown && !root.presenter.lowPoints
            width: parent.width
            spacing: 10
            AppButton {
                objectName: "startInterview"
                visible: !root.presenter.scansComputer
                fullWidth: true
                height: 52
                label: qsTr("Start interview")
                iconName: "play"
                loading: root.starting
                enabled: root.presenter.canStart
                onClicked: root.startInterview()
            }
            AppButton {
                objectName: "scanComputer"
                visible: root.presenter.scansComputer
                fullWidth: true
                height: 52
                label: qsTr("Scan to connect the computer")
                iconName: "qr_code_scanner"
                loading: root.starting
                enabled: root.presenter.canStart
                onClicked: root.scanComputer()
            }
            Text {
                objectName: "scanHint"
                visible: root.presenter.scansComputer
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("On the computer: choose \"My phone (relayed)\" on the home screen and press \"Start relaying\"; a QR code appears on the screen")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
            Text {
                objectName: "startError"
                visible: root.errorText !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.errorText
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                color: AppTheme.danger
            }
            AbstractButton {
                objectName: "loadRetry"
                visible: root.errorText === "" && !root.presenter.canStart && root.presenter.loadFailed
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: retryText.implicitWidth + 8
                implicitHeight: retryText.implicitHeight + 8
                text: retryText.text
                Accessible.name: retryText.text
                background: null
                Text {
                    id: retryText
                    anchors.centerIn: parent
                    text: qsTr("Interview settings could not be read. Tap here to try again")
                    font: AppTheme.font(13, 600)
                    color: AppTheme.accent
                }
                onClicked: root.presenter.load.trigger()
                Accessible.onPressAction: root.presenter.load.trigger()
            }
            AbstractButton {
                objectName: "mockInterview"
                visible: root.hasMockInterview && root.presenter.hasResume
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: mockText.implicitWidth + 8
                implicitHeight: mockText.implicitHeight + 8
                text: mockText.text
                Accessible.name: mockText.text
                background: null
                Text {
                    id: mockText
                    anchors.centerIn: parent
                    text: root.compact ? qsTr("Practice first ›")
                                       : qsTr("Practice first · the AI interviewer asks you for this job ›")
                    font: AppTheme.font(13, 500)
                    color: AppTheme.secondaryText
                }
                onClicked: {
                    root.interview.trackAction("mock_interview_clicked", {})
                    root.openMockInterview()
                }
                Accessible.onPressAction: {
                    root.interview.trackAction("mock_interview_clicked", {})
                    root.openMockInterview()
                }
            }
        }
    }
}
