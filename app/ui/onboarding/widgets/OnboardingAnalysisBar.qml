import QtQuick
import QtQuick.Controls
import Kestrova

// One bar of the analysis page, by kind: preparing (icon, title over subtitle, progress
// ring), failed (icon, title, a brand button) or ready (ink, the whole bar one button).
// While `live` it follows the model; otherwise it fades out showing what it kept.
Item {
    id: root
    required property OnboardingAnalysisModel model
    property bool live: false
    // Set while the bar fades out: it shows what it kept (keep()) when it was last live. Read
    // in each text rather than written by Binding elements, which take the model's new values
    // before the bar stops being live: the bar fading out would show (and offer to assistive
    // technology) the same kind as the one fading in.
    property bool holding: false
    property string heldKind
    property string heldTitle
    property string heldSubtitle
    property string heldButton
    property real heldProgress: 0
    readonly property string kind: root.holding ? root.heldKind : root.model.barKind
    readonly property string title: root.holding ? root.heldTitle : root.model.barTitle
    readonly property string subtitle: root.holding ? root.heldSubtitle : root.model.barSubtitle
    readonly property string button: root.holding ? root.heldButton : root.model.barButton
    readonly property real progress: root.holding ? root.heldProgress : root.model.barProgress

    function keep(): void {
        root.heldKind = root.model.barKind
        root.heldTitle = root.model.barTitle
        root.heldSubtitle = root.model.barSubtitle
        root.heldButton = root.model.barButton
        root.heldProgress = root.model.barProgress
    }
    signal triggered()

    opacity: root.live ? 1 : 0
    visible: opacity > 0
    enabled: root.live
    Behavior on opacity { NumberAnimation { duration: 220 } }

    // Preparing and failed share the frame and the icon.
    Rectangle {
        id: frame
        objectName: root.live ? "onboarding-analysis-bar" : ""
        visible: root.kind !== "ready"
        anchors.fill: parent
        radius: 18
        color: "white"
        border.width: 1
        border.color: OnboardingStyle.line
        Accessible.role: Accessible.StatusBar
        Accessible.name: root.subtitle === "" ? root.title : root.title + " " + root.subtitle

        Rectangle {
            id: icon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: OnboardingStyle.ink
            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "graphic_eq"
                color: "white"
            }
        }
        Column {
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            // Preparing: one line, shrinking to fit; failed: up to two lines, centred in the
            // frame's height (not its own: a kind that changes with the text would loop).
            Text {
                objectName: root.live ? "onboarding-analysis-bar-title" : ""
                width: parent.width
                height: root.kind === "preparing" ? Math.round(22 * AppTheme.fontScale) : frame.height - 12
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(16, 700)
                fontSizeMode: root.kind === "preparing" ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: 11
                wrapMode: root.kind === "preparing" ? Text.NoWrap : Text.Wrap
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: OnboardingStyle.ink
                maximumLineCount: root.kind === "preparing" ? 1 : 2
                Accessible.ignored: true
            }
            Text {
                objectName: root.live ? "onboarding-analysis-bar-subtitle" : ""
                visible: root.kind === "preparing"
                width: parent.width
                text: root.subtitle
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                color: OnboardingStyle.muted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: root.kind === "failed" ? failedButton.width : ring.width
            height: parent.height

            OnboardingProgressRing {
                id: ring
                objectName: root.live ? "onboarding-analysis-ring" : ""
                visible: root.kind === "preparing"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                value: root.progress
            }
            AbstractButton {
                id: failedButton
                objectName: root.live ? "onboarding-analysis-bar-button" : ""
                visible: root.kind === "failed"
                anchors.verticalCenter: parent.verticalCenter
                width: implicitContentWidth + 32
                height: 38
                text: root.button
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: root.button
                onClicked: root.triggered()
                Keys.onReturnPressed: root.triggered()
                Keys.onEnterPressed: root.triggered()
                contentItem: Text {
                    text: root.button
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, 700)
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 19
                    color: OnboardingStyle.brand
                    Rectangle {
                        anchors.fill: parent
                        radius: 19
                        color: "black"
                        opacity: failedButton.pressed ? 0.12 : (failedButton.hovered ? 0.06 : 0)
                    }
                    Rectangle {
                        visible: failedButton.visualFocus
                        anchors.fill: parent
                        anchors.margins: -3
                        radius: 22
                        color: "transparent"
                        border.width: 2
                        border.color: OnboardingStyle.accent
                    }
                }
            }
        }
    }

    // Ready: one tap target on ink, announced when it appears.
    AbstractButton {
        id: ready
        objectName: root.live ? "onboarding-analysis-ready" : ""
        visible: root.kind === "ready"
        anchors.fill: parent
        text: root.title
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.title
        Accessible.description: root.button
        onClicked: root.triggered()
        Keys.onReturnPressed: root.triggered()
        Keys.onEnterPressed: root.triggered()
        background: Rectangle {
            radius: 18
            color: OnboardingStyle.ink
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: "white"
                opacity: ready.pressed ? 0.12 : (ready.hovered ? 0.05 : 0)
            }
            Rectangle {
                visible: ready.visualFocus
                anchors.fill: parent
                anchors.margins: -3
                radius: 21
                color: "transparent"
                border.width: 2
                border.color: OnboardingStyle.accent
            }
        }
        // The look, laid over the button (not its contentItem, which Qt makes lazily).
        Item {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 14
            Rectangle {
                id: readyIcon
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 20
                color: Qt.rgba(1, 1, 1, 0.14)
                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "graphic_eq"
                    color: "white"
                }
            }
            Text {
                objectName: root.live ? "onboarding-analysis-ready-title" : ""
                anchors.left: readyIcon.right
                anchors.leftMargin: 12
                anchors.right: readyButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(16, 700)
                color: "white"
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                Accessible.ignored: true
            }
            Rectangle {
                id: readyButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: readyLabel.implicitWidth + 36
                height: 38
                radius: 19
                color: OnboardingStyle.brand
                Text {
                    id: readyLabel
                    anchors.centerIn: parent
                    text: root.button
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, 700)
                    color: "white"
                    Accessible.ignored: true
                }
            }
        }
    }
    // Heard as soon as the interviewer is ready.
    Item {
        visible: root.live && root.kind === "ready"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: visible ? root.title : ""
    }
}
