import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Back, the session pill, the question list button, settings and the session button.
Rectangle {
    id: root
    property bool live: false
    property date startedAt
    property date endsAt
    property int currentNumber: 0
    property int total: 0
    property bool hasQuestions: true
    property bool hasSettings: false
    property bool ending: false
    property bool hasStart: true
    signal backRequested()
    signal questionsRequested()
    signal settingsRequested()
    signal endRequested()
    signal startRequested()

    implicitHeight: 56
    color: "white"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 12
        spacing: 8
        ToolButton {
            objectName: "phoneBack"
            implicitWidth: 44
            implicitHeight: 44
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Back")
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "arrow_back"; color: AppTheme.ink }
            }
            onClicked: root.backRequested()
            Accessible.onPressAction: if (enabled) root.backRequested()
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: pill.implicitHeight
            CopilotStatusPill {
                id: pill
                objectName: "phoneStatusPill"
                anchors.verticalCenter: parent.verticalCenter
                live: root.live
                startedAt: root.startedAt
                endsAt: root.endsAt
                showLiveLabel: root.width >= 370
            }
        }
        AbstractButton {
            id: questionsButton
            objectName: "phoneQuestionsButton"
            visible: root.hasQuestions
            implicitHeight: 36
            implicitWidth: questionsButton.implicitContentWidth + 20
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Question list")
            background: Rectangle { radius: 10; color: "white"; border.width: 1; border.color: "#E0D9D1" }
            contentItem: Row {
                    leftPadding: 10
                    spacing: 6
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "list"; color: AppTheme.ink }
                    TabularText {
                        objectName: "phoneQuestionsCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.total === 0 ? "0" : root.currentNumber + " / " + root.total
                        font: AppTheme.font(13, 600)
                        color: AppTheme.ink
                    }
            }
            onClicked: root.questionsRequested()
        }
        ToolButton {
            objectName: "phoneSettings"
            visible: root.hasSettings
            implicitWidth: 40
            implicitHeight: 40
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Settings")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Settings")
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "settings"; color: AppTheme.ink }
            }
            onClicked: root.settingsRequested()
        }
        Button {
            id: session
            objectName: root.live ? "phoneEnd" : "phoneStart"
            visible: root.live || root.hasStart
            implicitHeight: 36
            focusPolicy: Qt.StrongFocus
            text: root.live ? qsTr("End") : qsTr("Start")
            Accessible.name: text
            leftPadding: 12
            rightPadding: 14
            background: Rectangle { radius: 10; color: root.live ? "#DC2626" : "#17120E" }
            contentItem: Row {
                spacing: 6
                AppBusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.live && root.ending
                    running: visible
                    width: 16
                    height: 16
                    padding: 0
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !(root.live && root.ending)
                    width: 14
                    height: 14
                    name: root.live ? "stop" : "play"
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: session.text
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    color: "white"
                }
            }
            onClicked: {
                if (root.live) {
                    if (!root.ending)
                        root.endRequested()
                } else {
                    root.startRequested()
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#ECE7E1"
    }
}
