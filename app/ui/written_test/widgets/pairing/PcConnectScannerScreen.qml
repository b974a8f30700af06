pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The full-screen pairing scanner: the camera with its scan window and guide, or the
// camera's state (permission, no camera) with the typed-address way out.
AppPopup {
    id: root
    objectName: "pc-connect-scanner-screen"
    required property PcConnectScannerPage page
    readonly property QrScannerRouteLifecycle lifecycle: root.page.lifecycle
    readonly property int phase: root.lifecycle.phase
    readonly property bool cameraView: root.phase === QrScannerRouteLifecycle.Starting
                                       || root.phase === QrScannerRouteLifecycle.Active
                                       || root.phase === QrScannerRouteLifecycle.Completing
    readonly property bool completing: root.phase === QrScannerRouteLifecycle.Completing
    property real safeTop: 0
    readonly property rect window: root.page.scanWindow(root.width, root.height, root.safeTop)

    modal: true
    focus: true
    padding: 0
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    closesByUser: false
    background: Rectangle { color: root.cameraView ? "black" : AppTheme.pageBackground }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: root.lifecycle.cancelScan()
        Keys.onBackPressed: root.lifecycle.cancelScan()

        // The camera's states.
        Item {
            objectName: "pc-connect-camera-state"
            visible: !root.cameraView
            anchors.fill: parent
            GlobalAppBar {
                id: appBar
                width: parent.width
                title: root.page.title
                showBack: true
                onBackRequested: root.lifecycle.cancelScan()
            }
            Flickable {
                anchors.top: appBar.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                contentHeight: Math.max(height, stateColumn.implicitHeight + 48)
                clip: true
                Column {
                    id: stateColumn
                    width: Math.min(420, parent.width - 48)
                    anchors.centerIn: parent
                    spacing: 14
                    readonly property bool checking: root.phase === QrScannerRouteLifecycle.CheckingPermission
                                                     || root.phase === QrScannerRouteLifecycle.RequestingPermission
                    readonly property bool unavailable: root.phase === QrScannerRouteLifecycle.Unavailable
                    AppBusyIndicator {
                        visible: stateColumn.checking
                        running: visible
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    Rectangle {
                        visible: !stateColumn.checking
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 36
                        color: stateColumn.unavailable ? "#FFF4DC" : Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
                        AppIcon {
                            anchors.centerIn: parent
                            width: 34
                            height: 34
                            name: stateColumn.unavailable ? "camera_off" : "camera"
                            color: stateColumn.unavailable ? "#C98A00" : AppTheme.accent
                        }
                    }
                    Text {
                        objectName: "pc-connect-camera-heading"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: stateColumn.checking ? qsTr("Opening the camera…")
                              : stateColumn.unavailable ? qsTr("Camera unavailable") : qsTr("Allow camera access")
                        textFormat: Text.PlainText
                        font: AppTheme.font(20, 700)
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "pc-connect-camera-text"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: stateColumn.checking ? qsTr("Kestrova uses the camera only to read the QR code on the computer.")
                              : root.phase === QrScannerRouteLifecycle.Denied ? qsTr("No camera permission, so scanning is not possible. You can grant it again, or %1.").arg(root.page.manualEntryLabel)
                              : root.phase === QrScannerRouteLifecycle.Blocked ? qsTr("Camera access is turned off. Allow Kestrova to use the camera in the system settings, or %1.").arg(root.page.manualEntryLabel)
                              : qsTr("No usable camera was found, or the camera cannot start right now. You can %1.").arg(root.page.manualEntryLabel)
                        textFormat: Text.PlainText
                        font: AppTheme.font(15, 400)
                        lineHeight: 1.3
                        color: AppTheme.secondaryText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { width: 1; height: 8 }
                    AppButton {
                        objectName: "pc-connect-camera-primary-action"
                        visible: !stateColumn.checking
                        width: parent.width
                        fullWidth: true
                        label: root.phase === QrScannerRouteLifecycle.Blocked ? qsTr("Open system settings")
                               : root.phase === QrScannerRouteLifecycle.Denied ? qsTr("Grant again") : qsTr("Retry")
                        iconName: root.phase === QrScannerRouteLifecycle.Blocked ? "settings" : "refresh"
                        onClicked: root.phase === QrScannerRouteLifecycle.Blocked ? root.lifecycle.openCameraSettings()
                                                                                 : root.lifecycle.retryCameraPermission()
                    }
                    AppButton {
                        objectName: "pc-connect-camera-manual-entry"
                        visible: !stateColumn.checking
                        width: parent.width
                        fullWidth: true
                        variant: AppTheme.ButtonSecondary
                        label: root.page.manualEntryLabel
                        iconName: "keyboard"
                        onClicked: root.page.openManualEntry()
                    }
                }
            }
        }

        // The camera.
        Item {
            objectName: "pc-connect-camera-view"
            visible: root.cameraView
            anchors.fill: parent
            CameraPreviewItem {
                objectName: "written-test-pairing-camera-preview"
                anchors.fill: parent
                controller: root.lifecycle.controller
            }
            // Darkened outside the window, corner marks and the accent line.
            Rectangle { x: 0; y: 0; width: parent.width; height: root.window.y; color: "#99000000" }
            Rectangle { x: 0; y: root.window.y + root.window.height; width: parent.width; height: parent.height - y; color: "#99000000" }
            Rectangle { x: 0; y: root.window.y; width: root.window.x; height: root.window.height; color: "#99000000" }
            Rectangle { x: root.window.x + root.window.width; y: root.window.y; width: parent.width - x; height: root.window.height; color: "#99000000" }
            Repeater {
                model: 4
                delegate: Item {
                    id: corner
                    required property int index
                    readonly property bool atRight: corner.index % 2 === 1
                    readonly property bool atBottom: corner.index >= 2
                    x: corner.atRight ? root.window.x + root.window.width - 24 : root.window.x
                    y: corner.atBottom ? root.window.y + root.window.height - 24 : root.window.y
                    width: 24
                    height: 24
                    Rectangle { x: 0; y: corner.atBottom ? 20 : 0; width: 24; height: 4; color: "white" }
                    Rectangle { x: corner.atRight ? 20 : 0; y: 0; width: 4; height: 24; color: "white" }
                }
            }
            Rectangle {
                x: root.window.x + 12
                y: root.window.y + root.window.height / 2 - 1
                width: root.window.width - 24
                height: 2
                color: AppTheme.accent
            }

            Item {
                y: root.safeTop
                width: parent.width
                height: 56
                ToolButton {
                    objectName: "pc-connect-scanner-close"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 48
                    implicitHeight: 48
                    contentItem: Item { AppIcon { anchors.centerIn: parent; width: 24; height: 24; name: "close"; color: "white" } }
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    onClicked: root.lifecycle.cancelScan()
                }
                Text {
                    anchors.centerIn: parent
                    text: root.page.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(17, 600)
                    color: "white"
                }
            }

            // The guide on a dark backdrop, readable over any picture.
            Rectangle {
                x: 24
                y: root.window.y + root.window.height + 28
                width: parent.width - 48
                height: guide.implicitHeight + 24
                radius: 12
                color: "#99000000"
                Column {
                    id: guide
                    objectName: "pc-connect-scanner-guide"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: root.page.guideHeadline
                        textFormat: Text.PlainText
                        font: AppTheme.font(16, 600)
                        color: "white"
                    }
                    Repeater {
                        model: root.page.guideLines
                        delegate: Text {
                            required property string modelData
                            width: guide.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: modelData
                            textFormat: Text.PlainText
                            font: AppTheme.font(13, 400)
                            color: "#E6FFFFFF"
                        }
                    }
                }
            }

            Column {
                x: 24
                width: parent.width - 48
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                spacing: 12
                Rectangle {
                    objectName: "pc-connect-scan-accepted"
                    visible: root.completing
                    width: parent.width
                    height: 48
                    radius: 12
                    color: "#CC1F1F1F"
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        AppBusyIndicator { anchors.verticalCenter: parent.verticalCenter; running: parent.visible; width: 20; height: 20; padding: 0 }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Recognised, returning…"); font: AppTheme.font(14, 500); color: "white" }
                    }
                }
                Rectangle {
                    objectName: "pc-connect-scan-rejection"
                    visible: !root.completing && root.page.rejectionText !== ""
                    width: parent.width
                    height: rejection.implicitHeight + 24
                    radius: 12
                    color: "#E6C62828"
                    Text {
                        id: rejection
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: root.page.rejectionText
                        textFormat: Text.PlainText
                        font: AppTheme.font(14, 500)
                        color: "white"
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                }
                Button {
                    id: pill
                    objectName: "pc-connect-scanner-manual-entry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    enabled: !root.completing
                    opacity: root.completing ? 0.45 : 1
                    implicitHeight: 48
                    leftPadding: 20
                    rightPadding: 20
                    text: qsTr("Can't scan? %1").arg(root.page.manualEntryLabel)
                    background: Rectangle { radius: 24; color: "#33FFFFFF"; border.color: "#66FFFFFF" }
                    contentItem: Row {
                        spacing: 8
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "keyboard"; color: "white" }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: pill.text; font: AppTheme.font(14, 600); color: "white" }
                    }
                    onClicked: root.page.openManualEntry()
                }
            }

            AppBusyIndicator {
                visible: root.phase === QrScannerRouteLifecycle.Starting
                running: visible
                anchors.centerIn: parent
            }
        }

        Rectangle {
            objectName: "pc-connect-scanner-privacy-shield"
            visible: root.lifecycle.cameraInterrupted
            anchors.fill: parent
            color: "black"
        }
    }
}
