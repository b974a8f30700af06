import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Back, title with the session pill, points, settings and the session button.
Item {
    id: root
    property string title
    property bool live: false
    property date startedAt
    property date endsAt
    property bool starting: false
    property bool ending: false
    property string pointsText
    property bool hasSettings: true
    property bool hasStart: true
    // Further controls before the session button (the mock interview's transcript toggle).
    property alias extraActions: extras.data
    signal backRequested()
    signal settingsRequested()
    signal startRequested()
    signal endRequested()

    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 12

        ToolButton {
            objectName: "desktopBack"
            implicitWidth: 32
            implicitHeight: 32
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Back")
            AppToolTip { text: qsTr("Back") }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "chevron_left"; color: AppTheme.ink }
            }
            onClicked: root.backRequested()
            Accessible.onPressAction: if (enabled) root.backRequested()
        }
        Text {
            objectName: "desktopTitle"
            // Whole pixels: a fractional width the layout rounds down would elide the title.
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.font(15, 600)
            color: AppTheme.ink
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        CopilotStatusPill {
            objectName: "desktopStatusPill"
            live: root.live
            startedAt: root.startedAt
            endsAt: root.endsAt
        }
        Item { Layout.fillWidth: true }
        Row {
            objectName: "desktopPoints"
            visible: root.pointsText !== ""
            spacing: 4
            AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "bolt"; color: "#D97757" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.pointsText
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: AppTheme.secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ToolButton {
            objectName: "desktopSettings"
            visible: root.hasSettings
            implicitWidth: 36
            implicitHeight: 36
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Settings")
            AppToolTip { text: qsTr("Settings") }
            background: Rectangle { radius: 10; color: "white"; border.width: 1; border.color: "#E0D9D1" }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "settings"; color: AppTheme.ink }
            }
            onClicked: root.settingsRequested()
            Accessible.onPressAction: if (enabled) root.settingsRequested()
        }
        Row {
            id: extras
            objectName: "desktopExtraActions"
            // Out of the layout without extras, so the bar keeps its spacing.
            visible: children.length > 0
            spacing: 10
        }
        Button {
            id: session
            objectName: root.live ? "desktopEnd" : "desktopStart"
            visible: root.live || root.hasStart
            readonly property bool busy: root.live ? root.ending : root.starting
            enabled: !busy
            implicitHeight: 36
            focusPolicy: Qt.StrongFocus
            text: root.live ? qsTr("End Interview") : qsTr("Start Interview Copilot")
            Accessible.name: text
            leftPadding: 14
            rightPadding: 16
            background: Rectangle {
                radius: 10
                color: !session.enabled ? "#E0D9D1" : (root.live ? "#DC2626" : "#17120E")
            }
            contentItem: Row {
                spacing: 8
                AppBusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: session.busy
                    running: session.busy
                    width: 16
                    height: 16
                    padding: 0
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !session.busy
                    width: 16
                    height: 16
                    name: root.live ? "stop" : "play"
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: session.text
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    color: session.enabled ? "white" : "#736C64"
                }
            }
            onClicked: root.live ? root.endRequested() : root.startRequested()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#ECE7E1"
    }
}
