import QtQuick
import QtQuick.Controls
import Kestrova

// The security check: the captcha page in a modal dialog, with Retry and Close. It opens
// when its prompt has a captcha to show and tells the prompt when it has closed, however
// it was closed.
AppPopup {
    id: root
    property CaptchaPrompt prompt: null
    property string title: qsTr("Security check")
    property bool compactLayout: false
    readonly property CaptchaViewModel captcha: prompt ? prompt.current : null

    onCaptchaChanged: if (root.captcha) root.open()
    onAboutToShow: WebEngineSupport.start()
    onClosed: if (root.prompt) root.prompt.dialogClosed()

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    width: Math.min(compactLayout ? 320 : 380, windowWidth - 48)
    height: Math.min(compactLayout ? 360 : 420, windowHeight - 48)
    x: (windowWidth - width) / 2
    y: (windowHeight - height) / 2

    Connections {
        target: root.prompt
        function onCloseRequested() {
            root.close()
        }
    }

    background: Rectangle {
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
    }

    Item {
        anchors.fill: parent
        clip: true
        Item {
            id: header
            width: parent.width
            height: 52
            Text {
                objectName: "captchaTitle"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(17, 600)
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                AppButton {
                    objectName: "captchaRetry"
                    variant: AppTheme.ButtonText
                    dense: true
                    label: qsTr("Retry")
                    enabled: root.captcha !== null
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (root.captcha) root.captcha.handleCaptchaRequest()
                }
                ToolButton {
                    objectName: "captchaClose"
                    implicitWidth: 40
                    implicitHeight: 40
                    focusPolicy: Qt.StrongFocus
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.mutedText; width: 20; height: 20 }
                    }
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    onClicked: root.close()
                    Accessible.onPressAction: if (enabled) root.close()
                }
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: AppTheme.border
        }
        Loader {
            id: webView
            objectName: "captchaWebViewLoader"
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            // Clear of the rounded corners below.
            anchors.bottomMargin: 12
            width: parent.width
            // The web engine is loaded only when a captcha is shown.
            active: root.captcha !== null && root.visible && WebEngineSupport.started
            source: "CaptchaWebView.qml"
        }
        Text {
            objectName: "captchaUnavailable"
            anchors.top: divider.bottom
            anchors.topMargin: 24
            x: 24
            width: parent.width - 48
            visible: WebEngineSupport.unavailable
            text: qsTr("This computer's graphics cannot show the security check. Start Kestrova with its graphics drivers installed, then try again.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.font(15)
            color: AppTheme.ink
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Binding {
            target: webView.item
            when: webView.status === Loader.Ready
            property: "captcha"
            value: root.captcha
        }
    }
}
