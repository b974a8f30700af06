pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// "How it works": the numbered steps, and on wide windows the guide blocks under them.
Column {
    id: root
    property bool writtenTest: false
    property bool showBlocks: false
    spacing: 14

    Text {
        text: qsTr("How it works")
        font: AppTheme.font(16, 700)
        color: AppTheme.ink
    }
    Repeater {
        model: root.writtenTest ? [
            qsTr("First put the phone and the computer on one local network where they can reach each other; with several network adapters, choose the one the phone can reach."),
            qsTr("Allow screen recording, then start the service on the computer."),
            qsTr("Scan the QR code in the phone's written-test helper to connect; the phone then asks the computer for screenshots to read the questions."),
            qsTr("Only full screenshots of the main display are sent and the phone crops the question; use this on trusted local networks only.")
        ] : [
            qsTr("First put the phone and the computer on one local network where they can reach each other; with several network adapters, choose the one the phone can reach."),
            qsTr("Confirm the computer sound and microphone permissions, then start the service on the computer."),
            qsTr("Enter the computer's address in the phone's advanced mode to connect; the phone then uses the sound and screenshots the computer sends back.")
        ]
        delegate: Row {
            id: step
            required property int index
            required property string modelData
            width: root.width
            spacing: 10
            Rectangle {
                width: 22
                height: 22
                radius: 11
                color: AppTheme.lightFill
                border.width: 1
                border.color: AppTheme.border
                Text {
                    anchors.centerIn: parent
                    text: String(step.index + 1)
                    textFormat: Text.PlainText
                    font: AppTheme.font(12, 700)
                    color: AppTheme.ink
                }
            }
            Text {
                width: step.width - 32
                wrapMode: Text.Wrap
                text: step.modelData
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                lineHeight: 1.3
                color: AppTheme.secondaryText
            }
        }
    }

    Rectangle { visible: root.showBlocks; width: root.width; height: 1; color: AppTheme.border }

    component GuideBlock: Row {
        id: block
        property string iconName
        property string title
        property string body
        spacing: 10
        AppIcon { width: 18; height: 18; name: block.iconName; color: AppTheme.accent }
        Column {
            width: block.width - 28
            spacing: 4
            Text { width: parent.width; wrapMode: Text.Wrap; text: block.title; font: AppTheme.font(14, 700); color: AppTheme.ink }
            Text { width: parent.width; wrapMode: Text.Wrap; text: block.body; font: AppTheme.font(13); color: AppTheme.secondaryText }
        }
    }

    GuideBlock {
        visible: root.showBlocks
        width: root.width
        iconName: "public"
        title: qsTr("What the connection needs")
        body: qsTr("The phone and the computer must be on the same local network. Guest networks, VPNs or hotspot isolation may keep the phone from connecting.")
    }
    GuideBlock {
        visible: root.showBlocks
        width: root.width
        iconName: "shield"
        title: qsTr("Permissions")
        body: root.writtenTest ? qsTr("The computer only takes screenshots; it needs the screen recording permission and never records any sound.")
                               : qsTr("The computer captures its sound, the microphone and screenshots. If a permission fails, check the waveforms on the interview settings page first.")
    }
    GuideBlock {
        visible: root.showBlocks
        width: root.width
        iconName: "phone"
        title: qsTr("On the phone")
        body: root.writtenTest ? qsTr("In the phone's written-test helper, tap \"Scan to connect the computer\" and scan the QR code on the left. Once connected, this page shows that the phone is connected.")
                               : qsTr("Start the advanced mode on the phone and enter the address on the left to connect. Once connected, this page shows that the phone is connected.")
    }
    GuideBlock {
        visible: root.showBlocks && root.writtenTest
        width: root.width
        iconName: "visibility"
        title: qsTr("Screenshots and network")
        body: qsTr("Only full screenshots of the main display are sent and the phone crops the question. The pairing address is sensitive; use it on trusted local networks only.")
    }
}
