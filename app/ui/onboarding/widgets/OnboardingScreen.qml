import QtQuick
import QtQuick.Controls.Material
import Kestrova

// "/onboarding": the top bar with the step progress, back and skip, and below it the page of
// the current step. Skipping asks first; a finished or skipped onboarding leaves through the
// points paywall.
Rectangle {
    id: root
    objectName: "onboardingScreen"
    required property OnboardingPage viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property OnboardingFlowViewModel flow: root.viewModel.flow
    readonly property bool twoColumns: OnboardingStyle.twoColumns(Window.width, Window.height)
    readonly property int step: root.flow.step
    color: OnboardingStyle.paper

    Component.onCompleted: root.viewModel.open()

    Connections {
        target: root.viewModel
        function onSkipConfirmationRequested() {
            skipDialog.open()
        }
        function onLeaveRequested() {
            if (root.router.canPop)
                root.router.pop()
            else
                root.router.go("/")
        }
    }

    // The route never pops by itself: back and Escape go through the screen's rules.
    Shortcut {
        sequences: ["Esc"]
        enabled: !skipDialog.visible
        onActivated: root.viewModel.systemBack()
    }

    OnboardingSkipDialog {
        id: skipDialog
        onFinished: (result) => root.viewModel.answerSkip(result === true)
    }

    Item {
        id: content
        width: Math.min(OnboardingStyle.contentMaxWidth(root.twoColumns, root.step === OnboardingFlowViewModel.Analysis),
                        root.width - 2 * (root.twoColumns ? 80 : 0))
        height: root.height
        anchors.horizontalCenter: parent.horizontalCenter

        OnboardingTopBar {
            id: topBar
            width: parent.width
            x: 0
            progressCount: root.viewModel.progressCount
            showBack: root.viewModel.showBack
            showSkip: root.viewModel.showSkip
            skipping: root.flow.skipping
            onBackRequested: root.flow.back()
            onSkipRequested: root.viewModel.confirmSkip()
        }

        Item {
            id: body
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            AppBusyIndicator {
                objectName: "onboardingSpinner"
                anchors.centerIn: parent
                visible: root.viewModel.busy
                running: visible
                Material.accent: OnboardingStyle.accent
            }

            Column {
                objectName: "onboardingLoadError"
                visible: !root.viewModel.busy && root.flow.loadError !== ""
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 360)
                spacing: 16
                Text {
                    width: parent.width
                    text: root.flow.loadError
                    textFormat: Text.PlainText
                    font: AppTheme.font(16)
                    color: OnboardingStyle.body
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppButton {
                    objectName: "onboardingRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: qsTr("Retry")
                    variant: AppTheme.ButtonSecondary
                    onClicked: root.flow.retryStart()
                }
            }

            // The page of the step, faded in when the step changes.
            Loader {
                id: pageLoader
                anchors.fill: parent
                visible: !root.viewModel.busy && root.flow.loadError === ""
                readonly property int shownStep: root.step
                onShownStepChanged: load()
                Component.onCompleted: load()
                function load(): void {
                    root.viewModel.dropStepModel()
                    if (shownStep === OnboardingFlowViewModel.ImportResume)
                        setSource("OnboardingImportPage.qml", { page: root.viewModel })
                    else if (shownStep === OnboardingFlowViewModel.Ready)
                        setSource("OnboardingReadyPage.qml", { model: root.viewModel.newReadyModel(root.router) })
                    else if (shownStep === OnboardingFlowViewModel.Analysis)
                        setSource("OnboardingAnalysisPage.qml", { model: root.viewModel.newAnalysisModel() })
                    else if (shownStep === OnboardingFlowViewModel.TargetJob)
                        setSource("OnboardingTargetJobPage.qml", { model: root.viewModel.newTargetJobModel() })
                    else
                        source = ""
                    fade.restart()
                }
                NumberAnimation on opacity {
                    id: fade
                    from: 0
                    to: 1
                    duration: 200
                }
            }
            Binding {
                // Only the import page takes drops.
                target: pageLoader.item as OnboardingImportPage
                property: "acceptsDrops"
                value: root.router.location === root.routeEntry.location && !skipDialog.visible
                when: pageLoader.status === Loader.Ready
            }

            // Steps whose pages this build does not have yet.
            Text {
                objectName: "onboardingStepUnavailable"
                visible: !root.viewModel.busy && root.flow.loadError === ""
                         && root.step !== OnboardingFlowViewModel.ImportResume
                         && root.step !== OnboardingFlowViewModel.Ready
                         && root.step !== OnboardingFlowViewModel.Analysis
                         && root.step !== OnboardingFlowViewModel.TargetJob
                         && root.step !== OnboardingFlowViewModel.Finished
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 360)
                text: qsTr("This step is not available in this version yet.")
                font: AppTheme.font(16)
                color: OnboardingStyle.muted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
